// The settings dialog and the main window's configuration commands on the
// offscreen platform.
#include "app/ui/ConfigCommands.h"
#include "app/ui/Main.h"
#include "app/ui/dg_Settings.h"
#include "common/TestInstallation.h"
#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "widgets/dg_Tablo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the modal windows a command opens, one step per window, in order;
// each step gets the window that is up. Whatever remains of the script when
// the object goes is a failure.
class ModalScript
{
public:
    using Step = std::function<void(QWidget *)>;
    // Steps are used from the front, one per newly seen modal window, so their order must match
    // the order in which the command opens its windows. The timer starts here, so the script has
    // to exist before the command enters its modal loop, and its ticks run only while some event
    // loop is spinning.
    explicit ModalScript(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        // The clock starts once, at construction, not per window, so the 15-second limit covers
        // the whole script.
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // This check comes before the step dispatch, so after 15 s any modal window counts as
            // unanswered, even one that a remaining step would have answered.
            if (modal && m_clock.elapsed() > 15000) {
                // A window nobody answers: fail and close it rather than hang.
                ADD_FAILURE() << "unanswered " << modal->metaObject()->className() << " after "
                              << m_log.join(QStringLiteral("; ")).toStdString();
                // Clearing the steps stops later windows from getting stale answers, and lets the
                // destructor pass, so the hang is reported once.
                m_steps.clear();
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                return;
            }
            // A window is answered only once. While it stays up after its step, as a file dialog
            // retrying its choice does, later ticks skip it. Once no steps are left, further
            // windows are ignored until the time limit closes them.
            if (!modal || modal == m_last || m_steps.isEmpty())
                return;
            // m_last is a QPointer, so it turns null when the answered window is destroyed, and a
            // new window at the same address is still treated as new.
            m_last = modal;
            // Each answered window adds its class name and title here, and failure messages print
            // the log.
            m_log.append(QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') +
                         modal->windowTitle());
            // The step is taken off the list before it is called, so it cannot run a second time,
            // even if the window stays open.
            m_steps.takeFirst()(modal);
        });
        m_timer.start();
    }
    // Steps left over mean the command opened fewer windows than the script expected. Tests put
    // the script in braces so that this check runs right after the command returns.
    ~ModalScript()
    {
        EXPECT_TRUE(m_steps.isEmpty()) << m_log.join(QStringLiteral("; ")).toStdString();
    }
    const QStringList &log() const { return m_log; }

private:
    // Answers still to be given, in the order the windows are expected.
    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_last; // a window at the address of a gone one is a new one
    QStringList m_log;
};

// This plain function matches Step, so a script can list it by name. The window it gets must be a
// QDialog.
void accept(QWidget *modal)
{
    qobject_cast<QDialog *>(modal)->accept();
}
void reject(QWidget *modal)
{
    qobject_cast<QDialog *>(modal)->reject();
}
// The returned step fills a file dialog with the given path and accepts it. It retries every 100
// ms until the dialog is hidden. The retry timer is a child of the dialog, so it goes when the
// dialog does.
ModalScript::Step chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // A failed ASSERT only returns from this step. The script still counts the step as used.
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        // The dialog reads its folder in the background and may take the
        // choice only once it has; choose again until it closes.
        auto *retry = new QTimer(dialog);
        auto choose = [dialog, retry, path] {
            if (!dialog->isVisible()) {
                retry->stop();
                return;
            }
            dialog->selectFile(path);
            // The name edit is also filled when the dialog has one, because the widget-based
            // dialog takes its choice from the typed name. When the edit is absent, findChild
            // gives null and only selectFile applies.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        };
        // The dialog is the connection's context, so the retry stops firing once the dialog is
        // destroyed.
        QObject::connect(retry, &QTimer::timeout, dialog, choose);
        retry->start(100);
        // The first attempt runs at once. If it succeeds, the dialog hides and the next tick stops
        // the timer.
        choose();
    };
}
// The returned step first copies the box's "title|text" into *text, when a pointer is given, and
// then clicks the given standard button. The string must outlive the script, and the box must
// offer that button.
ModalScript::Step clickButton(QMessageBox::StandardButton which, QString *text = nullptr)
{
    return [which, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << modal->metaObject()->className();
        if (text)
            *text = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(which)->click();
    };
}

