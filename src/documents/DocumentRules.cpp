#include "documents/DocumentRules.h"

#include "data/Database.h"
#include "data/EntryText.h"
#include "data/LoginState.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "modules/ColumnCaptions.h"

namespace {

constexpr int kWrapAt = 1000;
constexpr int kWrapBelow = 900;

QString yearRange(const QDate &date)
{
    return DateToSQL(QDate(date.year(), 1, 1)) + QStringLiteral(" AND ") +
           DateToSQL(QDate(date.year(), 12, 31));
}

void clearBankMarks(DataRecord &record)
{
    for (const char16_t *column : {u"ev", u"evdate", u"complydate", u"receivedate"})
        record.clear(QString::fromUtf16(column));
}

} // namespace

int NextDocNumber(qint64 accountId, int docClass, const QDate &date)
{
    const QString classList =
        docClass == DocClassPayment ? QStringLiteral("101,0") : IntToText(docClass);
    int number =
        int(ScalarInt(QStringLiteral("SELECT MAX([DocNumber]) FROM [Documents] WHERE "
                                     "[AccountID]=") +
                      IntToText(accountId) + QStringLiteral("  AND [DocClass] in (") + classList +
                      QStringLiteral(")") + QStringLiteral("  AND [Direction]=0 ") +
                      QStringLiteral("  AND [TheDate] BETWEEN ") + yearRange(date))) +
        1;
    if (number >= kWrapAt) {
        number = 0;
        const auto recent = OpenQuery(
            QStringLiteral("SELECT TOP 8 [DocNumber] FROM [Documents] WHERE [AccountID]=") +
            IntToText(accountId) + QStringLiteral("  AND [DocClass]=") + IntToText(docClass) +
            QStringLiteral("  AND [Direction]=0 ") + QStringLiteral("  AND [TheDate] BETWEEN ") +
            yearRange(date) + QStringLiteral(" ") + QStringLiteral("ORDER BY [ID] DESC "));
        for (recent->first(); !recent->eof(); recent->next()) {
            const int used = int(recent->field(0).asInteger());
            if (used <= kWrapBelow && used > number)
                number = used;
        }
        ++number;
    }
    return number;
}

int PaymentDocNumber(int baseNumber)
{
    const int number = baseNumber % kWrapAt;
    return number == 0 ? 1 : number;
}

int NewDocumentNumber(qint64 accountId, int docClass, const QDate &date)
{
    const int base = NextDocNumber(accountId, docClass, date);
    return docClass == DocClassPayment ? PaymentDocNumber(base) : base;
}

void ResolveDocumentContext(DocumentContext &context)
{
    if (context.accountId == 0)
        context.accountId = FirstRoubleAccountID();
    if (!context.date.isValid())
        context.date = QDate::currentDate();
}

void FillNewDocument(DataRecord &record, const DocumentContext &context, int docNumber)
{
    record.setValue(QStringLiteral("uid"), NewReference());
    record.setValue(QStringLiteral("TheDate"), context.date);
    record.setValue(QStringLiteral("AccountID"), context.accountId);
    record.setValue(QStringLiteral("DocClass"), context.docClass);
    record.setValue(QStringLiteral("DocNumber"), docNumber);
    record.setValue(QStringLiteral("Originator"), PoolValue(QStringLiteral("client.name")));
    record.setValue(QStringLiteral("OriginatorAccount"), AccountDesignation(context.accountId));
    record.setValue(QStringLiteral("OriginatorBank"), PoolValue(QStringLiteral("bank.name")));
    // An outgoing document takes money from the account until its class says
    // otherwise (a purchase brings currency in): the running balance sums
    // Amount*Sign and must count it from the moment it is typed.
    record.setValue(QStringLiteral("Sign"), kOutgoingSign);
    record.setValue(QStringLiteral("Direction"), 0);
    record.setValue(QStringLiteral("Status"), QStringLiteral("Новый"));
    clearBankMarks(record);
}

void CopyRecordColumns(DataRecord &record, qint64 sourceId)
{
    const auto source =
        OpenQuery(Replaced(record.querySql(), QStringLiteral(":ID"), IntToText(sourceId)));
    if (source->eof())
        return;
    for (int i = 0; i < source->fieldCount(); ++i) {
        const QString column = source->fieldDef(i).name;
        if (column.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0 &&
            record.hasColumn(column))
            record.setValue(column, source->value(i));
    }
}

void ApplyDocumentCopyRules(DataRecord &record, const DocumentContext &context, int docNumber)
{
    record.setValue(QStringLiteral("uid"), NewReference());
    record.setValue(QStringLiteral("Status"), QStringLiteral("Новый"));
    record.clear(QStringLiteral("IconName"));
    record.clear(QStringLiteral("Color"));
    record.clear(QStringLiteral("Caption"));
    record.setValue(QStringLiteral("TheDate"), context.date);
    record.setValue(QStringLiteral("DocNumber"), docNumber);
    clearBankMarks(record);
}

