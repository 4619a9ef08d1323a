/*
 * Queues outgoing documents for sending to the bank, takes them back out of the queue and prepares
 * stop-payment requests, each command inside one DbTransaction that is committed only after its
 * last write. readDocument loads a document's columns into DocumentFacts; paymentTitle and
 * amountLine turn those into the out-box title and the texts shown around a stop-payment. The
 * commands share the OutBox table and the document's icon. SendDocument refuses a document whose
 * trimmed icon is not blank, so TakeDocumentBack sets a single blank icon to let it be sent again.
 * Sending and stop-payment both delete every earlier OutBox row of the document before adding
 * their own.
 */
#include "documents/DocumentQueue.h"

#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/MessageBuilders.h"
#include "exchange/TemplateError.h"

#include <QDate>
#include <memory>

namespace {

// The icons the commands set; a single blank means "no icon": the document
// can be sent again.
const char16_t *const kQueuedIcon = u"OUTBOX";
const char16_t *const kStopQueuedIcon = u"KALEIDOSCOPE";
// SendDocument trims the icon it reads, so this blank counts as no icon at all.
const char16_t *const kClearedIcon = u" ";

// The columns of a document the commands read.
struct DocumentFacts
{
    qint64 id = 0;
    qint64 accountId = 0;
    int docClass = 0;
    // Any nonzero Direction counts as received; ClearDocumentReadOnly likewise treats only
    // Direction 0 as outgoing.
    bool received = false;
    QString number;
    QString dateText; // dd.mm.yyyy, as the list shows it
    QString beneficiary;
    double amount = 0;
};

// False when there is no such document.
bool readDocument(qint64 documentId, DocumentFacts &facts)
{
    const auto row =
        OpenQuery(QStringLiteral("select * from documents where id=") + IntToText(documentId));
    if (row->isEmpty())
        return false;
    facts.id = documentId;
    facts.accountId = row->field(QStringLiteral("AccountID")).asInteger();
    facts.docClass = int(row->field(QStringLiteral("DocClass")).asInteger());
    facts.received = row->field(QStringLiteral("Direction")).asInteger() != 0;
    facts.number = row->field(QStringLiteral("DocNumber")).asString();
    // A null or invalid date leaves dateText empty, so the titles then show nothing between " от "
    // and the next part.
    const QDateTime date = row->field(QStringLiteral("TheDate")).asDateTime();
    facts.dateText =
        date.isValid() ? date.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    facts.beneficiary = row->field(QStringLiteral("Beneficiary")).asString();
    facts.amount = row->field(QStringLiteral("Amount")).asFloat();
    return true;
}

// "Платеж No.7 от 05.03.2024 40702810900000000001 -> ООО Лютик"
QString paymentTitle(const DocumentFacts &facts, const QString &accountNumber)
{
    return QStringLiteral("Платеж No.") + facts.number + QStringLiteral(" от ") + facts.dateText +
           QLatin1Char(' ') + accountNumber + QStringLiteral(" -> ") + facts.beneficiary;
}

QString amountLine(const DocumentFacts &facts)
{
    return QStringLiteral("на сумму ") + CurrencyText(facts.amount);
}

// Deletes the first OutBox row of the document matching the type condition;
// false when there is none.
bool removeQueuedRow(qint64 documentId, const QString &typeCondition)
{
    // typeCondition is raw SQL appended after AND; only the first matching row is deleted, so a
    // second row of the same type would stay queued.
    const auto row = OpenQuery(QStringLiteral("SELECT [ID] FROM [Outbox] WHERE [DocumentID]=") +
                               IntToText(documentId) + QStringLiteral(" AND ") + typeCondition);
    if (row->isEmpty())
        return false;
    ExecSQL(QStringLiteral("DELETE FROM [Outbox] WHERE [ID]=") +
            IntToText(row->field(0).asInteger()));
    return true;
}

} // namespace