// Looks up a child by object name. A missing child is recorded as a non-fatal failure naming it,
// and the caller still gets null.
template <typename T> T *child(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Returns the keys of the settings table, sorted by the database. Tests compare the lists before
// and after a dialog to see exactly which keys it wrote.
QStringList storedKeys()
{
    QStringList keys;
    FillTextList(keys, QStringLiteral("SELECT [Key] FROM [Settings] ORDER BY [Key]"));
    return keys;
}

class SettingsDialog : public ::testing::Test
{
protected:
    // Writes the text into the installation's folder, encoded by toCp1251, and returns the full
    // path for the file dialogs. The QFile closes when the function returns, so the contents are
    // on disk before the path is used.
    QString writeFile(const QString &name, const QString &text)
    {
        QFile file(m_installation.folder() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toCp1251(text));
        return file.fileName();
    }
    qint64 accountCount() { return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")); }

    // Each test gets its own installation before the body runs. writeFile puts its files in that
    // installation's folder.
    TestInstallation m_installation;
};

TEST_F(SettingsDialog, FourPagesWithTheDefaultsOfAnEmptyInstallation)
{
    // The keys are read before the dialog is built, so the final comparison shows that neither
    // opening nor cancelling writes a key.
    const QStringList before = storedKeys();
    TdgSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки"));
    QStringList pages;
    for (int i = 0; i < dialog.pages()->count(); ++i)
        pages.append(dialog.pages()->tabText(i));
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Общая информация"), QStringLiteral("Сервер"),
                                  QStringLiteral("Разное"), QStringLiteral("1c")}));
    // By default the four boxes are checked and the 1c box is not. The next test relies on this
    // when it toggles them.
    for (const char *name : {"cbResident", "cbVpn", "cbUsePing", "cbUseDelay"})
        EXPECT_TRUE(child<QCheckBox>(&dialog, name)->isChecked()) << name;
    EXPECT_FALSE(child<QCheckBox>(&dialog, "cb1cDeleteAfrerImport")->isChecked());
    EXPECT_EQ(child<QComboBox>(&dialog, "cbType")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbType")->count(), 3);
    EXPECT_EQ(child<QLineEdit>(&dialog, "neDelay")->text(), QStringLiteral("2000"));
    EXPECT_TRUE(child<QLineEdit>(&dialog, "eConfig")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(&dialog, "edName")->font().bold());
    // Cancel stores nothing.
    dialog.reject();
    EXPECT_EQ(storedKeys(), before);
}

