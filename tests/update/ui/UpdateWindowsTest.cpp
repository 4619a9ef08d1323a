// The update dialog and the main window's "Выполнить обновление" and
// "Обновление программы" on the offscreen platform, against a real
// installation file and, for the web update, taliron-banksim.
#include "app/ui/Main.h"
#include "common/TestInstallation.h"
#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/BankSimProcess.h"
#include "modules/ui/CustPlug.h"
#include "update/ui/UpdateCommands.h"
#include "update/ui/dg_Update.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Accepts every modal window as it comes and keeps "title|text" of each.
class DialogAnswerer
{
public:
    // Polls every 20 ms. m_last skips a modal already seen, so each window is recorded once. The
    // accept is posted with a zero-delay timer, so it runs after this slot returns.
    DialogAnswerer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last)
                return;
            m_last = modal;
            QString text;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                text = box->text();
            // A window that is not a message box is recorded with nothing after the bar.
            seen.append(modal->windowTitle() + u'|' + text);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                QTimer::singleShot(0, dialog, &QDialog::accept);
        });
        m_timer.start();
    }
    QStringList seen;

private:
    QTimer m_timer;
    // QPointer turns null once the last modal is destroyed, so a new window at the same address is
    // not mistaken for the old one.
    QPointer<QWidget> m_last;
};

TEST(UpdateDialog, ShowsThePathTheDescriptionAndTheQuestion)
{
    TdgUpdate dialog(QStringLiteral("/home/buh/обновление.upd"),
                     QStringLiteral("Новые\rсправочники"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Обновление"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("txtFilename"))->text(),
              QStringLiteral("/home/buh/обновление.upd"));
    auto *description = dialog.findChild<QLabel *>(QStringLiteral("txtSertificate"));
    // The CR in the description is shown as a line feed in the label.
    EXPECT_EQ(description->text(), QStringLiteral("Новые\nсправочники"));
    EXPECT_TRUE(description->wordWrap());
    EXPECT_EQ(qobject_cast<QGroupBox *>(description->parentWidget())->title(),
              QStringLiteral("Обновление"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lbHeading"))->text(),
              QStringLiteral("Внимание!\nОбновление базы данных"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lbQuestion"))->text(),
              QStringLiteral("Выполнить обновление ?"));
}

class UpdateCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty module factory is set before the main form is built.
        SetModuleFactory({});
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override { m_form.reset(); }

    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(UpdateCommands, ScriptStepsShowTheirErrorsAndTheFinallyText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.upd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toCp1251(
        QStringLiteral("[ID]\nAPPLICATION=TALIRON\n[DESCRIPTION]\nКлюч клиента\n[SQL]\n"
                       "INSERT INTO [Settings] ([Key],[Value]) VALUES ('client.name','ООО Новое')\n"
                       "DROP TABLE NotThere\nBROKEN\n[FINALLY]\nГотово\n")));
    file.close();
    // Three windows arrive in order: the update dialog, the BROKEN step's error, and the FINALLY
    // text. The silent DROP shows nothing, and the error quotes the step after two line feeds.
    DialogAnswerer answers;
    ApplyUpdateFiles(*m_form, {path});
    ASSERT_EQ(answers.seen.size(), 3) << answers.seen.join(u'\n').toStdString();
    EXPECT_EQ(answers.seen[0], QStringLiteral("Обновление|"));
    EXPECT_TRUE(answers.seen[1].startsWith(QStringLiteral(
        "ОШИБКА ВЫПОЛНЕНИЯ ОБНОВЛЕНИЯ|Ошибка выполнения шага обновления\n\nBROKEN")));
    EXPECT_EQ(answers.seen[2], QStringLiteral("ОБНОВЛЕНИЕ ВЫПОЛНЕНО|Готово"));
    // The Settings pool is read anew: the caption shows the new name.
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("TALIRON 750 - ООО Новое"));
}

TEST_F(UpdateCommands, MenuCommandsAreAvailableAndTheWebUpdateSaysNoUpdates)
{
    EXPECT_TRUE(m_form->findChild<QAction *>(QStringLiteral("mExecUpdate"))->isEnabled());
    QAction *update = m_form->findChild<QAction *>(QStringLiteral("mUpdate"));
    ASSERT_TRUE(update->isEnabled());
    QAction *hash = m_form->findChild<QAction *>(QStringLiteral("mDownloadHash"));
    EXPECT_FALSE(hash->isVisible());

    // Both update commands are enabled and the hash download is hidden. The web update against the
    // running simulator says there are no updates, and once the simulator is stopped the error is
    // shown.
    banksim::BankSimProcess sim;
    SetSetting(QStringLiteral("update.location"), sim.base() + QStringLiteral("/webupdate/"));
    {
        DialogAnswerer answers;
        update->trigger();
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral("Обновление программы|Нет обновлений")});
    }

    sim.stop();
    DialogAnswerer failure;
    update->trigger();
    EXPECT_EQ(failure.seen, QStringList{QStringLiteral("ОШИБКА|Ошибка проверки обновления ")});
}

} // namespace
