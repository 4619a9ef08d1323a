/*
 * Reads and applies update scripts, print-template files and the two web package kinds. A script
 * file is decoded from Windows-1251, split into bracketed sections by ParseUpdateScript, checked
 * for an accepted application id, and confirmed through the host. After that, each [SQL] line goes
 * through RunScriptStep, which turns escapes into real characters, gives CREATE VIEW and DROP
 * TABLE special handling, and reports failures as StepResult values. RunPackageSteps applies the
 * same escape and view handling to base64 package text. Templates go into the Fishes table,
 * replacing any older row of the same name.
 */
#include "update/UpdateScript.h"

#include "data/Codepage.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/SqlTokenizer.h"
#include "data/TextUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace {

const QString kStepFailed = QStringLiteral("Ошибка выполнения шага обновления\r\r");
const QString kGoingOn = QStringLiteral("\r\rВыполнение обновления будет продоложено.");

// Removes the blanks directly before and after the first "=".
QString tightenEquals(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1Char('='));
    if (at < 0)
        return line;
    // left and right end up bracketing the run of spaces and tabs around the "=", which is then
    // cut out.
    qsizetype left = at, right = at + 1;
    while (left > 0 && (line[left - 1] == u' ' || line[left - 1] == u'\t'))
        --left;
    while (right < line.size() && (line[right] == u' ' || line[right] == u'\t'))
        ++right;
    // For example, "APPLICATION  =  TALIRON" becomes "APPLICATION=TALIRON"; any "=" after the
    // first one is left untouched.
    return line.left(left) + QLatin1Char('=') + line.mid(right);
}

QStringList splitLines(const QString &text)
{
    // "\r\n" is tried first, so a CR LF pair counts as one break and does not produce an empty
    // line between its two characters.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

QString joinedText(const QStringList &lines)
{
    // Lines are joined with CR LF, then each literal backslash-n in the text becomes a carriage
    // return.
    return Replaced(lines.join(QStringLiteral("\r\n")), QStringLiteral("\\n"),
                    QStringLiteral("\r"));
}

// Refuses a line that holds more than one statement before anything of it
// runs: the engine would otherwise run the first and drop the rest unseen.
void ensureOneStatement(const QString &jet)
{
    // splitSqlScript gives one entry per statement, so the check throws before ExecSQL is reached
    // and nothing of the line runs.
    if (splitSqlScript(jet).size() > 1)
        throw DbError(QStringLiteral("В строке шага обновления больше одного оператора SQL"), jet);
}

void execStep(const QString &sql)
{
    ensureOneStatement(sql);
    ExecSQL(sql);
}

QString bareName(const QString &text)
{
    // Every bracket is removed, not only the outer pair, so "[My View]" gives "My View".
    QString name = text;
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return name.trimmed();
}

// The kind of a schema object by name without regard to case: "table",
// "view", or empty.
QString schemaKind(const QString &name)
{
    Database &database = Database::current();
    const QString bare = bareName(name);
    // Tables are checked before views, so a name listed as both counts as a table; a name in
    // neither list gives an empty string.
    if (database.tableNames().contains(bare, Qt::CaseInsensitive))
        return QStringLiteral("table");
    if (database.viewNames().contains(bare, Qt::CaseInsensitive))
        return QStringLiteral("view");
    return {};
}

// "DROP TABLE name": the engine keeps views apart from tables, so a name that
// is a view is dropped as a view, as the statement means.
void dropTableOrView(const QString &statement, const QString &name)
{
    // A view is dropped with its bracketed bare name; any other name, including one that does not
    // exist, runs the original statement, which then fails in the engine.
    if (schemaKind(name) == u"view")
        ExecSQL(QStringLiteral("DROP VIEW [") + bareName(name) + QLatin1Char(']'));
    else
        execStep(statement);
}

// "CREATE VIEW name AS select": the name up to the first " AS " (upper case),
// brackets removed. Throws DbError when the view cannot be made.
void createViewStep(const QString &step)
{
    const qsizetype at = step.indexOf(QStringLiteral(" AS "));
    // 11 is the length of "CREATE VIEW". For "CREATE VIEW [Q1] AS SELECT 1", at is 16, mid(11, 5)
    // is " [Q1]" giving the name "Q1", and mid(20) is "SELECT 1". " AS " is matched
    // case-sensitively even though the prefix check is not.
    const QString name = at < 0 ? QString() : bareName(step.mid(11, at - 11));
    if (name.isEmpty())
        throw DbError(QStringLiteral("Не указано имя запроса (нет \" AS \")"), step);
    execStep(QStringLiteral("CREATE VIEW [") + name + QStringLiteral("] AS ") +
             step.mid(at + 4).trimmed());
}

bool startsWith(const QString &text, const QString &word)
{
    return text.startsWith(word, Qt::CaseInsensitive);
}

// shownStep is placed in the user's message; callers pass it empty when the step text should be
// left out of it.
StepResult failed(const QString &step, const AppError &error, const QString &shownStep)
{
    StepResult result;
    result.step = step;
    result.ok = false;
    result.error = error.message();
    // The message is the heading, two carriage returns, the step text, the engine's error, two
    // carriage returns and the note that the update goes on.
    result.message = kStepFailed + shownStep + error.message() + kGoingOn;
    return result;
}

void storeTemplate(const QString &name, const QByteArray &data)
{
    // commit is reached only after both the delete and the insert have succeeded, so the old
    // template and the new one are replaced together.
    DbTransaction transaction;
    // Deleting first leaves at most one template per name after the insert.
    ExecSQL(QStringLiteral("DELETE FROM [Fishes] WHERE [Name]=") + QuotedStr(name));
    const auto record = CreateTable(QStringLiteral("Fishes"));
    record->setValue(QStringLiteral("Name"), name);
    record->setValue(QStringLiteral("DATA"), data);
    record->insert();
    transaction.commit();
}

void applyScript(const QString &path, UpdateHost &host)
{
    // Failing to open the file throws, before any dialog is shown or any step runs.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Не удалось прочитать файл обновления ") + path,
                          file.errorString());
    const UpdateScript script = ParseUpdateScript(file.readAll());
    // A wrong or missing id is shown as an error, and the function returns without confirming or
    // running anything.
    if (!IsUpdateScriptId(script.application)) {
        host.message(QStringLiteral("Файл ") + path +
                         QStringLiteral(" не является файлом обновления системы TALIRON"),
                     QStringLiteral("ОШИБКА"), true);
        return;
    }
    // A refusal at the confirm dialog returns with nothing run.
    if (!host.confirmScript(path, script.description))
        return;
    for (const QString &line : script.steps) {
        const StepResult result = RunScriptStep(line);
        // Blank and comment lines come back with an empty step and are not reported; every other
        // line is reported, whether it succeeded or not, and the remaining steps keep going.
        if (!result.step.isEmpty())
            host.stepDone(result);
    }
    // The FINALLY text is shown only when that section had at least one line.
    if (script.hasFinally)
        host.message(script.finallyText, QStringLiteral("ОБНОВЛЕНИЕ ВЫПОЛНЕНО"), false);
}

} // namespace