TEST_F(SettingsDialog, EveryControlIsStoredUnderItsKeyAndShownAgain)
{
    // Each case ties a line edit to the settings key it is saved under, with a value that is
    // written, saved and then read back.
    struct TextCase
    {
        const char *control;
        const char *key;
        QString value;
    };
    const TextCase texts[] = {
        {"edName", "CLIENT.NAME", QStringLiteral("ООО \"Ромашка\"")},
        {"edINN", "CLIENT.INN", QStringLiteral("7701234567")},
        {"edKPP", "CLIENT.KPP", QStringLiteral("770101001")},
        {"edNUM", "CLIENT.NUMBER", QStringLiteral("17")},
        {"eNetuid", "NETUID", QStringLiteral("romashka")},
        {"eNetpass", "NETPASS", QStringLiteral("новый пароль")},
        {"edBankName", "BANK.NAME", QStringLiteral("АО Банк")},
        {"edBankFullName", "BANK.FULLNAME", QStringLiteral("Акционерное общество Банк")},
        {"edBankBIC", "BANK.BIC", QStringLiteral("044525999")},
        {"edBankCA", "BANK.CAB", QStringLiteral("30101810400000000999")},
        {"edPhoneNumber", "CLIENT.PHONE", QStringLiteral("+7 495 000-00-00")},
        {"edFaxNumber", "CLIENT.FAX", QStringLiteral("+7 495 000-00-01")},
        {"edOKPO", "CLIENT.OKPO", QStringLiteral("12345678")},
        {"edOKATO", "CLIENT.OKATO", QStringLiteral("45286555000")},
        {"neDelay", "VPN.DELAYMSEC", QStringLiteral("750")},
    };
    const QStringList before = storedKeys();
    {
        TdgSettings dialog;
        for (const TextCase &c : texts)
            child<QLineEdit>(&dialog, c.control)->setText(c.value);
        child<QLineEdit>(&dialog, "edCountry")->setText(QStringLiteral("Россия"));
        child<QLineEdit>(&dialog, "edCity")->setText(QStringLiteral("Москва"));
        child<QPlainTextEdit>(&dialog, "memAddress")
            ->setPlainText(QStringLiteral("Москва,\nул. Тверская, 1"));
        // Toggling flips each default: the four checked boxes are stored as "False" and the 1c box
        // as "True".
        for (const char *name :
             {"cbResident", "cbVpn", "cbUsePing", "cbUseDelay", "cb1cDeleteAfrerImport"})
            child<QCheckBox>(&dialog, name)->toggle();
        child<QComboBox>(&dialog, "cbType")->setCurrentIndex(2);
        dialog.accept();
    }
    for (const TextCase &c : texts)
        EXPECT_EQ(GetSetting(QString::fromLatin1(c.key)), c.value) << c.key;
    // A lower-case key reads the value stored under CLIENT.ADDRESS, as the key list below shows,
    // so lookups here ignore case.
    EXPECT_EQ(GetSetting(QStringLiteral("client.address")),
              QStringLiteral("Москва,\nул. Тверская, 1"));
    for (const char *key : {"client.resident", "vpn.use", "vpn.useping", "vpn.usedelay"})
        EXPECT_EQ(GetSetting(QString::fromLatin1(key)), QStringLiteral("False")) << key;
    EXPECT_EQ(GetSetting(QStringLiteral("1C.DELETEALTERIMPORT")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("client.type")), QStringLiteral("2"));
    // Exactly these keys were written: country and city are never kept.
    QStringList expected = before;
    for (const TextCase &c : texts)
        expected.append(QString::fromLatin1(c.key));
    expected += {QStringLiteral("CLIENT.ADDRESS"), QStringLiteral("CLIENT.RESIDENT"),
                 QStringLiteral("VPN.USE"),        QStringLiteral("VPN.USEPING"),
                 QStringLiteral("VPN.USEDELAY"),   QStringLiteral("1C.DELETEALTERIMPORT"),
                 QStringLiteral("CLIENT.TYPE")};
    // Keys that existed before the dialog would otherwise appear twice. Sorting makes the list
    // match the order storedKeys returns.
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(storedKeys(), expected);

    // A new dialog shows what was stored. The country field comes back empty because it was never
    // saved.
    TdgSettings again;
    for (const TextCase &c : texts)
        EXPECT_EQ(child<QLineEdit>(&again, c.control)->text(), c.value) << c.control;
    EXPECT_FALSE(child<QCheckBox>(&again, "cbVpn")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&again, "cb1cDeleteAfrerImport")->isChecked());
    EXPECT_EQ(child<QComboBox>(&again, "cbType")->currentIndex(), 2);
    EXPECT_TRUE(child<QLineEdit>(&again, "edCountry")->text().isEmpty());

    // A delay that is not a number is stored as 0.
    child<QLineEdit>(&again, "neDelay")->setText(QStringLiteral("две секунды"));
    again.accept();
    // Reading 0 rather than the passed default 2000 shows that a zero was stored, not the text.
    EXPECT_EQ(GetSettingInt(QStringLiteral("vpn.delaymsec"), 2000), 0);
}

// An INN that fails its check digits stays in the field. It only gets a tooltip and dark red text,
// colour (0x80, 0, 0), while a valid one has no tooltip.
TEST_F(SettingsDialog, ClientInnWithWrongCheckDigitsIsHintedNotRefused)
{
    TdgSettings dialog;
    auto *inn = child<QLineEdit>(&dialog, "edINN");
    inn->setText(QStringLiteral("7707083893")); // a valid INN
    EXPECT_TRUE(inn->toolTip().isEmpty());
    inn->setText(QStringLiteral("7707083894")); // its last digit broken
    EXPECT_FALSE(inn->toolTip().isEmpty());
    EXPECT_EQ(inn->palette().color(QPalette::Text), QColor(0x80, 0, 0));
}

