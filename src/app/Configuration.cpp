/*
 * Loads the bank's files into the current database: settings and accounts from a configuration
 * file, settings alone from a reconfiguration file, and table rows from an XML initial-data file.
 * Both configuration loaders share loadConfigurationFile, which refuses the keys
 * decidesWhatCodeRuns names, stores the other settings, adds the accounts not yet present and then
 * completes the bank details from the bank directory. Each caller reads the file first and commits
 * its DbTransaction only after every step has returned. LoadInitialData checks the whole XML, then
 * walks it a second time with InitialDataReader, typing each attribute by its column with
 * columnValue and inserting each row under its own savepoint.
 */
#include "app/Configuration.h"

#include "app/IniFile.h"
#include "data/Database.h"
#include "data/DbSavepoint.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/Accounts.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>

namespace {

void stage(ConfigurationProgress *progress, const QString &text)
{
    // Progress is optional, and stages sent with no receiver are dropped, so callers pass the
    // pointer on unchecked.
    if (progress)
        progress->stage(text);
}

// The bank's name and correspondent account from the bank directory by the
// bank's BIC; both are written, empty when the directory has no such bank.
void completeBankDetails()
{
    // If both are already set the directory is not consulted; if only one is set, both are
    // rewritten from the directory, so the one that was present is overwritten too.
    if (!GetSetting(QStringLiteral("bank.name")).isEmpty() &&
        !GetSetting(QStringLiteral("bank.cab")).isEmpty())
        return;
    // The BIC is placed into the statement text through QuotedStr, not as a bound parameter.
    const auto bank = OpenQuery(QStringLiteral("SELECT * FROM [v_bnkseek] WHERE [BIC]=") +
                                QuotedStr(GetSetting(QStringLiteral("bank.bic"))));
    const bool found = !bank->isEmpty();
    SetSetting(QStringLiteral("bank.name"),
               found ? bank->field(QStringLiteral("name")).asString() : QString());
    SetSetting(QStringLiteral("bank.cab"),
               found ? bank->field(QStringLiteral("corracc")).asString() : QString());
}

// Settings that decide what code the workstation runs: where program
// updates come from and the key their signatures are checked with, and the
// commands run to connect the VPN. They are set on the workstation by its
// administrator, never by a file the bank (or whoever hands it over) supplies.
bool decidesWhatCodeRuns(const QString &key)
{
    static const QStringList keys{
        QStringLiteral("update.publickey"), QStringLiteral("update.location"),
        QStringLiteral("vpn.cmdconnect"),   QStringLiteral("vpn.cmddisconnect"),
        QStringLiteral("vpn.openvpn.param"), QStringLiteral("vpn.openvpn.wdir")};
    // The comparison trims and ignores letter case, so " Update.Location" is refused as well.
    return keys.contains(key.trimmed(), Qt::CaseInsensitive);
}

QString refusedLine(const QString &key)
{
    return QStringLiteral("Настройка %1 не принята: она задается только на рабочем месте\r\n")
        .arg(key);
}

QString accountLine(const QString &number, const QString &note = {})
{
    return QStringLiteral("Счет ") + number + note + QStringLiteral("\r\n");
}

} // namespace

namespace {

QString loadConfigurationFile(const IniFile &ini, const QString &path,
                              ConfigurationProgress *progress)
{
    stage(progress, QStringLiteral("Загрузка"));
    // The summary opens with a header line and a blank line; every later line ends in CR LF.
    QString summary = QStringLiteral("Загрузка конфигурации ") + path + QStringLiteral("\r\n\r\n");
    for (const IniFile::Entry &entry : ini.entries(QStringLiteral("Settings"))) {
        // A refused key is stored nowhere; it only shows in the summary under its trimmed name.
        if (decidesWhatCodeRuns(entry.key)) {
            summary += refusedLine(entry.key.trimmed());
            continue;
        }
        SetSetting(entry.key, entry.value);
        // client.name is the only setting echoed in the summary, and it is unscrambled for
        // display, while the stored setting keeps the value as the file gives it.
        if (entry.key.compare(QStringLiteral("client.name"), Qt::CaseInsensitive) == 0)
            summary += UnscrambleValue(entry.value) + QStringLiteral("\r\n");
    }
    for (const IniFile::Entry &entry : ini.entries(QStringLiteral("Accounts"))) {
        // The account number is the entry's trimmed value; the key only names the entry in the
        // line for a skipped account.
        const QString number = entry.value.trimmed();
        if (number.isEmpty()) {
            summary += QStringLiteral("Счет без номера (%1) пропущен\r\n").arg(entry.key);
            continue;
        }
        // Reloading a file must not stop half-way at an account it brought
        // before, nor give the client the same account twice.
        if (AccountIDByDesignation(number) != 0) {
            summary += accountLine(number, QStringLiteral(" уже есть"));
            continue;
        }
        AddAccount(number);
        summary += accountLine(number);
    }
    // Runs after every setting of this file is stored, so the bank.bic it looks up is the one this
    // file just gave.
    stage(progress, QStringLiteral("Контроль"));
    completeBankDetails();
    return summary;
}

} // namespace