UpdateScript ParseUpdateScript(const QByteArray &bytes)
{
    QMap<QString, QStringList> sections;
    QString section;
    bool inSection = false;
    // Every line is trimmed before any check, so indented comments and headers are recognised too.
    for (const QString &raw : splitLines(fromCp1251(bytes))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A repeated header reopens the same section and appends to it; lines before the first
        // header are dropped because inSection is still false.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            inSection = true;
            continue;
        }
        if (inSection)
            sections[section].append(tightenEquals(line));
    }
    UpdateScript script;
    // at > 0 skips a line that starts with "="; the key is compared case-insensitively while the
    // value keeps its case, and the first APPLICATION line found wins.
    for (const QString &line : sections.value(QStringLiteral("ID"))) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0 && line.left(at).compare(u"APPLICATION", Qt::CaseInsensitive) == 0) {
            script.application = line.mid(at + 1);
            break;
        }
    }
    script.description = joinedText(sections.value(QStringLiteral("DESCRIPTION")));
    script.steps = sections.value(QStringLiteral("SQL"));
    const QStringList finallyLines = sections.value(QStringLiteral("FINALLY"));
    script.hasFinally = !finallyLines.isEmpty();
    script.finallyText = joinedText(finallyLines);
    return script;
}

bool IsUpdateScriptId(const QString &id)
{
    // The comparison is exact and case-sensitive, so "taliron" is rejected.
    return id == u"TALIRON" || id == u"GALVINTA";
}

// The order matters: "\m" is replaced last, so the backslash-n it produces is not turned into a
// carriage return by the first replacement.
QString ReplaceStepEscapes(const QString &step)
{
    QString s = Replaced(step, QStringLiteral("\\n"), QStringLiteral("\r"));
    s = Replaced(s, QStringLiteral("\\r"), QStringLiteral("\n"));
    return Replaced(s, QStringLiteral("\\m"), QStringLiteral("\\n"));
}