TEST_F(SettingsDialog, PasswordMaskedShownWhileHeldAndKeptScrambledWhenUnchanged)
{
    // The stored value is scrambled with a salt. The dialog must show it in plain text and masked.
    const QString scrambled =
        ScrambleSettingValue(QStringLiteral("банк-пароль"), QStringLiteral("SALT1234"));
    SetSetting(QStringLiteral("netpass"), scrambled);
    TdgSettings dialog;
    auto *password = child<QLineEdit>(&dialog, "eNetpass");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), QStringLiteral("банк-пароль"));
    auto *show = child<QToolButton>(&dialog, "bShowNetpass");
    // The signals are emitted directly. The dialog unmasks while the button is held and masks
    // again on release.
    emit show->pressed();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    emit show->released();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Saving without touching the field must keep the exact scrambled string, salt included, as
    // the raw column value shows. A changed password reads back as typed.
    dialog.SaveSettings();
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]='NETPASS'")),
              scrambled);
    password->setText(QStringLiteral("другой"));
    dialog.accept();
    EXPECT_EQ(GetSetting(QStringLiteral("netpass")), QStringLiteral("другой"));
}

TEST_F(SettingsDialog, CancelKeepsOnlyTheChosen1cFolder)
{
    SetSetting(QStringLiteral("client.name"), QStringLiteral("Старое"));
    TdgSettings dialog;
    child<QLineEdit>(&dialog, "edName")->setText(QStringLiteral("Новое"));
    // SetImportFolder stores the 1c folder at once and shows it in the label, so a later cancel
    // drops the edited name but not the folder.
    dialog.SetImportFolder(QStringLiteral("/home/buh/1c"));
    EXPECT_EQ(child<QLabel>(&dialog, "txtImport1cDir")->text(), QStringLiteral("/home/buh/1c"));
    EXPECT_EQ(child<QToolButton>(&dialog, "bImport1cDir")->toolTip(),
              QStringLiteral("Изменить путь к BNKSEEK"));
    dialog.reject();
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("Старое"));
    EXPECT_EQ(GetSetting(QStringLiteral("1C.DEFAULTIMPORTDIR")), QStringLiteral("/home/buh/1c"));
}

TEST_F(SettingsDialog, VpnButtonsSaveFirst)
{
    TdgSettings dialog;
    child<QLineEdit>(&dialog, "edName")->setText(QStringLiteral("Сохранено кнопкой"));
    // No VPN type is configured, so connecting runs nothing after the save.
    child<QPushButton>(&dialog, "bVpn")->click();
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("Сохранено кнопкой"));
    child<QLineEdit>(&dialog, "edName")->setText(QStringLiteral("И отключением"));
    child<QPushButton>(&dialog, "bOff")->click();
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("И отключением"));
}

TEST_F(SettingsDialog, StartUpOfferLoadsTheFileShowsTheSummaryAndTheDialog)
{
    SetSetting(QStringLiteral("client.name"), QStringLiteral("Пусто"));
    TMainForm form;
    form.show();
    const QString path = writeFile(
        QStringLiteral("taliron.ini"),
        QStringLiteral("[Settings]\r\nclient.name=ООО Ромашка\r\nbank.name=Б\r\nbank.cab=3\r\n"
                       "[Accounts]\r\n1=40702810600000000001\r\n"));

    // Declined: nothing is loaded.
    {
        // A declined offer board must be the only window. The script's destructor checks that
        // right after the call.
        ModalScript script({[](QWidget *modal) {
            ASSERT_NE(qobject_cast<TdgTablo *>(modal), nullptr);
            reject(modal);
        }});
        OfferConfigurationOnStart(form);
    }
    EXPECT_EQ(accountCount(), 0);

    QString summary;
    {
        ModalScript script(
            {accept, chooseFile(path), clickButton(QMessageBox::Ok, &summary), [](QWidget *modal) {
                 ASSERT_NE(qobject_cast<TdgSettings *>(modal), nullptr);
                 EXPECT_EQ(child<QLineEdit>(modal, "edName")->text(),
                           QStringLiteral("ООО Ромашка"));
                 accept(modal);
             }});
        OfferConfigurationOnStart(form);
    }
    // The summary is "title|text" as recorded by clickButton. The text lists the client name and
    // then one "Счет" line for each loaded account.
    EXPECT_EQ(summary, QStringLiteral("Инициализация|Загрузка конфигурации ") + path +
                           QStringLiteral("\n\nООО Ромашка\nСчет 40702810600000000001\n"));
    EXPECT_EQ(accountCount(), 1);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TALIRON 750 - ООО Ромашка"));

    // With accounts there is no question.
    OfferConfigurationOnStart(form);
}