bool ConfigurationNeeded()
{
    // Any row in Accounts counts as a loaded configuration.
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")) == 0;
}

QString LoadConfiguration(const QString &path, ConfigurationProgress *progress)
{
    // The file is read before the transaction begins, so a file that cannot be read throws before
    // anything is touched.
    const IniFile ini = IniFile::read(path);
    DbTransaction transaction;
    const QString summary = loadConfigurationFile(ini, path, progress);
    // Reached only when the whole load returned without an exception.
    transaction.commit();
    return summary;
}

QString ReloadConfiguration(const QString &path, bool clearAccounts,
                            ConfigurationProgress *progress)
{
    const IniFile ini = IniFile::read(path);
    DbTransaction transaction;
    if (clearAccounts)
        ExecSQL(QStringLiteral("DELETE FROM [Accounts]"));
    // The key material is emptied before loading, so it ends with the file's values when the file
    // carries these keys, and empty otherwise.
    SetSetting(QStringLiteral("k.pub_bank"), QString());
    SetSetting(QStringLiteral("k.sec"), QString());
    const QString summary = loadConfigurationFile(ini, path, progress);
    transaction.commit();
    return summary;
}

int Reconfigure(const QString &path, QStringList *refused)
{
    const IniFile ini = IniFile::read(path);
    // Unlike the configuration loaders, no accounts are touched and the bank details are not
    // completed.
    const QList<IniFile::Entry> entries = ini.entries(QStringLiteral("settings"));
    DbTransaction transaction;
    int stored = 0;
    for (const IniFile::Entry &entry : entries) {
        if (decidesWhatCodeRuns(entry.key)) {
            if (refused)
                refused->append(entry.key.trimmed());
            continue;
        }
        SetSetting(entry.key, entry.value);
        // Refused keys are not counted; they go, trimmed, to refused only when the caller passed a
        // list.
        ++stored;
    }
    transaction.commit();
    return stored;
}

// With table Accounts, row 3 and no column, the message reads "Таблица Accounts, строка 3: "
// followed by the reason; a column adds ", столбец " and its name before the colon.
InitialDataError::InitialDataError(const QString &table, int row, const QString &column,
                                   const QString &reason)
    : ConfigurationError(
          QStringLiteral("Таблица %1, строка %2%3: %4")
              .arg(table)
              .arg(row)
              .arg(column.isEmpty() ? QString() : QStringLiteral(", столбец ") + column, reason)),
      m_table(table), m_row(row), m_column(column), m_reason(reason)
{
}

namespace {

// The value of an attribute for a column of that kind; an empty text is
// no value. False when the text cannot be a value of the kind.
bool columnValue(FieldKind kind, const QString &text, QVariant &value)
{
    const QString trimmed = text.trimmed();
    // An empty text gives a null value for every kind but Text and Memo, Blob included; those two
    // keep the text as it is, blanks and all.
    if (trimmed.isEmpty() && kind != FieldKind::Text && kind != FieldKind::Memo) {
        value = QVariant();
        return true;
    }
    bool ok = true;
    switch (kind) {
    case FieldKind::DateTime: {
        // yyyymmdd, dd.mm.yyyy or the ISO yyyy-mm-dd.
        const bool iso = trimmed.size() == 10 && trimmed.at(4) == u'-' && trimmed.at(7) == u'-';
        const QDate date = iso ? QDate::fromString(trimmed, Qt::ISODate) : ParseDate(trimmed);
        // Only 8 or 10 characters are accepted, even when ParseDate makes a valid date from some
        // other length.
        ok = date.isValid() && (trimmed.size() == 8 || trimmed.size() == 10);
        value = date;
        break;
    }
    case FieldKind::Integer:
        // Whole numbers only: "12.0" fails the conversion and the row is refused.
        value = trimmed.toLongLong(&ok);
        break;
    case FieldKind::Double:
    case FieldKind::Money: {
        const double number =
            QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Money is rounded to four decimal places: 1.23456 becomes 12345.6, then 12346, then
        // 1.2346.
        value = kind == FieldKind::Money ? std::round(number * 10000) / 10000 : number;
        // A text that parses as infinity or NaN is refused.
        ok = ok && std::isfinite(number);
        break;
    }
    case FieldKind::Boolean: {
        const QString word = trimmed.toLower();
        // Only these five words are accepted, "-1" counting as true; "yes" is refused.
        ok = word == u"true" || word == u"false" || word == u"1" || word == u"0" || word == u"-1";
        value = word == u"true" || word == u"1" || word == u"-1";
        break;
    }
    case FieldKind::Text:
    case FieldKind::Memo:
    case FieldKind::Blob:
        // These kinds keep the attribute's text untrimmed.
        value = text;
        break;
    }
    return ok;
}

class InitialDataReader
{
public:
    InitialDataReader(QXmlStreamReader &xml, ConfigurationProgress *progress)
        : m_xml(xml), m_progress(progress)
    {
    }