StepResult RunScriptStep(const QString &line)
{
    const QString trimmed = line.trimmed();
    // The returned default has an empty step, which callers use as the mark of a skipped line.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return {};
    const QString s = ReplaceStepEscapes(trimmed);
    StepResult result;
    result.step = s;
    try {
        if (startsWith(s, QStringLiteral("CREATE VIEW"))) {
            try {
                createViewStep(s);
            } catch (const AppError &error) {
                // The step text is left out of the message for a failed CREATE VIEW.
                return failed(s, error, QString());
            }
        } else if (startsWith(s, QStringLiteral("DROP TABLE"))) {
            try {
                // The two-statement check runs separately from the drop, so its failure is shown
                // to the user, while a failure of the drop itself is not.
                ensureOneStatement(s);
            } catch (const AppError &error) {
                return failed(s, error, s);
            }
            try {
                // mid(10) keeps a leading blank, which bareName trims off; for example, " [Old]"
                // gives "Old".
                dropTableOrView(s, s.mid(10));
            } catch (const AppError &error) {
                // A table that is not there is the usual case of a script
                // run twice: its DROP TABLE fails unseen.
                result.ok = false;
                result.silent = true;
                result.error = error.message();
            }
        } else {
            // Any other statement gets only the one-statement check and runs as written; its
            // failure is caught by the outer handler and shown together with the step.
            execStep(s);
        }
    } catch (const AppError &error) {
        return failed(s, error, s);
    }
    return result;
}

void ApplyUpdateFile(const QString &path, UpdateHost &host)
{
    // The suffix is upper-cased, so ".upd" and ".Upd" work too; any other suffix does nothing and
    // raises no error.
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix == u"UPD" || suffix == u"TXT")
        applyScript(path, host);
    else if (suffix == u"FSH")
        StoreTemplateFile(path);
}

void StoreTemplateFile(const QString &path)
{
    QFile file(path);
    // Read first, so an unreadable file leaves the older template in place.
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Не удалось прочитать шаблон печати ") + path,
                          file.errorString());
    // completeBaseName drops only the last suffix, so "invoice.v2.fsh" is stored as "INVOICE.V2".
    storeTemplate(QFileInfo(path).completeBaseName().toUpper(), file.readAll());
}

bool RunPackageSteps(const QString &base64Text, UpdateHost &host)
{
    // The base64 is decoded to bytes first, and only then is the text decoded, as UTF-8 or
    // Windows-1251.
    const QString text = decodeUtf8OrCp1251(QByteArray::fromBase64(base64Text.toLatin1()));
    bool done = false;
    for (const QString &line : splitLines(text)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        const QString s = ReplaceStepEscapes(trimmed);
        // mid(11) skips "DROP TABLE" and its following blank; a name that is not an existing table
        // is skipped without any report.
        if (startsWith(s, QStringLiteral("DROP TABLE"))) {
            const QString name = s.mid(11).trimmed();
            if (schemaKind(name) != u"table")
                continue;
            // Unlike script steps, a failing drop here is not caught, so the exception leaves the
            // loop and the function.
            execStep(QStringLiteral("DROP TABLE ") + name);
            done = true;
            host.stepDone(StepResult{s, true, false, {}, {}});
        } else if (startsWith(s, QStringLiteral("DROP VIEW"))) {
            const QString name = s.mid(10).trimmed();
            // The name is handed on as a DROP TABLE statement; dropTableOrView issues DROP VIEW
            // when the name is a view.
            dropTableOrView(QStringLiteral("DROP TABLE ") + name, name);
            done = true;
            host.stepDone(StepResult{s, true, false, {}, {}});
        } else {
            StepResult result{s, true, false, {}, {}};
            try {
                if (startsWith(s, QStringLiteral("CREATE VIEW"))) {
                    done = true;
                    createViewStep(s);
                } else {
                    execStep(s);
                    done = true;
                }
            } catch (const AppError &error) {
                // The failure goes to the host with its message, and the following steps still
                // run.
                result = failed(s, error, QString());
            }
            host.stepDone(result);
        }
    }
    return done;
}

bool StorePackageTemplate(const QString &name, const QString &base64Data)
{
    // The name is upper-cased here too, so package and file templates share one naming form.
    storeTemplate(name.toUpper(), QByteArray::fromBase64(base64Data.toLatin1()));
    return true;
}
