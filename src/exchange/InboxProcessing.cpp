#include "exchange/InboxProcessing.h"

#include "data/Database.h"
#include "data/EntryText.h"
#include "data/DbSavepoint.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "exchange/MetaParser.h"
#include "exchange/StatementExport.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QHash>
#include <QXmlStreamReader>
#include <QtDebug>
#include <cmath>
#include <map>

namespace {

const QString kNoticeCaption = QStringLiteral("Поступило сообщение из банка");

// Rows processed in one transaction at most, and the time one may take:
// a commit waits for the disk, so rows are committed together, and every
// row's changes and its processed mark are always in the same commit.
constexpr int kRowsPerCommit = 200;
constexpr qint64 kMsPerCommit = 250;

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// A number as the bank writes it: "." for the decimal point, blanks between
// the thousands allowed.
bool parseBankNumber(const QString &text, double *value)
{
    QString clean = text.trimmed();
    clean.remove(QLatin1Char(' '));
    clean.remove(QChar(0xA0));
    bool ok = false;
    const double parsed = QLocale::c().toDouble(clean, &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool parseBankInteger(const QString &text, qint64 *value)
{
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    *value = parsed;
    return true;
}

// What the bank may announce, at most: no account, payment or balance of a
// client comes near a thousand billion in any currency, and a document
// number has at most nine digits. A value beyond is a fault of the sender,
// and storing it would break sums, sorting and the client's numbering.
constexpr double kMaxBankAmount = 1e12;
constexpr qint64 kMaxBankDocNumber = 999999999;
constexpr qint64 kMaxBankPriority = 99;

bool realAmount(double value)
{
    return std::isfinite(value) && std::fabs(value) < kMaxBankAmount;
}

// The columns a reply about a sent document or certificate may set: its
// status with the colour and icon the list shows, and the bank's own dates
// and marks. Everything else of the row (number, account, amount, sign,
// parties) is the client's and is never taken from a reply.
const QStringList &replyColumns()
{
    static const QStringList columns{QStringLiteral("status"),      QStringLiteral("iconname"),
                                     QStringLiteral("color"),       QStringLiteral("receivedate"),
                                     QStringLiteral("complydate"),  QStringLiteral("ev"),
                                     QStringLiteral("evdate")};
    return columns;
}

// The columns of a table with the kind of each, for writing values the bank
// names: only a column of the table is ever written, and a date column gets
// a date. Read once per table and database file.
struct TableColumns
{
    QHash<QString, QString> names;   // lower-case name -> name as declared
    QHash<QString, FieldKind> kinds; // lower-case name -> kind of value it holds

    static const TableColumns &of(const QString &table)
    {
        // A map keeps its entries in place, so a reference stays good. An
        // update script that changes the schema changes its version, and
        // with it the key.
        static std::map<QString, TableColumns> cache;
        Database &database = Database::current();
        const QString key = database.path() + QLatin1Char('\n') + database.schemaStamp() +
                            QLatin1Char('\n') + table.toLower();
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, TableColumns(table)).first;
        return it->second;
    }

    // The declared name of a column, empty when the table has none such.
    QString column(const QString &name) const { return names.value(name.toLower()); }

private:
    explicit TableColumns(const QString &table)
    {
        // The table's columns and kinds as either engine gives them: the name
        // is one of the installation's tables, so it cannot change the SQL.
        if (!Database::current().tableNames().contains(table, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("no such table: ") + table);
        Query query(QStringLiteral("SELECT * FROM [") + table + QStringLiteral("] WHERE 1=0"));
        query.open();
        for (int c = 0; c < query.fieldCount(); ++c) {
            const Field field = query.field(c);
            names.insert(field.name.toLower(), field.name);
            kinds.insert(field.name.toLower(), field.kind);
        }
    }
};

// A row written with bound values; every column name is checked against
// the table, so the names the bank gives cannot change the statement.
class RowWriter
{
public:
    explicit RowWriter(const QString &table) : m_table(table), m_columns(TableColumns::of(table))
    {
    }

    void set(const QString &name, const QVariant &value)
    {
        const QString column = m_columns.column(name);
        if (column.isEmpty())
            throw DbError(QStringLiteral("no such column: %1.%2").arg(m_table, name));
        for (auto &entry : m_values) {
            if (entry.first == column) {
                entry.second = value;
                return;
            }
        }
        m_values.append({column, value});
    }

    int update(qint64 id) const
    {
        if (m_values.isEmpty())
            return 0;
        QStringList sets;
        for (qsizetype i = 0; i < m_values.size(); ++i)
            sets.append(QStringLiteral("[%1]=:p%2").arg(m_values[i].first).arg(i));
        Query query(QStringLiteral("UPDATE [%1] SET %2 WHERE [ID]=:key")
                        .arg(m_table, sets.join(QLatin1Char(','))));
        query.setJetDialect(false);
        bindValues(query);
        query.bind(QStringLiteral("key"), id);
        return query.exec();
    }

    qint64 insert() const
    {
        QStringList names, params;
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            names.append(QLatin1Char('[') + m_values[i].first + QLatin1Char(']'));
            params.append(QStringLiteral(":p%1").arg(i));
        }
        Query query(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                        .arg(m_table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        query.setJetDialect(false);
        bindValues(query);
        query.exec();
        return query.lastInsertId();
    }

private:
    void bindValues(Query &query) const
    {
        for (qsizetype i = 0; i < m_values.size(); ++i)
            query.bind(QStringLiteral("p%1").arg(i), m_values[i].second);
    }

    QString m_table;
    const TableColumns &m_columns;
    QList<QPair<QString, QVariant>> m_values;
};

// A value of a reply as its column holds it; false when the text is not one.
bool replyValue(FieldKind kind, const QString &text, QVariant &value)
{
    const QString trimmed = text.trimmed();
    switch (kind) {
    case FieldKind::DateTime: {
        if (trimmed.isEmpty()) {
            value = QVariant();
            return true;
        }
        const QDateTime when = ParseBankDateTime(trimmed);
        value = when;
        return when.isValid();
    }
    case FieldKind::Integer:
    case FieldKind::Boolean: {
        // The one whole number a reply sets is a colour (0xBBGGRR).
        qint64 number = 0;
        if (!parseBankInteger(trimmed, &number) || number < 0 || number > 0xFFFFFF)
            return false;
        value = number;
        return true;
    }
    case FieldKind::Double:
    case FieldKind::Money: {
        double number = 0;
        if (!parseBankNumber(trimmed, &number) || !realAmount(number))
            return false;
        value = number;
        return true;
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        value = WithoutControlCharacters(text);
        return true;
    case FieldKind::Blob:
        break;
    }
    return false;
}

// Reads the element the reader stands on, with its attributes in order and
// its child elements, as a small tree.
struct XmlNode
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    QList<XmlNode> children;

    QString attribute(const QString &attributeName) const
    {
        for (const auto &pair : attributes) {
            if (pair.first == attributeName)
                return pair.second;
        }
        return QString();
    }
    bool hasAttribute(const QString &attributeName) const
    {
        for (const auto &pair : attributes) {
            if (pair.first == attributeName)
                return true;
        }
        return false;
    }
    const XmlNode *child(const QString &childName) const
    {
        for (const XmlNode &node : children) {
            if (node.name == childName)
                return &node;
        }
        return nullptr;
    }
    QString childText(const QString &childName) const
    {
        const XmlNode *node = child(childName);
        return node ? node->text : QString();
    }
};

XmlNode readNode(QXmlStreamReader &reader)
{
    XmlNode node;
    node.name = reader.name().toString();
    for (const QXmlStreamAttribute &a : reader.attributes())
        node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            node.children.append(readNode(reader));
        else if (token == QXmlStreamReader::Characters)
            node.text += reader.text();
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    return node;
}

// The root element of an XML text; false when the text is not well formed.
bool parseXml(const QString &xml, XmlNode &root)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            root = readNode(reader);
            break;
        }
    }
    // Anything after the root is read too, so a broken tail is an error.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError() && !root.name.isEmpty();
}

qint64 accountIdByNumber(const QString &number)
{
    return ScalarInt(QStringLiteral("SELECT [ID] FROM [Accounts] WHERE [Designation]=") +
                     QuotedStr(number));
}

QString joinLines(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// One entry of a payment list; false with the reason when it cannot be read.
bool readPaymentEntry(const XmlNode &entry, const QString &account, TMetaDocument &record,
                      QString &reason)
{
    record.Clear();
    record.SourceAccount = account;
    record.Status = DocStatus::Executed();
    record.OperType = 1;
    if (!parseBankInteger(entry.attribute(QStringLiteral("serverID")), &record.ServerID)) {
        reason = QStringLiteral("serverID \"%1\"").arg(entry.attribute(QStringLiteral("serverID")));
        return false;
    }
    const QString tl = entry.attribute(QStringLiteral("tlserverID")).trimmed();
    if (!tl.isEmpty() && !parseBankInteger(tl, &record.TlServerID)) {
        reason = QStringLiteral("tlserverID \"%1\"").arg(tl);
        return false;
    }
    record.Ref = entry.attribute(QStringLiteral("ref")).trimmed();
    const XmlNode *payment = entry.child(QStringLiteral("payment"));
    if (!payment) {
        reason = QStringLiteral("no payment element");
        return false;
    }
    if (!parseBankInteger(payment->attribute(QStringLiteral("docnumber")), &record.DocNumber) ||
        record.DocNumber < 0 || record.DocNumber > kMaxBankDocNumber) {
        reason = QStringLiteral("docnumber \"%1\"")
                     .arg(WithoutControlCharacters(payment->attribute(QStringLiteral("docnumber"))));
        return false;
    }
    const QString docDate = payment->attribute(QStringLiteral("docdate"));
    record.TheDate = ParseBankDateTime(docDate).date();
    if (!record.TheDate.isValid()) {
        reason = QStringLiteral("docdate \"%1\"").arg(docDate);
        return false;
    }
    if (!parseBankNumber(payment->attribute(QStringLiteral("amount")), &record.Amount) ||
        record.Amount < 0 || !realAmount(record.Amount)) {
        reason = QStringLiteral("amount \"%1\"")
                     .arg(WithoutControlCharacters(payment->attribute(QStringLiteral("amount"))));
        return false;
    }
    const QString priority = payment->attribute(QStringLiteral("priority")).trimmed();
    qint64 queue = 0;
    if (!priority.isEmpty() &&
        (!parseBankInteger(priority, &queue) || queue < 0 || queue > kMaxBankPriority)) {
        reason = QStringLiteral("priority \"%1\"").arg(priority);
        return false;
    }
    record.Queue = int(queue);
    const QString executed = payment->attribute(QStringLiteral("thedate")).trimmed();
    if (!executed.isEmpty()) {
        const QDate day = ParseBankDateTime(executed).date();
        if (!day.isValid()) {
            reason = QStringLiteral("thedate \"%1\"").arg(executed);
            return false;
        }
        record.ComplyDate = day.toString(QStringLiteral("dd.MM.yyyy"));
    }
    const auto party = [payment](const char *side, QString &name, QString &inn, QString &kpp,
                                 QString &accountNumber, QString &bic, QString &bank,
                                 QString &ca) {
        const XmlNode *node = payment->child(QString::fromLatin1(side));
        if (!node)
            return;
        name = node->childText(QStringLiteral("name")).trimmed();
        inn = node->childText(QStringLiteral("inn")).trimmed();
        kpp = node->childText(QStringLiteral("kpp")).trimmed();
        accountNumber = node->childText(QStringLiteral("account")).trimmed();
        bic = node->childText(QStringLiteral("bic")).trimmed();
        bank = node->childText(QStringLiteral("bankname")).trimmed();
        ca = node->childText(QStringLiteral("bankcab")).trimmed();
    };
    party("sender", record.Originator, record.OriginatorINN, record.OriginatorKPP,
          record.OriginatorAccount, record.OriginatorBankBIC, record.OriginatorBank,
          record.OriginatorBankCA);
    party("beneficiary", record.Beneficiary, record.BeneficiaryINN, record.BeneficiaryKPP,
          record.BeneficiaryAccount, record.BeneficiaryBankBIC, record.BeneficiaryBank,
          record.BeneficiaryBankCA);
    record.Details = payment->childText(QStringLiteral("details"));
    if (const XmlNode *tax = payment->child(QStringLiteral("tax"))) {
        record.Stp = tax->childText(QStringLiteral("taxdrawerstatus")).trimmed();
        record.F104 = tax->childText(QStringLiteral("cbc")).trimmed();
        record.F105 = tax->childText(QStringLiteral("oktmo")).trimmed();
        record.F106 = tax->childText(QStringLiteral("taxreason")).trimmed();
        record.F107 = tax->childText(QStringLiteral("taxperiod")).trimmed();
        record.F108 = tax->childText(QStringLiteral("taxdocnumber")).trimmed();
        record.F109 = tax->childText(QStringLiteral("taxdocdate")).trimmed();
        record.F110 = tax->childText(QStringLiteral("taxpaytkind")).trimmed();
        record.UIN = tax->childText(QStringLiteral("uin")).trimmed();
    }
    return true;
}

} // namespace

void InboxNotices::BankNotice(const QString &caption, const QString &text)
{
    Log(caption);
    for (const QString &line : TMetaParser::splitLines(text)) {
        QString out = line;
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        Log(out);
    }
}

void InboxNotices::ProcessingError(const QString &text)
{
    Log(text);
}

void InboxNotices::Log(const QString &line)
{
    qInfo().noquote() << line;
}

InboxKind KindOfSubject(const QString &subject)
{
    if (subject == u"STATEMENT OF ACCOUNT")
        return InboxKind::Statement;
    if (subject == u"MSG" || subject == u"!MESSAGE")
        return InboxKind::Notice;
    if (subject == u"re.doc" || subject == u"re.xml")
        return InboxKind::Reply;
    if (subject == u"SYNC" || subject == u"sync")
        return InboxKind::PaymentList;
    return InboxKind::None;
}

QDateTime ParseBankDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    // YYYYMMDD[ HH:MM[:SS]]
    if (t.size() >= 8 && t.left(8).toInt() > 0 && !t.left(8).contains(QLatin1Char('-'))) {
        const QDate date = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
        if (date.isValid()) {
            if (t.size() == 8)
                return QDateTime(date, QTime(0, 0));
            const QString rest = t.mid(8).trimmed();
            QTime time = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
            if (!time.isValid())
                time = QTime::fromString(rest, QStringLiteral("HH:mm"));
            if (time.isValid() && t.at(8) == QLatin1Char(' '))
                return QDateTime(date, time);
            return QDateTime();
        }
    }
    // dd.mm.yyyy[ hh:mm[:ss]]
    if (t.size() >= 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.')) {
        const QDate date = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid())
            return QDateTime();
        if (t.size() == 10)
            return QDateTime(date, QTime(0, 0));
        const QString rest = t.mid(10).trimmed();
        QTime time = QTime::fromString(rest, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("HH:mm"));
        return time.isValid() ? QDateTime(date, time) : QDateTime();
    }
    // ISO: yyyy-mm-dd, yyyy-mm-ddThh:mm:ss, yyyy-mm-dd hh:mm:ss
    QString iso = t;
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime value = QDateTime::fromString(iso, Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    return value;
}