    // Reads the blocks of the element "data" the reader stands on.
    void readData()
    {
        // Stops at the end tag of "data", so anything after it in the document is left unread.
        while (m_xml.readNextStartElement())
            readBlock();
    }

    QList<InitialDataBlock> blocks;

private:
    void readBlock()
    {
        InitialDataBlock block;
        // Dots are removed from the table name: "dbo.Accounts" becomes "dboAccounts".
        block.table =
            m_xml.attributes().value(QStringLiteral("tab")).toString().remove(QLatin1Char('.'));
        stage(m_progress, block.table);
        // The list holds a copy, so the row count is kept on blocks.last(), not on block.
        blocks.append(block);
        QHash<QString, FieldKind> kinds;
        while (m_xml.readNextStartElement()) {
            const int row = blocks.last().rows + 1;
            // Column kinds are fetched at the first row, so a block with no rows never touches its
            // table, and an unknown table fails as row 1.
            if (kinds.isEmpty())
                kinds = kindsOf(block.table, row);
            appendRow(block.table, row, kinds);
            blocks.last().rows = row;
            // Moves past the row's end tag; any child elements inside a row are ignored.
            m_xml.skipCurrentElement();
        }
    }

    QHash<QString, FieldKind> kindsOf(const QString &table, int row)
    {
        // The kind of each column, by upper-cased name.
        try {
            TableRecord record(table);
            QHash<QString, FieldKind> kinds;
            for (const QString &column : record.columns())
                kinds.insert(column.toUpper(), record.columnKind(column));
            return kinds;
        } catch (const DbError &e) {
            throw InitialDataError(table, row, {}, e.message());
        }
    }

    void appendRow(const QString &table, int row, const QHash<QString, FieldKind> &kinds)
    {
        try {
            // Each row runs under its own savepoint, released only after the insert succeeds.
            DbSavepoint savepoint;
            TableRecord record(table);
            for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
                const QString column = attribute.name().toString();
                const auto kind = kinds.constFind(column.toUpper());
                // An attribute that names no column of the table is ignored.
                if (kind == kinds.constEnd())
                    continue;
                QVariant value;
                // An InitialDataError is not a DbError, so it passes the catch below unchanged and
                // keeps its column.
                if (!columnValue(*kind, attribute.value().toString(), value))
                    throw InitialDataError(
                        table, row, column,
                        QStringLiteral("недопустимое значение \"%1\"").arg(attribute.value()));
                record.setValue(column, value);
            }
            record.insert();
            savepoint.release();
        } catch (const DbError &e) {
            // A database failure while setting values or inserting names the row but no column.
            throw InitialDataError(table, row, {}, e.message());
        }
    }

    QXmlStreamReader &m_xml;
    ConfigurationProgress *m_progress;
};

} // namespace

QList<InitialDataBlock> LoadInitialData(const QString &path, ConfigurationProgress *progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigurationError(QStringLiteral("Не удается прочитать файл ") + path +
                                 QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // The whole file is read as XML before anything is stored: a file broken
    // anywhere, after the data too, loads nothing.
    {
        QXmlStreamReader whole(bytes);
        while (!whole.atEnd())
            whole.readNext();
        if (whole.hasError())
            throw ConfigurationError(QStringLiteral("Ошибка в файле %1, строка %2: %3")
                                         .arg(path)
                                         .arg(whole.lineNumber())
                                         .arg(whole.errorString()));
    }
    // The second pass reads the same bytes that were already checked, so it meets no XML error.
    QXmlStreamReader xml(bytes);
    InitialDataReader reader(xml, progress);
    // One transaction: a row that cannot be stored undoes the whole file.
    DbTransaction transaction;
    // The first call enters the document element; only its first child named "data" is read, and
    // any later "data" is skipped.
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"data") {
                reader.readData();
                break;
            }
            xml.skipCurrentElement();
        }
    }
    // Commits even when no "data" was found: nothing is stored and the list is empty.
    transaction.commit();
    return reader.blocks;
}
