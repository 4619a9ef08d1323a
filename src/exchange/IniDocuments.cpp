/*
 * Writes and reads the program's INI document file. Export reads each Documents row by ID and
 * writes a "[DOC<id>]" section of "name=value" lines for its non-empty columns, leaving out ID and
 * AccountID. Import splits the bytes into sections, takes the Documents columns from an empty
 * query, and stores each section as a new row with a DocEvents history row, all in one
 * transaction. The first bad value stops the file, but the rows stored before it are committed.
 * ImportIniDocuments adds file reading and optional deletion after a clean import.
 */
#include "exchange/IniDocuments.h"

#include "data/Database.h"
#include "data/EntryText.h"
#include "data/LoginState.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/ExchangeFileText.h"
#include "modules/ColumnCaptions.h"

#include <QFile>
#include <QLocale>
#include <cmath>
#include <optional>
#include <vector>

namespace {

const QString kSectionPrefix = QStringLiteral("DOC");

bool isSkippedOnWrite(const QString &column)
{
    // Compared without case, so a column named "id" is skipped too.
    return column.compare(u"ID", Qt::CaseInsensitive) == 0 ||
           column.compare(u"AccountID", Qt::CaseInsensitive) == 0;
}

QString escapedValue(QString value)
{
    // A line break as a document keeps it (CR LF) is one backslash-n, so a
    // text comes back from the file as it was written.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

struct IniSection
{
    QString name;
    // The 1-based number of the section's line among the decoded lines, with blank and comment
    // lines counted.
    int line = 0;
    QList<QPair<QString, QString>> keys;

    // The first value of the key (names compared without regard to case).
    const QString *value(const QString &key) const
    {
        // The first match wins, so a repeated key keeps its earlier value.
        for (const auto &pair : keys)
            if (pair.first.compare(key, Qt::CaseInsensitive) == 0)
                return &pair.second;
        return nullptr;
    }
};

QList<IniSection> readSections(const QByteArray &bytes)
{
    QList<IniSection> sections;
    const QStringList lines = DecodeExchangeLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The name is trimmed inside the brackets: "[ DOC5 ]" gives "DOC5". Names are not
            // checked on import, so every section is stored.
            sections.append(IniSection{line.mid(1, line.size() - 2).trimmed(), int(i + 1), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before the first section, lines without "=" and lines starting with "=" are
        // dropped.
        if (eq <= 0 || sections.isEmpty())
            continue;
        // Split at the first "=", so "Purpose=a=b" gives the value "a=b".
        sections.last().keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

std::optional<QDateTime> dateTimeOf(const QString &text)
{
    // Formats are tried in this order and the first valid one wins. A date without a time gets
    // midnight, and "H:mm:ss" accepts a one-digit hour such as "9:30:00".
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "dd.MM.yyyy HH:mm:ss",
                               "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy"}) {
        const QDateTime value = QDateTime::fromString(text, QString::fromLatin1(format));
        if (value.isValid())
            return value;
    }
    return std::nullopt;
}

// The text as a value of the column's kind; no value when it cannot be one.
std::optional<QVariant> converted(const QString &text, FieldKind kind)
{
    bool ok = false;
    switch (kind) {
    case FieldKind::Integer: {
        // The whole text must be an integer: "12.0" is refused and stops the file.
        const qint64 value = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    case FieldKind::Double:
    case FieldKind::Money: {
        QString number = text;
        // A decimal comma is accepted, e.g. "1234,56" becomes 1234.56. Infinite and NaN results
        // are refused.
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        const double value = QLocale::c().toDouble(number, &ok);
        return ok && std::isfinite(value) ? std::optional<QVariant>(value) : std::nullopt;
    }
    case FieldKind::Boolean: {
        const QString word = text.toLower();
        // "-1" also means true; any other word, such as "yes", is refused.
        if (word == u"true" || word == u"1" || word == u"-1")
            return QVariant(true);
        if (word == u"false" || word == u"0")
            return QVariant(false);
        return std::nullopt;
    }
    case FieldKind::DateTime: {
        const auto value = dateTimeOf(text);
        return value ? std::optional<QVariant>(*value) : std::nullopt;
    }
    case FieldKind::Blob:
        // A non-empty value for a blob column always stops the file.
        return std::nullopt;
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return QVariant(text);
}

std::vector<FieldDef> documentColumns()
{
    // ID 0 is used only to get the column definitions; the rows it returns are not used.
    Query columns(QStringLiteral("SELECT * FROM [Documents] WHERE [ID]=0"));
    columns.open();
    return columns.fieldDefs();
}

void writeHistory(qint64 documentId, const QString &status)
{
    // The history row carries the section's status and the current user; MessageID, MessageDate
    // and IconName stay NULL.
    ExecSQL(
        QStringLiteral("INSERT INTO [DocEvents] (  DocumentID,  Status,  IconName,  MessageID,  "
                       "MessageDate,  AUser) VALUES (") +
        IntToText(documentId) + QLatin1Char(',') + QuotedStr(status) +
        QStringLiteral(",NULL,NULL,NULL,") + QuotedStr(CurrentLogin().CurrentUser) +
        QLatin1Char(')'));
}

// Stores one section; throws ExchangeFileError for a value its column cannot take.
void storeSection(const IniSection &section, const std::vector<FieldDef> &columns,
                  const QString &fileName)
{
    TableRecord row(QStringLiteral("Documents"));
    for (const FieldDef &column : columns) {
        // ID is skipped so the insert assigns a new one. An AccountID value read here is replaced
        // below.
        if (column.name.compare(u"ID", Qt::CaseInsensitive) == 0)
            continue;
        const QString *text = section.value(column.name);
        if (!text || text->isEmpty())
            continue;
        QString value = *text;
        // Reverses the export's escape: backslash-n becomes CR LF again. A lone LF written as a
        // blank stays a blank.
        value.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        try {
            value = NormalizedEntryText(
                value, column.name,
                DefaultColumnCaption(QStringLiteral("v_Documents"), column.name));
        } catch (const EntryTextError &e) {
            // Normalisation errors keep their message and gain the file and section name.
            throw ExchangeFileError(QStringLiteral("Файл %1, раздел [%2]: %3 Импорт файла прерван.")
                                        .arg(fileName, section.name, e.message()));
        }
        const auto cell = converted(value, column.kind);
        if (!cell)
            throw ExchangeFileError(
                QStringLiteral("Файл %1, раздел [%2], поле %3: значение «%4» не подходит к типу "
                               "поля. Импорт файла прерван.")
                    .arg(fileName, section.name, column.name, *text));
        row.setValue(column.name, *cell);
    }
    const QString *account = section.value(QStringLiteral("OriginatorAccount"));
    // The account comes from OriginatorAccount; without that key it is 0.
    row.setValue(QStringLiteral("AccountID"),
                 account ? AccountIDByDesignation(*account) : qint64(0));
    const qint64 id = row.insert();
    const QString *status = section.value(QStringLiteral("Status"));
    // Without a Status key, the history row gets an empty status.
    writeHistory(id, status ? *status : QString());
}

} // namespace

QString BuildIniDocuments(const QList<qint64> &documentIds)
{
    QString text;
    for (const qint64 id : documentIds) {
        // A missing ID throws before anything is returned, so the build yields all documents or
        // none.
        Query row(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(id));
        row.open();
        if (row.eof())
            throw ExchangeFileError(QStringLiteral("Документ %1 не найден.").arg(id));
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += QLatin1Char('[') + kSectionPrefix + IntToText(id) + QStringLiteral("]\r\n");
        for (int i = 0; i < row.fieldCount(); ++i) {
            const Field field = row.field(i);
            if (isSkippedOnWrite(field.name))
                continue;
            const QString value = field.asString();
            // Empty values are left out; on import those columns stay unset.
            if (!value.isEmpty())
                text +=
                    field.name + QLatin1Char('=') + escapedValue(value) + QStringLiteral("\r\n");
        }
    }
    return text;
}

void ExportIniDocuments(const QString &path, const QList<qint64> &documentIds)
{
    // The whole text is built before the file is written, so a missing document leaves the file
    // untouched.
    WriteExchangeFile(path, EncodeExchangeText(BuildIniDocuments(documentIds)));
}

IniImportResult ImportIniDocumentBytes(const QByteArray &bytes, const QString &fileName)
{
    IniImportResult result;
    const QList<IniSection> sections = readSections(bytes);
    const std::vector<FieldDef> columns = documentColumns();
    // One transaction for the file; a bad value keeps the rows before it.
    DbTransaction transaction;
    // Stops at the first bad section. Example: if the third section is bad, added is 2, error is
    // set, and the first two rows are committed.
    for (const IniSection &section : sections) {
        try {
            storeSection(section, columns, fileName);
        } catch (const ExchangeFileError &e) {
            result.error = e.message();
            break;
        }
        ++result.added;
    }
    // Committed even when a section stopped the file.
    transaction.commit();
    return result;
}

IniImportResult ImportIniDocuments(const QString &path)
{
    IniImportResult result;
    try {
        result = ImportIniDocumentBytes(ReadExchangeFile(path), path);
    } catch (const ExchangeFileError &e) {
        // An unreadable file gives an error with added at 0, and the file is never deleted.
        result.error = e.message();
        return result;
    }
    // Deletion needs at least one stored row, no error and the setting on; deleted holds
    // QFile::remove's result.
    if (result.added > 0 && !result.stopped() &&
        GetSettingBool(QStringLiteral("1C.DELETEALTERIMPORT"), false))
        result.deleted = QFile::remove(path);
    return result;
}
