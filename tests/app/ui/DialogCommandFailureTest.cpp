// A dialog button whose work fails (in the database, or on a value that cannot
// be used) shows one error box, takes the hourglass away and leaves the dialog
// open: nothing reaches the event loop.
#include "app/ui/dg_Settings.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "directory/ui/dg_SelectBIC.h"
#include "documents/ui/dg_Beneficiary.h"
#include "exchange/ui/dg_StmtRequest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct FailingButton
{
    const char *name;
    std::function<void()> breakIt; // run once the dialog is up: makes the handler's work fail
    std::function<std::unique_ptr<QDialog>()> make;
    const char *button;
    QString sentence; // the box's first line
    QString detail;   // a part of the database's text the box shows
};

class DialogCommandFailure : public ::testing::TestWithParam<FailingButton>
{
protected:
    TestInstallation m_installation;
};

TEST_P(DialogCommandFailure, ShowsOneBoxAndTheDialogStaysOpen)
{
    const FailingButton &c = GetParam();
    const std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    c.breakIt();
    auto *button = dialog->findChild<QAbstractButton *>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr) << c.button;

    QStringList boxes;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->accept();
        }
    });
    poll.start(5);
    button->click(); // an exception here would end the test program
    poll.stop();

    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(c.sentence + QStringLiteral("\n\nПодробности: ")))
        << boxes[0].toStdString();
    // PostgreSQL names a table in lower case.
    EXPECT_TRUE(boxes[0].contains(c.detail, Qt::CaseInsensitive)) << boxes[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

const QString kDbSentence = QStringLiteral("Ошибка при работе с базой данных.");

INSTANTIATE_TEST_SUITE_P(
    Buttons, DialogCommandFailure,
    ::testing::Values(
        FailingButton{"SettingsVpnConnect",
                      [] {
                          RefuseWrites(QStringLiteral("Settings"), QStringLiteral("INSERT"),
                                       QStringLiteral("settings refused"));
                      },
                      [] { return std::make_unique<TdgSettings>(); }, "bVpn",
                      QStringLiteral("Настройки не сохранены."),
                      QStringLiteral("settings refused")},
        FailingButton{"SettingsPing", [] { ExecSQL(QStringLiteral("DROP TABLE Settings")); },
                      [] { return std::make_unique<TdgSettings>(); },
                      "bGo", kDbSentence, QStringLiteral("Settings")},
        FailingButton{"BeneficiaryFind",
                      // Views read the table: renamed, not dropped (PostgreSQL
                      // refuses to drop a table a view reads).
                      [] { ExecSQL(QStringLiteral("ALTER TABLE Documents RENAME TO DocumentsAway")); },
                      [] { return std::make_unique<TdgBeneficiary>(); }, "bFind", kDbSentence,
                      QStringLiteral("Documents")},
        FailingButton{"SelectBicFind", [] { ExecSQL(QStringLiteral("DROP VIEW v_bnkseek")); },
                      [] { return std::make_unique<TdgSelectBIC>(); }, "bFind", kDbSentence,
                      QStringLiteral("v_bnkseek")},
        // A value the bank's reader cannot carry is the user's to mend: the
        // box names it, does not blame the database, and the dialog stays.
        FailingButton{"StatementRequestWithAValueTheBankCannotRead", [] {},
                      [] {
                          TableRecord request(QStringLiteral("Templates"));
                          request.setValue(QStringLiteral("SID"), QStringLiteral("STMTREQ"));
                          request.setValue(
                              QStringLiteral("Template"),
                              QStringLiteral("SUBJECT: STMTREQ\r\nACCOUNT:<Originator>"));
                          request.setValue(QStringLiteral("type"), 1);
                          request.insert();
                          ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                                                 "('40702810\u4e2d')"));
                          return std::make_unique<TdgStmtRequest>(
                              ScalarInt(QStringLiteral("SELECT MAX([ID]) FROM [Accounts]")));
                      },
                      "bOK", QStringLiteral("Запрос не поставлен в очередь."),
                      QStringLiteral("нельзя передать в банк")}),
    [](const ::testing::TestParamInfo<FailingButton> &row) {
        return std::string(row.param.name);
    });

} // namespace
