#pragma once

#include <QString>

class Database;

// The demo bank's update server content: a signing key of its own, and two
// harmless packages (a reference row and a printed form) that the demo
// installation is offered once, at its first start. The installation trusts the demo key
// (its setting update.publickey). Writes into folder (created); throws
// DbError or SignatureError.
void PublishDemoUpdates(Database &database, const QString &folder);
