#include "data/DbSavepoint.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "exchange/BankValues.h"
#include "exchange/InboxProcessing.h"

// A reply of the bank about a sent document or certificate: its status and
// the bank's marks on the row its reference names.

namespace {

// The columns a reply about a sent document or certificate may set: its
// status with the colour and icon the list shows, and the bank's own dates
// and marks. Everything else of the row (number, account, amount, sign,
// parties) is the client's and is never taken from a reply.
const QStringList &replyColumns()
{
    static const QStringList columns{QStringLiteral("status"),     QStringLiteral("iconname"),
                                     QStringLiteral("color"),      QStringLiteral("receivedate"),
                                     QStringLiteral("complydate"), QStringLiteral("ev"),
                                     QStringLiteral("evdate")};
    return columns;
}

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
        if (!ParseBankInteger(trimmed, &number) || number < 0 || number > 0xFFFFFF)
            return false;
        value = number;
        return true;
    }
    case FieldKind::Double:
    case FieldKind::Money: {
        double number = 0;
        if (!ParseBankNumber(trimmed, &number) || !IsRealBankAmount(number))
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

// The table code and the row of a reference; id 0 for one the workstation
// does not know.
struct ReplyTarget
{
    int dataTab = 0;
    qint64 id = 0;
};

ReplyTarget replyTarget(const QString &uid)
{
    ReplyTarget target;
    const auto ref = OpenQuery(QStringLiteral("select [datatab],[dataid] from [refs] where "
                                              "[referenceID]=") +
                               QuotedStr(uid));
    if (!ref->eof()) {
        target.dataTab = int(ref->field(0).asInteger());
        target.id = ref->field(1).asInteger();
    }
    return target;
}

// Sets on row each attribute of the reply's data that names a column the
// reply may set, converted to the column's kind; anything else is logged
// and left out. Returns the icon it sets, empty when none.
QString setReplyData(TableRecord &row, const XmlNode &data, InboxNotices &notices)
{
    QString icon;
    for (const auto &[attrName, value] : data.attributes) {
        QString name = attrName.toLower();
        if (name == u"icon")
            name = QStringLiteral("iconname");
        if (!row.hasColumn(name) || !replyColumns().contains(name)) {
            notices.Log(QStringLiteral("Ответ банка: поле \"%1\" пропущено").arg(attrName));
            continue;
        }
        QVariant converted;
        if (!replyValue(row.columnKind(name), value, converted)) {
            notices.Log(QStringLiteral("Ответ банка: значение \"%1\" поля \"%2\" не "
                                       "прочитано")
                            .arg(WithoutControlCharacters(value), attrName));
            continue;
        }
        if (name == u"iconname")
            icon = converted.toString();
        row.setValue(name, converted);
    }
    return icon;
}

// Writes the reply to the row id of the table: its marks and its status.
// When the marks cannot be written, the status still is. Returns the icon
// the reply set.
QString writeReply(const QString &table, qint64 id, const XmlNode &rec, const QString &status,
                   InboxNotices &notices)
{
    // Only columns the table has are written, with bound values: the bank's
    // words never become SQL.
    TableRecord row(table);
    QString icon;
    if (const XmlNode *data = rec.child(QStringLiteral("data")))
        icon = setReplyData(row, *data, notices);
    if (!status.isEmpty())
        row.setValue(QStringLiteral("Status"), status);
    try {
        DbSavepoint part;
        row.update(QStringLiteral("ID"), id);
        part.release();
    } catch (const DbError &error) {
        notices.Log(QStringLiteral("Ответ банка не применен: ") + error.message());
        if (!status.isEmpty()) {
            TableRecord statusOnly(table);
            statusOnly.setValue(QStringLiteral("Status"), status);
            DbSavepoint part;
            statusOnly.update(QStringLiteral("ID"), id);
            part.release();
        }
    }
    return icon;
}

// The icon a reply names, for the history of a row it does not change.
QString namedIcon(const XmlNode &rec)
{
    QString icon;
    if (const XmlNode *data = rec.child(QStringLiteral("data"))) {
        for (const auto &[attrName, value] : data->attributes) {
            const QString name = attrName.toLower();
            if (name == u"icon" || name == u"iconname")
                icon = value;
        }
    }
    return icon;
}

void writeHistory(qint64 id, const XmlNode &server, const QString &status, const QString &icon,
                  InboxNotices &notices)
{
    const QDateTime time = ParseStamp(server.attribute(QStringLiteral("date")));
    try {
        DbSavepoint part;
        ExecSQL(QStringLiteral("insert into [docevents] (  documentID,  status,  iconname,  "
                               "messagedate) values (") +
                IntToText(id) + QLatin1Char(',') + QuotedStr(status) + QLatin1Char(',') +
                QuotedStr(icon) + QLatin1Char(',') +
                (time.isValid() ? DateTimeToSQL(time) : QStringLiteral("NULL")) + QLatin1Char(')'));
        part.release();
    } catch (const DbError &error) {
        notices.Log(QStringLiteral("История документа не записана: ") + error.message());
    }
}

} // namespace

QString ApplyReply(const QString &xml, InboxNotices &notices)
{
    XmlNode root;
    if (!ParseBankXml(xml, root)) {
        notices.Log(QStringLiteral("Ответ банка не прочитан: неверный XML"));
        return QStringLiteral("reply unreadable");
    }
    const XmlNode *rec = root.child(QStringLiteral("rec"));
    if (!rec)
        return QStringLiteral("reply without rec");

    const QString uid = rec->attribute(QStringLiteral("uid"));
    const ReplyTarget target = replyTarget(uid);
    // The reply changes the row of the table its reference names.
    const QString table = target.id != 0 ? TableForDataTab(target.dataTab) : QString();
    const QString status = WithoutControlCharacters(rec->attribute(QStringLiteral("re")));
    const QString icon =
        table.isEmpty() ? namedIcon(*rec) : writeReply(table, target.id, *rec, status, notices);

    // The history belongs to documents; a certificate has none, and a reply
    // about one must not add a line to the payment that has the same ID.
    const bool document = target.id == 0 || target.dataTab == RefTabDocuments;
    if (const XmlNode *server = rec->child(QStringLiteral("server")); server && document)
        writeHistory(target.id, *server, status, icon, notices);
    if (target.id == 0)
        return QStringLiteral("reply unknown reference %1").arg(uid);
    const QString what = target.dataTab == RefTabDocuments ? QStringLiteral("doc")
                         : table.isEmpty()                 ? QStringLiteral("row")
                                                           : table;
    return QStringLiteral("reply %1 %2 %3").arg(what).arg(target.id).arg(status).trimmed();
}