QString WithoutControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineBreakOrTab = u == u'\r' || u == u'\n' || u == u'\t';
        if (c.category() == QChar::Other_Control && !lineBreakOrTab)
            continue;
        out.append(c);
    }
    return out;
}

qint64 AddInBoxMessage(const QString &message, qint64 postId)
{
    TableRecord row(QStringLiteral("InBox"));
    row.setValue(QStringLiteral("PostID"), postId == 0 ? QVariant() : QVariant(postId));
    row.setValue(QStringLiteral("Message"), message);
    row.setValue(QStringLiteral("Processed"), false);
    return row.insert();
}

QString StoreStatement(const TMetaParser &envelope, QStringList &errors, InboxNotices &notices)
{
    const QString account = envelope.KeyValue(QStringLiteral("ACCOUNT:"));
    const qint64 accountId = accountIdByNumber(account);
    if (accountId == 0)
        return QStringLiteral("statement %1 unknown account").arg(account);

    // "31.01.2024: 1234.56": the date is the first word, the amount follows the ":".
    const QString closing = envelope.KeyValue(QStringLiteral("Исходящий остаток на"));
    const QString firstWord = closing.section(QLatin1Char(' '), 0, 0);
    const QDate closingDate = ParseDate(firstWord.left(10));
    const qsizetype colon = closing.indexOf(QLatin1Char(':'));
    double balance = 0;
    if (!parseBankNumber(colon >= 0 ? closing.mid(colon + 1) : closing, &balance))
        balance = 0;
    // A balance no account can have is not stored; the statement still is.
    const bool balanceReal = realAmount(balance);
    if (!balanceReal)
        notices.Log(QStringLiteral("Выписка по счету %1: остаток %2 не принят")
                        .arg(account, WithoutControlCharacters(closing)));

    const QString createdText = envelope.KeyValue(QStringLiteral("CREATED:"));
    QDateTime created;
    {
        const QDate day = QDate::fromString(createdText.left(8), QStringLiteral("yyyyMMdd"));
        const QTime time = QTime::fromString(createdText.mid(9, 5), QStringLiteral("HH:mm"));
        if (day.isValid())
            created = QDateTime(day, time.isValid() ? time : QTime(0, 0));
    }

    try {
        DbSavepoint part;
        TableRecord row(QStringLiteral("Statements"));
        row.setValue(QStringLiteral("AccountID"), accountId);
        row.setValue(QStringLiteral("Title"),
                     QStringLiteral("Выписка ") + envelope.KeyValue(QStringLiteral("Дата:")));
        row.setValue(QStringLiteral("TheDate"),
                     closingDate.isValid() ? QVariant(closingDate) : QVariant());
        row.setValue(QStringLiteral("Created"), created.isValid() ? QVariant(created) : QVariant());
        row.setValue(QStringLiteral("Statement"), envelope.EnvelopeText());
        row.insert();
        part.release();
    } catch (const DbError &error) {
        // Shown to the user; the balance below is still brought up to date.
        errors.append(error.message());
    }
    if (!balanceReal)
        return QStringLiteral("statement %1 balance refused").arg(account);
    ExecSQL(QStringLiteral("UPDATE [Accounts] SET  [Balance]=") + MoneyToSQL(balance) +
            QLatin1Char(',') + QStringLiteral(" [BalanceDate]=") + DateToSQL(closingDate) +
            QStringLiteral(" WHERE [ID]=") + IntToText(accountId));
    return QStringLiteral("statement %1 balance %2").arg(account, money(balance));
}