bool WithdrawFromSendQueue(DataRecord &record)
{
    const qint64 id = record.id();
    if (record.state() != DataRecord::State::Edit || id <= 0)
        return false;
    // One transaction: a sender about to write the row either marked it
    // first (refused here) or finds it gone (and does not write it).
    DbTransaction transaction;
    CheckDocumentAnswered(id);
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Outbox] WHERE [DocumentID]=") +
                  IntToText(id)) <= 0)
        return false;
    ExecSQL(QStringLiteral("DELETE FROM [Outbox]  WHERE [DocumentID]=") + IntToText(id));
    transaction.commit();
    record.setValue(QStringLiteral("Status"), QStringLiteral("Новый"));
    record.setValue(QStringLiteral("Color"), 0);
    record.clear(QStringLiteral("IconName"));
    return true;
}

int TakeFreeDocNumber(DataRecord &record)
{
    const int docClass = record.value(QStringLiteral("DocClass")).toInt();
    const int number = record.value(QStringLiteral("DocNumber")).toInt();
    if (record.state() != DataRecord::State::Insert || docClass < DocClassPayment ||
        record.value(QStringLiteral("Direction")).toInt() != 0 || number <= 0)
        return 0;
    const QVariant dateValue = record.value(QStringLiteral("TheDate"));
    const QDate date = dateValue.typeId() == QMetaType::QString
                           ? parseStoredDateTime(dateValue.toString()).date()
                           : dateValue.toDateTime().date();
    if (!date.isValid())
        return 0;
    const qint64 account = record.value(QStringLiteral("AccountID")).toLongLong();
    const QString classList =
        docClass == DocClassPayment ? QStringLiteral("101,0") : IntToText(docClass);
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [AccountID]=") +
                  IntToText(account) + QStringLiteral(" AND [DocClass] in (") + classList +
                  QStringLiteral(") AND [Direction]=0 AND [TheDate] BETWEEN ") + yearRange(date) +
                  QStringLiteral(" AND [DocNumber]=") + IntToText(number)) == 0)
        return 0;
    record.setValue(QStringLiteral("DocNumber"), NewDocumentNumber(account, docClass, date));
    return number;
}

QString DocNumberTakenText(int taken, int given)
{
    return QStringLiteral("Номер %1 уже занят, документу присвоен номер %2").arg(taken).arg(given);
}

void NormalizeDocumentTexts(DataRecord &record)
{
    const QString table = record.tableName();
    if (table.compare(QStringLiteral("Documents"), Qt::CaseInsensitive) != 0 &&
        table.compare(QStringLiteral("DocTemplates"), Qt::CaseInsensitive) != 0)
        return;
    QList<QPair<QString, QString>> changed;
    for (const QString &column : record.columns()) {
        const QVariant value = record.value(column);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString text = value.toString();
        const QString normal = NormalizedEntryText(
            text, column, DefaultColumnCaption(QStringLiteral("v_Documents"), column));
        if (normal != text)
            changed.append({column, normal});
    }
    // Only an unchanged text leaves a column untouched: a record that is
    // browsed is not put into edit state for nothing.
    for (const auto &[column, text] : std::as_const(changed))
        record.setValue(column, text);
}

QString DocumentSentText()
{
    return QStringLiteral("Документ отправлен в банк, пока был открыт для правки: банк исполнит "
                          "его в том виде, в каком он был отправлен. Изменения не сохранены.");
}

namespace {

// Read inside the writing transaction: the session marks what it sent in a
// transaction of its own, so one of the two comes first.
void checkDocumentNotSent(qint64 documentId)
{
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [ID]=") +
                  IntToText(documentId) + QStringLiteral(" AND [ReadOnly]=True")) > 0)
        throw DocumentSentError(DocumentSentText(),
                                QStringLiteral("документ ") + IntToText(documentId));
}

} // namespace

qint64 PostDocument(DataRecord &record, int *takenNumber)
{
    NormalizeDocumentTexts(record);
    const bool inserted = record.state() == DataRecord::State::Insert;
    // A history row that fails rolls the document back: a new one stays new.
    DataRecordRestore restore(record);
    // The number is checked and the row written under the one writer's lock:
    // two workstations saving at once get distinct numbers.
    DbTransaction transaction;
    // Checked inside the writing transaction: a sender marks a message as
    // written in a transaction of its own, so one of the two comes first.
    if (!inserted) {
        CheckDocumentAnswered(record.id());
        checkDocumentNotSent(record.id());
    }
    const int taken = TakeFreeDocNumber(record);
    if (takenNumber)
        *takenNumber = taken;
    const qint64 id = record.post();
    if (inserted) {
        // The user's name is quoted by the helper: a name with a quote in it
        // must not break the statement after the document is already stored.
        ExecSQL(QStringLiteral("INSERT INTO [DocEvents] (DocumentID,Status,AUser) VALUES (") +
                IntToText(id) + QStringLiteral(",") + QStringLiteral("\"Введен\",") +
                QuotedStr(CurrentLogin().CurrentUser) + QStringLiteral(")"));
    }
    transaction.commit();
    restore.commit();
    return id;
}
