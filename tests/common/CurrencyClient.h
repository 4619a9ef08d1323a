#pragma once

#include "app/MainData.h"
#include "data/Query.h"
#include "data/Settings.h"

// The client of the currency document tests: its settings in the data pools
// and its dollar account; other accounts are added with addClientAccount.

inline qint64 addClientAccount(const QString &designation)
{
    TableRecord row(QStringLiteral("Accounts"));
    row.setValue(QStringLiteral("Designation"), designation);
    return row.insert();
}

// Returns the id of the dollar account 40702840900000000002.
inline qint64 setUpCurrencyClient()
{
    for (const auto &[key, value] :
         {std::pair{u"client.name", u"ООО \"Ромашка\""}, {u"client.inn", u"7701234560"},
          {u"client.address", u"Москва, ул. Садовая, д. 17"}, {u"client.okpo", u"12345678"},
          {u"bank.name", u"АО \"Банк Пример\""}, {u"bank.bic", u"044525999"},
          {u"bank.cab", u"30101810400000000999"}})
        SetSetting(QString::fromUtf16(key), QString::fromUtf16(value));
    LoadSettingsPool();
    return addClientAccount(QStringLiteral("40702840900000000002"));
}
