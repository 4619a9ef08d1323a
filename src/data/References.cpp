/*
 * Manages reference ids in the refs table, writes status, colour and icon to the rows that
 * references or table codes name, records document history in DocEvents, queues OutBox messages
 * and stores imported payments as Documents rows. Most statements are built as SQL text, with
 * strings through QuotedStr and numbers through IntToText. OutBox and imported document rows
 * instead go through TableRecord with bound values. SetDocumentStatus, AddOutBoxMessage and
 * ImportedPaymentWriter::store each wrap their writes in a DbTransaction and commit only after the
 * last statement. A history or status write run through execIgnoringErrors can fail without
 * stopping that commit.
 */
#include "data/References.h"

#include "data/Database.h"
#include "data/LoginState.h"
#include "data/MetaDoc.h"
#include "data/MetaDocColumns.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"

namespace {

// Length of the random part of a reference. With client number 7 the prefix is "0007.", so an id
// is 5 + 30 = 35 characters.
constexpr int ReferenceRandomLength = 30;

// Status and icon texts go inside double-quoted literals in SetDocumentStatus, so a quote left in
// them would end the literal early.
QString withoutDoubleQuotes(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('"'));
    return out;
}

QString currentUserName()
{
    return CurrentLogin().CurrentUser;
}

// Runs a statement whose failure must not stop the caller (status and
// history writes of the exchange: the message itself has already gone).
void execIgnoringErrors(const QString &sql)
{
    try {
        ExecSQL(sql);
    } catch (const DbError &) {
        // Deliberately ignored: a status or history write never stops the exchange.
    }
}

// Turns an unset id into SQL NULL when bound, so 0 is never written as a real key.
QVariant nullForZero(qint64 id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

} // namespace

// Callers treat the empty result as "no table" and write nothing, which is how SetRowStatus skips
// an unknown code.
QString TableForDataTab(int dataTab)
{
    switch (dataTab) {
    case RefTabDocuments:
        return QStringLiteral("documents");
    case RefTabV138Svo:
        return QStringLiteral("v138_svo");
    case RefTabV138Spd:
        return QStringLiteral("v138_spd");
    default:
        return QString();
    }
}

// Draws ids until one is absent from refs, with no limit on attempts. The id is only checked here,
// and storing it is left to the caller.
QString NewReference()
{
    const int clientNumber = GetSettingInt(QStringLiteral("client.number"), 0);
    // "%.4d" pads the number to four digits, so client number 12 gives "0012.". A missing setting
    // falls back to 0 and gives "0000.".
    const QString prefix = QString::asprintf("%.4d", clientNumber) + QLatin1Char('.');
    for (;;) {
        const QString id = prefix + RandomBase32(ReferenceRandomLength);
        if (ScalarInt(QStringLiteral("select count(*) from refs where referenceID=") +
                      QuotedStr(id)) == 0)
            return id;
    }
}

// The first row's referenceID for the pair (datatab, dataid), with surrounding blanks removed.
QString FindReference(qint64 rowId, int dataTab)
{
    return ScalarText(QStringLiteral("select [referenceID] from [refs] where datatab=") +
                      IntToText(dataTab) + QStringLiteral(" and dataid=") + IntToText(rowId))
        .trimmed();
}

// Returns an existing reference unchanged. Otherwise a new one is stored with p = 0, which is
// RefStateCreated.
QString DocumentReference(qint64 rowId, int dataTab)
{
    QString id = FindReference(rowId, dataTab);
    if (!id.isEmpty())
        return id;
    id = NewReference();
    ExecSQL(QStringLiteral("insert into [refs] (referenceID,datatab,dataid,p) values (") +
            QuotedStr(id) + QLatin1Char(',') + IntToText(dataTab) + QLatin1Char(',') +
            IntToText(rowId) + QLatin1Char(',') + QStringLiteral("0") + QLatin1Char(')'));
    return id;
}

