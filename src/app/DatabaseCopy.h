#pragma once

#include <QString>
#include <functional>

// Moves an installation between engines or files: every row of every table
// of the source (keys, blobs, dates and money exactly as stored) into the
// target, in one transaction on the target; the autonumbers go on after the
// source's last key. The target is a new file, an empty PostgreSQL database
// (the schema is made) or an installation whose tables are all empty; any
// other is refused with DbError and left as it was.
// progress(table, rows) is told after each table.
void CopyDatabase(const QString &from, const QString &to,
                  const std::function<void(const QString &, qint64)> &progress = {});
