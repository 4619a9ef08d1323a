#pragma once

// The base of the tests that run the exchange against taliron-banksim: the
// simulator, an installation holding client A's rouble account with its
// client number, and payment orders of client A to client B.
#include "BankSimProcess.h"
#include "common/TestInstallation.h"

#include "SourceDir.h"
#include "app/MainData.h"
#include "data/Query.h"
#include "data/Settings.h"

#include <QDate>
#include <gtest/gtest.h>

struct SimClientTest : ::testing::Test
{
    banksim::BankSimProcess sim{banksim::SimOptions{-1, 300, {}, {}, {}}};
    TestInstallation inst{{QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")}};
    qint64 account = 0;

    void SetUp() override
    {
        TableRecord row(QStringLiteral("Accounts"));
        row.setValue(QStringLiteral("Designation"), banksim::kRubA);
        account = row.insert();
        SetSetting(QStringLiteral("client.number"), QStringLiteral("1"));
        LoadSettingsPool();
    }

    // A rouble payment order of today from client A's account to client B at
    // the simulator's bank, not yet inserted; the caller adds or changes columns.
    TableRecord paymentRow(int number, double amount) const
    {
        TableRecord row(QStringLiteral("Documents"));
        row.setValue(QStringLiteral("AccountID"), account);
        row.setValue(QStringLiteral("DocClass"), 101);
        row.setValue(QStringLiteral("DocNumber"), number);
        row.setValue(QStringLiteral("TheDate"), QDate::currentDate());
        row.setValue(QStringLiteral("OperType"), 1);
        row.setValue(QStringLiteral("Queue"), 5);
        row.setValue(QStringLiteral("Amount"), amount);
        row.setValue(QStringLiteral("Originator"), QStringLiteral("ООО \"Альфа\""));
        row.setValue(QStringLiteral("OriginatorINN"), QStringLiteral("7701234567"));
        row.setValue(QStringLiteral("OriginatorAccount"), banksim::kRubA);
        row.setValue(QStringLiteral("Beneficiary"), QStringLiteral("ООО Бета"));
        row.setValue(QStringLiteral("BeneficiaryINN"), QStringLiteral("7702345678"));
        row.setValue(QStringLiteral("BeneficiaryAccount"), banksim::kRubB);
        row.setValue(QStringLiteral("BeneficiaryBankBIC"), banksim::kBic);
        row.setValue(QStringLiteral("Details"), QStringLiteral("оплата по счету 5"));
        return row;
    }
};
