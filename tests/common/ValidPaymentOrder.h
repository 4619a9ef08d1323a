#pragma once

#include "data/Query.h"
#include "documents/PaymentOrder.h"

// A payment order that passes every check of the order window, to a client of
// the bank 044525999, which addPaymentBank puts into the directory.

inline void addPaymentBank()
{
    TableRecord bank(QStringLiteral("BNKSEEK"));
    bank.setValue(QStringLiteral("BIC"), QStringLiteral("044525999"));
    bank.setValue(QStringLiteral("NAME"), QStringLiteral("АО \"Банк Пример\""));
    bank.setValue(QStringLiteral("CORRACC"), QStringLiteral("30101810400000000999"));
    bank.insert();
}

inline NewPaymentOrder validPaymentOrder(qint64 accountId, const QDate &date,
                                         const QString &amount)
{
    NewPaymentOrder order;
    order.accountId = accountId;
    order.date = date;
    order.columns = {{QStringLiteral("Amount"), amount},
                     {QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("044525999")},
                     {QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810600000000001")},
                     {QStringLiteral("BeneficiaryINN"), QStringLiteral("7707083893")},
                     {QStringLiteral("Beneficiary"), QStringLiteral("ООО Бета")},
                     {QStringLiteral("Details"), QStringLiteral("Оплата")}};
    return order;
}