QString ApplyReply(const QString &xml, InboxNotices &notices)
{
    XmlNode root;
    if (!parseXml(xml, root)) {
        notices.Log(QStringLiteral("Ответ банка не прочитан: неверный XML"));
        return QStringLiteral("reply unreadable");
    }
    const XmlNode *rec = root.child(QStringLiteral("rec"));
    if (!rec)
        return QStringLiteral("reply without rec");

    const QString uid = rec->attribute(QStringLiteral("uid"));
    qint64 id = 0;
    int dataTab = 0;
    {
        const auto ref = OpenQuery(QStringLiteral("select [datatab],[dataid] from [refs] where "
                                                  "[referenceID]=") +
                                   QuotedStr(uid));
        if (!ref->eof()) {
            dataTab = int(ref->field(0).asInteger());
            id = ref->field(1).asInteger();
        }
    }
    // The reply changes the row of the table its reference names, and only
    // columns that table has; the bank's words never become SQL.
    const QString table = id != 0 ? TableForDataTab(dataTab) : QString();
    const QString status = WithoutControlCharacters(rec->attribute(QStringLiteral("re")));
    QString icon;
    if (!table.isEmpty()) {
        const TableColumns &columns = TableColumns::of(table);
        RowWriter row(table);
        if (const XmlNode *data = rec->child(QStringLiteral("data"))) {
            for (const auto &[attrName, value] : data->attributes) {
                QString name = attrName.toLower();
                if (name == u"icon")
                    name = QStringLiteral("iconname");
                const QString column = columns.column(name);
                if (column.isEmpty() || !replyColumns().contains(name)) {
                    notices.Log(QStringLiteral("Ответ банка: поле \"%1\" пропущено").arg(attrName));
                    continue;
                }
                QVariant converted;
                if (!replyValue(columns.kinds.value(name), value, converted)) {
                    notices.Log(QStringLiteral("Ответ банка: значение \"%1\" поля \"%2\" не "
                                               "прочитано")
                                    .arg(WithoutControlCharacters(value), attrName));
                    continue;
                }
                if (name == u"iconname")
                    icon = converted.toString();
                row.set(column, converted);
            }
        }
        if (!status.isEmpty())
            row.set(QStringLiteral("Status"), status);
        try {
            DbSavepoint part;
            row.update(id);
            part.release();
        } catch (const DbError &error) {
            // The reply's marks could not be written; its status still is.
            notices.Log(QStringLiteral("Ответ банка не применен: ") + error.message());
            if (!status.isEmpty()) {
                RowWriter statusOnly(table);
                statusOnly.set(QStringLiteral("Status"), status);
                DbSavepoint part;
                statusOnly.update(id);
                part.release();
            }
        }
    } else if (const XmlNode *data = rec->child(QStringLiteral("data"))) {
        for (const auto &[attrName, value] : data->attributes) {
            const QString name = attrName.toLower();
            if (name == u"icon" || name == u"iconname")
                icon = value;
        }
    }

    // The history belongs to documents; a certificate has none, and a reply
    // about one must not add a line to the payment that has the same ID.
    const bool document = id == 0 || dataTab == RefTabDocuments;
    if (const XmlNode *server = rec->child(QStringLiteral("server")); server && document) {
        const QDateTime time = ParseStamp(server->attribute(QStringLiteral("date")));
        try {
            DbSavepoint part;
            ExecSQL(QStringLiteral("insert into [docevents] (  documentID,  status,  iconname,  "
                                   "messagedate) values (") +
                    IntToText(id) + QLatin1Char(',') + QuotedStr(status) + QLatin1Char(',') +
                    QuotedStr(icon) + QLatin1Char(',') +
                    (time.isValid() ? DateTimeToSQL(time) : QStringLiteral("NULL")) +
                    QLatin1Char(')'));
            part.release();
        } catch (const DbError &error) {
            notices.Log(QStringLiteral("История документа не записана: ") + error.message());
        }
    }
    if (id == 0)
        return QStringLiteral("reply unknown reference %1").arg(uid);
    const QString what = dataTab == RefTabDocuments ? QStringLiteral("doc")
                         : table.isEmpty()          ? QStringLiteral("row")
                                                    : table;
    return QStringLiteral("reply %1 %2 %3").arg(what).arg(id).arg(status).trimmed();
}

