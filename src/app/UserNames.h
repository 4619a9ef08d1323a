#pragma once

#include <QString>

// True when a user other than the row `exceptId` already has the name
// (compared without regard to case, as the login compares it; the blanks
// around the name typed are not part of it). Throws DbError.
bool UserNameTaken(const QString &name, qint64 exceptId);