SendResult SendDocument(qint64 documentId)
{
    SendResult result;
    // Opened before any check, so the reads and writes share one transaction; each early return
    // below leaves it uncommitted and nothing is written.
    DbTransaction transaction;
    DocumentFacts facts;
    if (!readDocument(documentId, facts)) {
        result.reason = QStringLiteral("нет такого документа");
        return result;
    }
    // A received document is the bank's, never ours to send.
    if (facts.received) {
        result.reason = QStringLiteral("входящий документ");
        return result;
    }
    if (DocumentAwaitsAnswer(documentId)) {
        result.reason = AwaitingAnswerText();
        return result;
    }
    // The icon is read on its own and trimmed: a blank or null icon is empty, while any other text
    // means the document is already queued, sent or processed.
    const QString icon = ScalarText(QStringLiteral("SELECT ICONNAME FROM DOCUMENTS WHERE ID=") +
                                    IntToText(documentId))
                             .trimmed();
    if (!icon.isEmpty()) {
        result.reason =
            QStringLiteral("документ уже отправляется или обработан (") + icon + QLatin1Char(')');
        return result;
    }
    const QString accountNumber = AccountDesignation(facts.accountId);
    // The account designation decides both the template sid and the message type, so rouble and
    // currency accounts of the same class get different messages.
    const bool rouble = IsRoubleDesignation(accountNumber);
    const QString sid = TemplateSidForDocClass(facts.docClass, rouble);
    QString message;
    bool built = false;
    try {
        // An empty sid short-circuits the build, so a class without a template and a failed build
        // both end with the "no template" reason below.
        built = !sid.isEmpty() && BuildDocumentMessage(documentId, sid, message);
    } catch (const TemplateError &e) {
        result.reason = QStringLiteral("сообщение не составлено: ") + e.message();
        return result;
    }
    if (!built) {
        result.reason = QStringLiteral("нет шаблона сообщения для документа класса ") +
                        QString::number(facts.docClass);
        return result;
    }
    const QString reference = DocumentReference(documentId, RefTabDocuments);
    // Every earlier OutBox row of the document goes first, so the document has exactly the one row
    // added next.
    ExecSQL(QStringLiteral("DELETE FROM [OutBox] WHERE [DocumentID]=") + IntToText(documentId));
    result.outBoxId = AddOutBoxMessage(facts.accountId, documentId, reference, message,
                                       MessageTypeForDocClass(facts.docClass, rouble), 1,
                                       paymentTitle(facts, accountNumber));
    SetDocumentStatus(documentId, DocStatus::Queued(), DocStatus::QueuedColor, false,
                      QString::fromUtf16(kQueuedIcon));
    transaction.commit();
    result.queued = true;
    return result;
}

TakeBackResult TakeDocumentBack(qint64 documentId)
{
    DbTransaction transaction;
    // Checked before anything is removed, so a document awaiting the bank's answer throws with the
    // queue untouched.
    CheckDocumentAnswered(documentId);
    TakeBackResult result = TakeBackResult::None;
    // The payment is tried first; the stop-payment request is removed only when no payment row was
    // found, so one call removes at most one row.
    if (removeQueuedRow(
            documentId,
            QStringLiteral("  ([MsgType]=\"PAYMENT.RUR\" OR [MsgType]=\"PAYMENT.MT100\")"))) {
        SetDocumentStatus(documentId, DocStatus::QueueCancelled(), 0, false,
                          QString::fromUtf16(kClearedIcon));
        result = TakeBackResult::PaymentRemoved;
    } else if (removeQueuedRow(documentId, QStringLiteral("[MsgType]=\"STOPPAYMENT\""))) {
        SetDocumentStatus(documentId, DocStatus::StopCancelled(), 0, false,
                          QString::fromUtf16(kClearedIcon));
        result = TakeBackResult::StopPaymentRemoved;
    }
    // Committed even for None, when nothing was written.
    transaction.commit();
    return result;
}

qint64 QueueStopPayment(qint64 documentId)
{
    DbTransaction transaction;
    DocumentFacts facts;
    // A missing or received document returns 0 before the answer check, so it never throws
    // AwaitingAnswerError.
    if (!readDocument(documentId, facts) || facts.received)
        return 0;
    CheckDocumentAnswered(documentId);
    QString request;
    if (!BuildStopPaymentMessage(documentId, request) || request.isEmpty())
        return 0;
    ExecSQL(QStringLiteral("DELETE FROM [OutBox] WHERE [DocumentID]=") + IntToText(documentId));
    const qint64 outBoxId = AddOutBoxMessage(
        facts.accountId, documentId, QString(), request, QStringLiteral("STOPPAYMENT"), 1,
        QStringLiteral("ОТЗЫВ: ") + paymentTitle(facts, AccountDesignation(facts.accountId)));
    SetDocumentStatus(documentId, DocStatus::StopQueued(), DocStatus::StopQueuedColor, false,
                      QString::fromUtf16(kStopQueuedIcon));
    transaction.commit();
    return outBoxId;
}

bool ClearDocumentReadOnly(qint64 documentId)
{
    // The Direction=0 condition leaves received documents untouched: for one of them no row
    // changes and the result is false.
    return ExecSQL(QStringLiteral("UPDATE [Documents] SET [ReadOnly]=0 WHERE ID=") +
                   IntToText(documentId) + QStringLiteral(" AND Direction=0")) > 0;
}

QString StopPaymentQuestion(qint64 documentId)
{
    DocumentFacts facts;
    if (!readDocument(documentId, facts))
        return QString();
    // The '\r' characters break the question into three lines: the request, the number and date,
    // and the amount.
    return QStringLiteral("Вы действительно хотите направить в банк\rотзыв платежа No.") +
           facts.number + QStringLiteral(" от ") + facts.dateText + QLatin1Char('\r') +
           amountLine(facts) + QStringLiteral(" ?");
}

QString StopPaymentNotice(qint64 documentId)
{
    DocumentFacts facts;
    if (!readDocument(documentId, facts))
        return QString();
    return QStringLiteral("Отзыв платежа No.") + facts.number + QStringLiteral(" от ") +
           facts.dateText + QLatin1Char('\r') + amountLine(facts) + QLatin1Char('\r') +
           QStringLiteral("подготовлен и помещен в папку \"Отправка\"");
}

QString DocumentSendTitle(qint64 documentId)
{
    DocumentFacts facts;
    if (!readDocument(documentId, facts))
        return {};
    return paymentTitle(facts, AccountDesignation(facts.accountId));
}