// Looks only at refs, so the result does not say which table the id belongs to.
qint64 ReferenceDataID(const QString &referenceId)
{
    return ScalarInt(QStringLiteral("select dataid from [refs] where [referenceID]=") +
                     QuotedStr(referenceId));
}

void SetReferenceState(const QString &referenceId, int state)
{
    ExecSQL(QStringLiteral("update [refs] set [p]=") + IntToText(state) +
            QStringLiteral(" where referenceID=") + QuotedStr(referenceId));
}

// An unknown reference, or any error while reading it, returns without writing. SetRowStatus then
// also drops a datatab code it does not know.
void SetStatusByReference(const QString &referenceId, const QString &status, int color,
                          const QString &iconName)
{
    int dataTab = 0;
    qint64 dataId = 0;
    try {
        const auto query = OpenQuery(QStringLiteral("select * from [refs] where [referenceID]=") +
                                     QuotedStr(referenceId));
        if (query->eof())
            return;
        dataTab = int(query->field(QStringLiteral("datatab")).asInteger());
        dataId = query->field(QStringLiteral("dataid")).asInteger();
    } catch (const DbError &) {
        // Deliberately ignored, as every status write through a reference.
        return;
    }
    SetRowStatus(dataId, dataTab, status, iconName, color);
}

// Status and colour are written in one update. The icon has a second update, run only when the
// cleaned icon is non-empty, so an empty icon keeps the one already stored. Errors from either
// update are swallowed.
void SetRowStatus(qint64 rowId, int dataTab, const QString &status, const QString &iconName,
                  int color)
{
    const QString table = TableForDataTab(dataTab);
    if (table.isEmpty())
        return;
    const QString cleanStatus = withoutDoubleQuotes(status);
    const QString cleanIcon = withoutDoubleQuotes(iconName);
    execIgnoringErrors(QStringLiteral("update ") + table + QStringLiteral(" set ") +
                       QStringLiteral("  [status]=") + QuotedStr(cleanStatus) + QLatin1Char(',') +
                       QStringLiteral("  [color]=") + IntToText(color) + QLatin1Char(' ') +
                       QStringLiteral("where [id]=") + IntToText(rowId));
    if (!cleanIcon.isEmpty())
        execIgnoringErrors(QStringLiteral("update ") + table + QStringLiteral(" set ") +
                           QStringLiteral("  [iconname]=") + QuotedStr(cleanIcon) +
                           QLatin1Char(' ') + QStringLiteral("where [id]=") + IntToText(rowId));
}

// Unlike SetRowStatus, the icon here is always written, even when empty. The Readonly flag is only
// ever set to True, never cleared.
void SetDocumentStatus(qint64 documentId, const QString &status, int color, bool readOnly,
                       const QString &iconName)
{
    const QString cleanStatus = withoutDoubleQuotes(status);
    const QString cleanIcon = withoutDoubleQuotes(iconName);
    DbTransaction transaction;
    // This update throws DbError, and then commit() below is not reached.
    ExecSQL(QStringLiteral("UPDATE [Documents] SET   [Status]=\"") + cleanStatus +
            QStringLiteral("\",") + QStringLiteral("  [Color]=") + IntToText(color) +
            QLatin1Char(',') + QStringLiteral("  [IconName]=\"") + cleanIcon +
            QStringLiteral("\"") + QStringLiteral("  ") +
            (readOnly ? QStringLiteral(",[Readonly]=True") : QString()) + QLatin1Char(' ') +
            QStringLiteral("WHERE [ID]=") + IntToText(documentId));
    // The history row may fail without stopping the commit of the status update.
    execIgnoringErrors(QStringLiteral("INSERT INTO [DocEvents] (  DocumentID,Status,IconName,  "
                                      "MessageID,MessageDate,  AUser) VALUES (") +
                       IntToText(documentId) + QLatin1Char(',') + QuotedStr(cleanStatus) +
                       QLatin1Char(',') + QuotedStr(cleanIcon) + QLatin1Char(',') +
                       QStringLiteral("NULL") + QLatin1Char(',') + QStringLiteral("NULL") +
                       QLatin1Char(',') + QuotedStr(currentUserName()) + QLatin1Char(')'));
    transaction.commit();
}

