#pragma once

#include "data/AppError.h"
#include "update/UpdateHost.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Update scripts (".upd"/".txt": a description and SQL steps in Windows-1251
// text) and print-template files (".fsh"), and the two step executors the web
// update uses for its packages.

class UpdateError : public AppError
{
public:
    using AppError::AppError;
};

// A script as read: sections "ID", "DESCRIPTION", "SQL" and "FINALLY".
struct UpdateScript
{
    QString application; // APPLICATION of [ID]
    QString description; // lines joined with CR LF, "\n" made a carriage return
    QStringList steps;   // lines of [SQL] in order
    QString finallyText; // as the description; empty without lines
    bool hasFinally = false;
};

// Reads a script's text (Windows-1251 bytes): lines trimmed, empty lines and
// ";" comments dropped, sections in any case, blanks around the first "="
// removed.
UpdateScript ParseUpdateScript(const QByteArray &bytes);
// Whether the id is one a script must carry ("TALIRON" or "GALVINTA", exactly).
bool IsUpdateScriptId(const QString &id);
// "\n" -> CR, then "\r" -> LF, then "\m" -> backslash n.
QString ReplaceStepEscapes(const QString &step);

// Runs one step line of a script: skipped (nullopt-like: empty step) when
// empty or a comment; CREATE VIEW by name and " AS "; DROP TABLE failures
// silent (a view of that name is dropped as a view); a line of two statements
// fails without running. Never throws for the step's own failure.
StepResult RunScriptStep(const QString &line);

// Applies one file by its extension: ".UPD"/".TXT" a script (the id check,
// the host's dialog, every step, the FINALLY text), ".FSH" a print template;
// anything else nothing. Throws UpdateError for an unreadable file and
// DbError when a template cannot be stored.
void ApplyUpdateFile(const QString &path, UpdateHost &host);
// Stores a print template file into Fishes under its upper-cased base name,
// replacing any template of that name. Throws.
void StoreTemplateFile(const QString &path);

// The executor of "sql" packages: base64 text of step lines. True when any
// step did something. Step failures go to the host; a failing DROP TABLE or
// DROP VIEW throws DbError (it ends the web update).
bool RunPackageSteps(const QString &base64Text, UpdateHost &host);
// The executor of "fsh" packages: stores the decoded data as the template
// named upper-cased name. Always true; throws DbError.
bool StorePackageTemplate(const QString &name, const QString &base64Data);
