#include "exchange/InboxProcessing.h"

#include "data/DbSavepoint.h"
#include "data/EntryText.h"
#include "data/MetaDocColumns.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/BankValues.h"

// The bank's list of an account's payments: each entry completes the
// workstation's own document or becomes a document received from the bank.

namespace {

// One entry of a payment list; false with the reason when it cannot be read.
bool readPaymentEntry(const XmlNode &entry, const QString &account, TMetaDocument &record,
                      QString &reason)
{
    record.Clear();
    record.SourceAccount = account;
    record.Status = DocStatus::Executed();
    record.OperType = 1;
    if (!ParseBankInteger(entry.attribute(QStringLiteral("serverID")), &record.ServerID)) {
        reason = QStringLiteral("serverID \"%1\"").arg(entry.attribute(QStringLiteral("serverID")));
        return false;
    }
    const QString tl = entry.attribute(QStringLiteral("tlserverID")).trimmed();
    if (!tl.isEmpty() && !ParseBankInteger(tl, &record.TlServerID)) {
        reason = QStringLiteral("tlserverID \"%1\"").arg(tl);
        return false;
    }
    record.Ref = entry.attribute(QStringLiteral("ref")).trimmed();
    const XmlNode *payment = entry.child(QStringLiteral("payment"));
    if (!payment) {
        reason = QStringLiteral("no payment element");
        return false;
    }
    if (!ParseBankInteger(payment->attribute(QStringLiteral("docnumber")), &record.DocNumber) ||
        record.DocNumber < 0 || record.DocNumber > kMaxBankDocNumber) {
        reason =
            QStringLiteral("docnumber \"%1\"")
                .arg(WithoutControlCharacters(payment->attribute(QStringLiteral("docnumber"))));
        return false;
    }
    const QString docDate = payment->attribute(QStringLiteral("docdate"));
    record.TheDate = ParseBankDateTime(docDate).date();
    if (!record.TheDate.isValid()) {
        reason = QStringLiteral("docdate \"%1\"").arg(docDate);
        return false;
    }
    if (!ParseBankNumber(payment->attribute(QStringLiteral("amount")), &record.Amount) ||
        record.Amount < 0 || !IsRealBankAmount(record.Amount)) {
        reason = QStringLiteral("amount \"%1\"")
                     .arg(WithoutControlCharacters(payment->attribute(QStringLiteral("amount"))));
        return false;
    }
    const QString priority = payment->attribute(QStringLiteral("priority")).trimmed();
    qint64 queue = 0;
    if (!priority.isEmpty() &&
        (!ParseBankInteger(priority, &queue) || queue < 0 || queue > kMaxBankPriority)) {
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
                                 QString &accountNumber, QString &bic, QString &bank, QString &ca) {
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

// WritePaymentDocument through row, a TableRecord of Documents that serves
// every payment of a list.
qint64 writePaymentDocument(TableRecord &row, qint64 documentId, qint64 accountId,
                            const TMetaDocument &record)
{
    // A document never moves to another account: one kept elsewhere is left
    // as it is, and the payment becomes a document of this account.
    if (documentId != 0 && ScalarInt(QStringLiteral("select AccountID from documents where ID=") +
                                     IntToText(documentId)) != accountId)
        documentId = 0;
    row.clearValues();
    SetPaymentColumns(row, accountId, record, PaymentSource::BankList);
    // A document of the client keeps its direction: an order stays the
    // client's own, counted in its numbering, whatever the bank's list says.
    if (documentId != 0 && row.update(QStringLiteral("ID"), documentId) == 1)
        return documentId;
    // Any other payment was received from the bank: it never counts in the
    // client's numbering and is never sent.
    row.setValue(QStringLiteral("Direction"), 1);
    return row.insert();
}

} // namespace

qint64 WritePaymentDocument(qint64 documentId, qint64 accountId, const TMetaDocument &record)
{
    TableRecord row(QStringLiteral("Documents"));
    return writePaymentDocument(row, documentId, accountId, record);
}

QString ApplyPaymentList(const QString &xml, InboxNotices &notices)
{
    XmlNode root;
    if (!ParseBankXml(xml, root)) {
        notices.Log(QStringLiteral("Список документов не прочитан: неверный XML"));
        return QStringLiteral("payments unreadable");
    }
    const QString account = root.attribute(QStringLiteral("account")).trimmed();
    const qint64 accountId = AccountIDByDesignation(account);
    if (accountId == 0) {
        // Documents of no account would be seen nowhere, and a payment found
        // through its reference would leave its own account.
        notices.Log(QStringLiteral("Список документов по счету %1: счет не найден").arg(account));
        return QStringLiteral("payments %1 unknown account").arg(account);
    }
    int created = 0, updated = 0, skipped = 0;
    TMetaDocument record;
    TableRecord row(QStringLiteral("Documents"));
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
            const qint64 written = writePaymentDocument(row, documentId, accountId, record);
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