qint64 AddOutBoxMessage(qint64 accountId, qint64 documentId, const QString &referenceId,
                        const QString &message, const QString &messageType, int bpay,
                        const QString &title)
{
    // The old row of a re-queued reference and the new one change together,
    // so a failed insert never loses the queued message.
    DbTransaction transaction;
    if (!referenceId.isEmpty())
        ExecSQL(QStringLiteral("DELETE FROM [outBox] WHERE [referenceID]=") +
                QuotedStr(referenceId));
    TableRecord row(QStringLiteral("OutBox"));
    row.setValue(QStringLiteral("AccountID"), nullForZero(accountId));
    row.setValue(QStringLiteral("DocumentID"), nullForZero(documentId));
    // A message given no reference gets a fresh one from NewReference.
    row.setValue(QStringLiteral("ReferenceID"),
                 referenceId.isEmpty() ? NewReference() : referenceId);
    row.setValue(QStringLiteral("Title"), title);
    row.setValue(QStringLiteral("Bpay"), bpay);
    row.setValue(QStringLiteral("MsgType"), messageType);
    row.setValue(QStringLiteral("Message"), message);
    const qint64 id = row.insert();
    transaction.commit();
    return id;
}

// One TableRecord serves every record stored through this writer, so the Documents columns are
// looked up once.
ImportedPaymentWriter::ImportedPaymentWriter(HistoryRow history)
    : m_row(std::make_unique<TableRecord>(QStringLiteral("Documents"))), m_history(history)
{
}

ImportedPaymentWriter::~ImportedPaymentWriter() = default;

// An account id of 0 returns before any transaction or write.
qint64 ImportedPaymentWriter::store(qint64 accountId, const TMetaDocument &record)
{
    if (accountId == 0)
        return 0;
    DbTransaction transaction;
    // Every column is set again for each record, so the one row object
    // serves the whole file.
    TableRecord &row = *m_row;
    SetPaymentColumns(row, accountId, record, PaymentSource::ClientFile);
    const qint64 id = row.insert();
    const QString history =
        QStringLiteral("INSERT INTO [DocEvents] (  DocumentID,  Status,  IconName,  MessageID,  "
                       "MessageDate,  AUser) VALUES (") +
        IntToText(id) + QLatin1Char(',') + QuotedStr(record.Status) + QLatin1Char(',') +
        QStringLiteral("NULL,") + QStringLiteral("NULL,") + QStringLiteral("NULL,") +
        QuotedStr(currentUserName()) + QLatin1Char(')');
    // With Required, a failed history insert throws past commit(), so the document row goes back
    // with it. With Ignored, the failure is swallowed and the document row stays.
    if (m_history == HistoryRow::Required)
        ExecSQL(history);
    else
        execIgnoringErrors(history);
    transaction.commit();
    return id;
}

// A temporary writer with history failures ignored: the one-record form of an import.
qint64 StoreImportedPayment(qint64 accountId, const TMetaDocument &record)
{
    return ImportedPaymentWriter().store(accountId, record);
}

QString AwaitingAnswerText()
{
    return QStringLiteral("ответ банка на отправку документа не получен; повторите обмен");
}

// An id of 0 or below is false without a query. Otherwise the document awaits an answer when an
// OutBox row for it has WrittenAt set.
bool DocumentAwaitsAnswer(qint64 documentId)
{
    return documentId > 0 &&
           ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [OutBox] WHERE [DocumentID]=") +
                     IntToText(documentId) + QStringLiteral(" AND [WrittenAt] IS NOT NULL")) > 0;
}

// The error carries the refusal text and, as its second argument, "документ" followed by the id.
void CheckDocumentAnswered(qint64 documentId)
{
    if (DocumentAwaitsAnswer(documentId))
        throw AwaitingAnswerError(AwaitingAnswerText(),
                                  QStringLiteral("документ ") + IntToText(documentId));
}