qint64 WritePaymentDocument(qint64 documentId, qint64 accountId, const TMetaDocument &record)
{
    // A document never moves to another account: one kept elsewhere is left
    // as it is, and the payment becomes a document of this account.
    if (documentId != 0 &&
        ScalarInt(QStringLiteral("select AccountID from documents where ID=") +
                  IntToText(documentId)) != accountId)
        documentId = 0;
    const bool debit = record.OriginatorAccount == record.SourceAccount;
    const bool executed = record.TlServerID != 0;
    RowWriter row(QStringLiteral("Documents"));
    const auto set = [&row](const char16_t *column, const QVariant &value) {
        row.set(QString::fromUtf16(column), value);
    };
    QString status = DocStatus::Executed();
    if (executed && !record.ComplyDate.isEmpty())
        status += QLatin1Char(' ') + record.ComplyDate;
    set(u"ReferenceID", QString::number(record.ServerID));
    set(u"Status", status);
    set(u"Color", debit ? DocStatus::ExecutedDebitColor : DocStatus::ExecutedCreditColor);
    set(u"IconName", executed ? QStringLiteral("OK") : QString());
    set(u"ReadOnly", true);
    set(u"Caption", QStringLiteral("ПЛАТЕЖНЫЙ ДОКУМЕНТ"));
    set(u"AccountID", accountId);
    set(u"Amount", record.Amount);
    set(u"Sign", debit ? -1.0 : 1.0);
    set(u"DocNumber", record.DocNumber);
    set(u"TheDate", record.TheDate.isValid() ? QVariant(record.TheDate) : QVariant());
    set(u"OriginatorINN", record.OriginatorINN);
    set(u"OriginatorKPP", record.OriginatorKPP);
    set(u"OriginatorAccount", record.OriginatorAccount);
    set(u"Originator", record.Originator);
    set(u"OriginatorBankBIC", record.OriginatorBankBIC);
    set(u"OriginatorBankCA", record.OriginatorBankCA);
    set(u"OriginatorBank", record.OriginatorBank);
    set(u"BeneficiaryINN", record.BeneficiaryINN);
    set(u"BeneficiaryKPP", record.BeneficiaryKPP);
    set(u"BeneficiaryAccount", record.BeneficiaryAccount);
    set(u"Beneficiary", record.Beneficiary);
    set(u"BeneficiaryBankBIC", record.BeneficiaryBankBIC);
    set(u"BeneficiaryBankCA", record.BeneficiaryBankCA);
    set(u"BeneficiaryBank", record.BeneficiaryBank);
    set(u"OperType", record.OperType);
    set(u"Queue", record.Queue);
    set(u"Details", record.Details);
    set(u"Stp", record.Stp);
    set(u"F104", record.F104);
    set(u"F105", record.F105);
    set(u"F106", record.F106);
    set(u"F107", record.F107);
    set(u"F108", record.F108);
    set(u"F109", record.F109);
    set(u"F110", record.F110);
    set(u"Uin", record.UIN);
    set(u"ComplyDate", record.ComplyDate);
    set(u"ReceiveDate", record.ReceiveDate);
    // A document of the client keeps its direction: an order stays the
    // client's own, counted in its numbering, whatever the bank's list says.
    if (documentId != 0 && row.update(documentId) == 1)
        return documentId;
    // Any other payment was received from the bank: it never counts in the
    // client's numbering and is never sent.
    set(u"Direction", 1);
    return row.insert();
}