TEST_F(SettingsDialog, MainWindowCommandsReloadReconfigureAndInitialData)
{
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
    ExecSQL(
        QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702810000000000009')"));
    TMainForm form;
    form.show();
    // Finds a command by object name and records a failure if it is missing or disabled. It
    // returns the action either way.
    auto action = [&form](const char *name) {
        QAction *found = form.findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_TRUE(found && found->isEnabled()) << name;
        return found;
    };

    // The settings command refreshes the caption.
    {
        ModalScript script({[](QWidget *modal) {
            child<QLineEdit>(modal, "edName")->setText(QStringLiteral("ООО Лютик"));
            accept(modal);
        }});
        action("bSettings")->trigger();
    }
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TALIRON 750 - ООО Лютик"));

    // Yes to clearing, then no file: the accounts stay.
    QString question;
    {
        // Yes to clearing, then cancelling the file dialog: the one existing account is still
        // there afterwards.
        ModalScript script({clickButton(QMessageBox::Yes, &question), reject});
        action("mLoadIni")->trigger();
    }
    EXPECT_EQ(question, QStringLiteral("Загрузка конфигурации лицевых счетов|Очистить перед "
                                       "загрузкой конфигурационного файла\nимеющиеся учетные "
                                       "записи лицевых счетов ?"));
    EXPECT_EQ(accountCount(), 1);
    // This key is set before the load so the test can show that loading clears it. Afterwards it
    // reads empty.
    SetSetting(QStringLiteral("k.sec"), QStringLiteral("ключ"));
    const QString ini = writeFile(QStringLiteral("taliron.ini"),
                                  QStringLiteral("[Accounts]\r\n1=40702810600000000001\r\n"));
    {
        // Yes to clearing, choose the file, then accept the two windows that follow. Their content
        // is not checked.
        ModalScript script({clickButton(QMessageBox::Yes), chooseFile(ini), accept, accept});
        action("mLoadIni")->trigger();
    }
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Designation] FROM [Accounts]")),
              QStringLiteral("40702810600000000001"));
    EXPECT_EQ(GetSetting(QStringLiteral("k.sec")), QString());

    // Reconfiguration stores the settings; the caption keeps the old name.
    const QString config = writeFile(QStringLiteral("config-new.ini"),
                                     QStringLiteral("[SETTINGS]\r\nclient.name=ООО Новое\r\n"));
    {
        // Reconfiguration opens only the file dialog. The section is written "[SETTINGS]" here,
        // "[settings]" below and "[Settings]" at start-up, and all are read, so section names
        // ignore case.
        ModalScript script({chooseFile(config)});
        action("mReconfig")->trigger();
    }
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("ООО Новое"));
    // Reconfiguration stores the new name but does not refresh the caption.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TALIRON 750 - ООО Лютик"));
    // A key that decides what code runs is not taken, and the user is told.
    const QString hostile = writeFile(
        QStringLiteral("config-upd.ini"),
        QStringLiteral("[settings]\r\nupdate.location=http://elsewhere/\r\nt.pause=7\r\n"));
    QString refusal;
    {
        // The refused key is named in a box. The rest of the same file, t.pause=7, is still
        // stored, as the T.PAUSE check shows.
        ModalScript script({chooseFile(hostile), clickButton(QMessageBox::Ok, &refusal)});
        action("mReconfig")->trigger();
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("update.location"))) << refusal.toStdString();
    // The "-" default tells a missing key apart from an empty one.
    EXPECT_EQ(GetSetting(QStringLiteral("update.location"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_EQ(GetSetting(QStringLiteral("T.PAUSE")), QStringLiteral("7"));

    // An initial-data file with a bad row: the box names the place, and
    // nothing of the file is stored.
    const QString data =
        writeFile(QStringLiteral("init.xml"),
                  QStringLiteral("<i><data><t tab='Currency'><r Num='978' Chr='EUR'/></t>"
                                 "<t tab='Missing'><r a='1'/></t></data></i>"));
    // The file holds a good Currency row and a row for a missing table. The box names the failing
    // table and row, and the Currency row is not kept either, so the file is applied as a whole or
    // not at all.
    QString error;
    {
        ModalScript script({chooseFile(data), clickButton(QMessageBox::Ok, &error)});
        action("mInit")->trigger();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("Таблица Missing, строка 1"))) << error.toStdString();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Currency] WHERE [Num]='978'")), 0);
}

} // namespace
