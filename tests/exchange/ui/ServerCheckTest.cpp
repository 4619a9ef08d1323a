// The server check window against the bank simulator on 127.0.0.1.
#include "common/TestInstallation.h"
#include "data/Settings.h"
#include "exchange/BankSimProcess.h"
#include "exchange/ui/dg_Ie.h"

#include <QSignalSpy>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

TEST(ServerCheck, ShowsWhatTheServerAnswersOrWhyItDoesNot)
{
    TestInstallation installation;
    banksim::BankSimProcess bank;
    // Points the server setting at the simulator's own port, so the first check reaches a server
    // that is listening.
    SetSetting(QStringLiteral("taliron.server"), QStringLiteral("127.0.0.1:%1").arg(bank.port()));
    TdgIe check;
    QSignalSpy done(&check, &TdgIe::checked);
    check.Check();
    // The spy stays connected across every check, so each wait() returns on the next emission of
    // checked, giving up after 20 seconds.
    ASSERT_TRUE(done.wait(20000));
    const QString shown = check.browser()->toPlainText();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains(QStringLiteral("Connection refused")));

    // With the simulator stopped, the same address no longer answers, so the text must name the
    // address and differ from the first answer.
    bank.stop();
    check.Check();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(check.browser()->toPlainText().contains(QStringLiteral("127.0.0.1")));
    EXPECT_NE(check.browser()->toPlainText(), shown);

    // With both the server and the vpn settings cleared, Check sets this message before returning,
    // which is why no wait comes before reading the browser.
    SetSetting(QStringLiteral("taliron.server"), QString());
    SetSetting(QStringLiteral("vpn"), QString());
    check.Check();
    EXPECT_EQ(check.browser()->toPlainText(), QStringLiteral("Адрес сервера банка не задан в настройках."));
}

} // namespace