QString ApplyPaymentList(const QString &xml, InboxNotices &notices)
{
    XmlNode root;
    if (!parseXml(xml, root)) {
        notices.Log(QStringLiteral("Список документов не прочитан: неверный XML"));
        return QStringLiteral("payments unreadable");
    }
    const QString account = root.attribute(QStringLiteral("account")).trimmed();
    const qint64 accountId = accountIdByNumber(account);
    if (accountId == 0) {
        // Documents of no account would be seen nowhere, and a payment found
        // through its reference would leave its own account.
        notices.Log(QStringLiteral("Список документов по счету %1: счет не найден").arg(account));
        return QStringLiteral("payments %1 unknown account").arg(account);
    }
    int created = 0, updated = 0, skipped = 0;
    TMetaDocument record;
    for (const XmlNode &entry : root.children) {
        QString reason;
        if (!readPaymentEntry(entry, account, record, reason)) {
            // One unreadable entry must not cost the rest of the list: later
            // entries are often the incoming credits.
            ++skipped;
            notices.Log(QStringLiteral("Список документов по счету %1: запись %2 пропущена (%3)")
                            .arg(account)
                            .arg(created + updated + skipped)
                            .arg(reason));
            continue;
        }
        if (const int removed = CleanBankDocumentTexts(record))
            notices.Log(QStringLiteral("Список документов по счету %1: из текстов записи %2 "
                                       "удалено невидимых или непередаваемых знаков: %3")
                            .arg(account)
                            .arg(created + updated + skipped + 1)
                            .arg(removed));
        // A document the bank already listed carries its number; one the
        // workstation sent is found through its reference. Both within the
        // list's account: a transfer between two own accounts has the same
        // number in both lists.
        qint64 documentId =
            ScalarInt(QStringLiteral("select id from documents where ReferenceID=") +
                      QuotedStr(QString::number(record.ServerID)) +
                      QStringLiteral(" and AccountID=") + IntToText(accountId));
        if (documentId == 0 && !record.Ref.isEmpty())
            documentId = ScalarInt(
                QStringLiteral("select r.dataid from refs r join documents d on d.ID=r.dataid "
                               "where r.ReferenceID=") +
                QuotedStr(record.Ref) + QStringLiteral(" and r.datatab=") +
                IntToText(RefTabDocuments) + QStringLiteral(" and d.AccountID=") +
                IntToText(accountId));
        try {
            DbSavepoint part;
            const qint64 written = WritePaymentDocument(documentId, accountId, record);
            part.release();
            (written == documentId ? updated : created) += 1;
        } catch (const DbError &error) {
            ++skipped;
            notices.Log(QStringLiteral("Список документов по счету %1: документ %2 не записан: %3")
                            .arg(account)
                            .arg(record.ServerID)
                            .arg(error.message()));
        }
    }
    QString result = QStringLiteral("payments %1 new %2 updated").arg(created).arg(updated);
    if (skipped > 0)
        result += QStringLiteral(" %1 skipped").arg(skipped);
    return result;
}

DispatchResult DispatchMessage(const QStringList &lines, InboxNotices &notices)
{
    DispatchResult out;
    const TMetaParser envelope(lines);
    if (!envelope.EnvelopeFound()) {
        out.result = QStringLiteral("skipped");
        return out;
    }
    out.subject = envelope.EnvelopeSubject();
    out.kind = KindOfSubject(out.subject);
    switch (out.kind) {
    case InboxKind::Statement:
        out.result = StoreStatement(envelope, out.errors, notices);
        break;
    case InboxKind::Notice:
        // Shown in a window and written to a terminal: no control characters.
        out.noticeText = WithoutControlCharacters(envelope.EnvelopeText());
        out.result = QStringLiteral("notice");
        break;
    case InboxKind::Reply: {
        const QString block = ExtractReBlock(joinLines(lines));
        out.result = block.isEmpty() ? QStringLiteral("reply without <re>")
                                     : ApplyReply(block, notices);
        break;
    }
    case InboxKind::PaymentList:
        out.result = ApplyPaymentList(XmlLines(joinLines(lines)), notices);
        break;
    case InboxKind::None:
        out.result = QStringLiteral("skipped");
        break;
    }
    return out;
}

InboxReport ProcessInBox(InboxNotices &notices)
{
    InboxReport report;
    // Statements stored from here on are exported for the accounting program.
    const qint64 lastStatement = LastStatementId();
    QList<qint64> ids;
    {
        const auto rows = OpenQuery(
            QStringLiteral("select [id] from [inbox] where [processed]=false order by [id]"));
        for (; !rows->eof(); rows->next())
            ids.append(rows->field(0).asInteger());
    }
    notices.ProgressStart(int(ids.size()));
    Database &database = Database::current();
    std::unique_ptr<DbTransaction> transaction;
    int rowsInTransaction = 0;
    QElapsedTimer clock;
    // What the user must see is shown once its row is committed: a window
    // waiting for the user never holds the database.
    QStringList errors, bankNotices;
    const auto commit = [&] {
        if (transaction)
            transaction->commit();
        transaction.reset();
        rowsInTransaction = 0;
        for (const QString &error : std::as_const(errors))
            notices.ProcessingError(error);
        for (const QString &text : std::as_const(bankNotices))
            notices.BankNotice(kNoticeCaption, text);
        errors.clear();
        bankNotices.clear();
    };
    for (const qint64 id : std::as_const(ids)) {
        if (!transaction) {
            transaction = std::make_unique<DbTransaction>(database);
            clock.start();
        }
        Query row(database, QStringLiteral("select [message],[processed] from [inbox] where "
                                           "[id]=:id"));
        row.bind(QStringLiteral("id"), id);
        row.open();
        // Another workstation of a shared installation may have done it.
        if (row.eof() || row.field(1).asBoolean()) {
            notices.ProgressStep();
            continue;
        }
        const QStringList lines = TMetaParser::splitLines(row.field(0).asString());
        ProcessedMessage done;
        done.inboxId = id;
        DispatchResult result;
        if (lines.isEmpty()) {
            done.result = QStringLiteral("empty");
            ExecSQL(QStringLiteral("update inbox set processed=true where id=") + IntToText(id));
        } else {
            result = DispatchMessage(lines, notices);
            done.subject = result.subject;
            done.result = result.result;
            ExecSQL(QStringLiteral("update inbox set subject=") + QuotedStr(result.subject) +
                    QStringLiteral(",processed=true where id=") + IntToText(id));
        }
        if (result.kind == InboxKind::Statement)
            ++report.statements;
        report.messages.append(done);
        errors += result.errors;
        if (!result.noticeText.isEmpty())
            bankNotices.append(result.noticeText);
        if (++rowsInTransaction >= kRowsPerCommit || clock.elapsed() >= kMsPerCommit)
            commit();
        notices.ProgressStep();
    }
    commit();
    notices.ProgressReset();
    const StatementAutoExport exported = AutoExportStatements(lastStatement);
    for (const QString &path : exported.written)
        notices.Log(QStringLiteral("Выписка выгружена для 1С: ") + path);
    for (const QString &error : exported.errors)
        notices.ProcessingError(error);
    report.exportedFiles = exported.written;
    return report;
}
