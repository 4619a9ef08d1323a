// The documents module's exchange commands as a user meets them: the file
// dialogs, the boards of an import and the error box of a stopped file.
#include "SourceDir.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "data/Database.h"

#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/ui/OneCCommands.h"
#include "widgets/dg_Tablo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers every modal window while it lives: a file dialog gets the files
// (or is cancelled when there are none), every board and message box is
// read and closed. What each showed is kept in order. A progress window is
// left alone (its labels are kept in progress).
class ModalAnswerer
{
public:
    // The answerer polls every 10 ms for as long as it lives. It must be created before the
    // command whose windows it answers, and its destruction stops the answering. Using m_timer as
    // the context ties the connection to the timer's lifetime.
    explicit ModalAnswerer(QStringList files = {}) : m_files(std::move(files))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { answer(); });
        m_timer.start(10);
    }

    // A file dialog adds only its object name here, and any other window adds its title and label
    // texts.
    QStringList shown; // "window: caption | texts"
    // Each distinct label text of a progress window is added once, in the order it was first seen.
    QStringList progress;
    // This is the folder a file dialog opened in, read before the answerer changes it.
    QString dialogFolder;

private:
    void answer()
    {
        // When no modal window is open, this tick does nothing.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // A progress window is neither closed nor added to shown, so the lists of windows stay
        // free of it.
        if (auto *bar = qobject_cast<QProgressDialog *>(modal)) {
            if (const auto *label = bar->findChild<QLabel *>();
                label && !progress.contains(label->text()))
                progress.append(label->text());
            return;
        }
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialogFolder = dialog->directory().absolutePath();
            shown.append(dialog->objectName());
            // With no files, the dialog is cancelled, which is how a test makes the command see a
            // cancel.
            if (m_files.isEmpty()) {
                dialog->reject();
                return;
            }
            // The names are typed into the name field (selectFile() leaves
            // the field alone while it has the focus), all in the folder of
            // the first, then the dialog is closed as its button does.
            dialog->setDirectory(QFileInfo(m_files.first()).absolutePath());
            QStringList names;
            for (const QString &file : std::as_const(m_files))
                names.append(QFileInfo(file).fileName());
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // One name is typed plainly. Several names are each quoted and separated by spaces, as
            // in "a.txt" "b.txt".
            name->setText(names.size() == 1
                              ? names.first()
                              : QLatin1Char('"') + names.join(QStringLiteral("\" \"")) +
                                    QLatin1Char('"'));
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            return;
        }
        // Labels with a pixmap, such as a message box's icon, and empty labels are skipped. The
        // entry reads "title | text | text".
        QStringList texts;
        for (const QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->pixmap().isNull())
                texts.append(label->text());
        shown.append(modal->windowTitle() + QStringLiteral(" | ") +
                     texts.join(QStringLiteral(" | ")));
        // Message boxes and other dialogs are accepted. A modal widget that is not a dialog is
        // recorded but left open.
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->accept();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->accept();
    }

    QStringList m_files;
    QTimer m_timer;
};

// The text is written in cp1251. The path is returned even if opening failed, and the EXPECT
// records that failure.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toCp1251(text));
    return path;
}

// insert() returns the new row's id, which is used as the AccountID of documents.
qint64 addAccount(const QString &designation)
{
    TableRecord account(QStringLiteral("Accounts"));
    account.setValue(QStringLiteral("Designation"), designation);
    return account.insert();
}

// This is one payment order section of five lines. arg(int) fills %1 with the number, and the
// two-string arg then fills %2 with the date and %3 with the payer account.
const QString kSection = QStringLiteral(
    "СекцияДокумент=Платежное поручение\r\nНомер=%1\r\nДата=%2\r\nПлательщикСчет=%3\r\n"
    "КонецДокумента\r\n");

} // namespace

// Three documents are imported. The second names an account that is not in Accounts, so 2 are
// added and the dropped account is listed in the summary.
TEST(OneCCommands, ImportShowsTheDroppedAccountsAndTheSummary)
{
    TestInstallation inst;
    QTemporaryDir dir;
    // The open dialog must start in this default import folder, as checked on the answerer's
    // dialogFolder below.
    SetSetting(QStringLiteral("1C.DEFAULTIMPORTDIR"), dir.path());
    addAccount(QStringLiteral("40702810900000000001"));
    const QString file = writeFile(
        dir, QStringLiteral("kl_to_1c.txt"),
        kSection.arg(1).arg(QStringLiteral("01.02.2024"), QStringLiteral("40702810900000000001")) +
            kSection.arg(2).arg(QStringLiteral("01.02.2024"),
                                QStringLiteral("40702810900000000002")) +
            kSection.arg(3).arg(QStringLiteral("01.02.2024"),
                                QStringLiteral("40702810900000000001")));

    ModalAnswerer answerer({file});
    EXPECT_TRUE(ImportFrom1C(nullptr));
    EXPECT_EQ(answerer.dialogFolder, QDir(dir.path()).absolutePath());
    // The two entries are the open dialog, followed by the summary box.
    ASSERT_EQ(answerer.shown.size(), 2) << answerer.shown.join(u'\n').toStdString();
    EXPECT_EQ(answerer.shown[0], QStringLiteral("OpenDialog"));
    // One box: the summary with the dropped account; no progress for one file.
    EXPECT_TRUE(answerer.shown[1].contains(QStringLiteral("Импорт 1c")));
    EXPECT_TRUE(answerer.shown[1].contains(QStringLiteral("Добавлено 2 документов.")));
    EXPECT_TRUE(answerer.shown[1].contains(QStringLiteral("40702810900000000002")));
    EXPECT_TRUE(answerer.progress.isEmpty());
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 2);
}

TEST(OneCCommands, StoppedFileShowsTheErrorAndTheNextFileIsNotRead)
{
    TestInstallation inst;
    QTemporaryDir dir;
    addAccount(QStringLiteral("40702810900000000001"));
    const QString bad = writeFile(
        dir, QStringLiteral("a.txt"),
        kSection.arg(1).arg(QStringLiteral("01.02.2024"), QStringLiteral("40702810900000000001")) +
            kSection.arg(2).arg(QStringLiteral("32.01.2024"),
                                QStringLiteral("40702810900000000001")));
    const QString good = writeFile(
        dir, QStringLiteral("b.txt"),
        kSection.arg(3).arg(QStringLiteral("01.02.2024"), QStringLiteral("40702810900000000001")));

    ModalAnswerer answerer;
    // The command is expected to return true even though the first file stopped.
    EXPECT_TRUE(ImportFrom1CFiles(nullptr, {bad, good}));
    ASSERT_EQ(answerer.shown.size(), 1) << answerer.shown.join(u'\n').toStdString();
    const QString summary = answerer.shown[0];
    EXPECT_TRUE(summary.contains(QStringLiteral("Добавлено 1 документов.")));
    EXPECT_TRUE(summary.contains(QStringLiteral("прерван")));
    EXPECT_TRUE(
        summary.contains(QStringLiteral("Подробности: Строка 8: неверная дата «32.01.2024»")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Не импортированы файлы: b.txt.")));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
}

// Each of the three files holds one document, numbered the same as its file.
TEST(OneCCommands, StopBetweenFilesKeepsTheFilesImportedAndSumsUpInOneBox)
{
    TestInstallation inst;
    QTemporaryDir dir;
    addAccount(QStringLiteral("40702810900000000001"));
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files.append(writeFile(dir, QStringLiteral("f%1.txt").arg(i),
                               kSection.arg(i).arg(QStringLiteral("01.02.2024"),
                                                   QStringLiteral("40702810900000000001"))));

    ModalAnswerer answerer;
    // Stop is pressed once the first file is in.
    QTimer stop;
    // With a 0 ms interval, the timer polls the top-level windows. It cancels a visible progress
    // window once its value reaches 1, at which point the label must read "Файл 2 из 3". The
    // wasCanceled check keeps it from cancelling twice.
    QObject::connect(&stop, &QTimer::timeout, [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *bar = qobject_cast<QProgressDialog *>(window);
                bar && bar->isVisible() && bar->value() >= 1 && !bar->wasCanceled()) {
                EXPECT_EQ(bar->windowTitle(), QStringLiteral("Импорт 1c"));
                EXPECT_TRUE(bar->findChild<QLabel *>()->text().startsWith(
                    QStringLiteral("Файл 2 из 3")));
                bar->cancel();
            }
    });
    stop.start(0);
    EXPECT_TRUE(ImportFrom1CFiles(nullptr, files));
    stop.stop();

    ASSERT_EQ(answerer.shown.size(), 1) << answerer.shown.join(u'\n').toStdString();
    EXPECT_TRUE(answerer.shown[0].contains(QStringLiteral("f1.txt импортирован.")));
    EXPECT_TRUE(answerer.shown[0].contains(
        QStringLiteral("Импорт остановлен. Не импортированы файлы: f2.txt, f3.txt.")));
    // Only f1's document is kept, and it has DocNumber 1.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT DocNumber FROM Documents")), 1);
}

TEST(OneCCommands, ExportsWriteTheChosenFileAndCancelDoesNothing)
{
    TestInstallation inst;
    // The seed templates are loaded into the database before any export runs.
    LoadTemplateFolder(Database::current(),
                       QStringLiteral(TALIRON_SOURCE_DIR "/db/seed/templates"));
    QTemporaryDir dir;
    const qint64 accountId = addAccount(QStringLiteral("40702810900000000001"));
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), accountId);
    row.setValue(QStringLiteral("DocNumber"), 5);
    row.setValue(QStringLiteral("OriginatorAccount"), QStringLiteral("40702810900000000001"));
    const int id = int(row.insert());

    {
        // With no files, the answerer cancels the save dialog. ExportTo1C then returns false, and
        // nothing else is shown.
        ModalAnswerer cancel;
        EXPECT_FALSE(ExportTo1C(nullptr, accountId, {id}));
        EXPECT_EQ(cancel.shown, QStringList{QStringLiteral("SaveDialog")});
    }
    const QString path = dir.filePath(QStringLiteral("to1c"));
    {
        ModalAnswerer answerer({path});
        EXPECT_TRUE(ExportTo1C(nullptr, accountId, {id}));
    }
    // The default extension is added to a name without one.
    QFile saved(path + QStringLiteral(".TXT"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is read back as cp1251, and the document's number must appear as a whole line.
    EXPECT_TRUE(fromCp1251(saved.readAll()).contains(QStringLiteral("\r\nНомер=5\r\n")));

    // The same document is exported to the INI format and then imported back from that file, so it
    // exists twice.
    const QString ini = dir.filePath(QStringLiteral("docs.txt"));
    {
        ModalAnswerer answerer({ini});
        EXPECT_TRUE(ExportToIni(nullptr, {id}));
    }
    {
        ModalAnswerer answerer({ini});
        EXPECT_TRUE(ImportFromIni(nullptr));
        // The expected entries are the open dialog and the import summary.
        ASSERT_EQ(answerer.shown.size(), 2);
        EXPECT_TRUE(answerer.shown[1].contains(QStringLiteral("Добавлено 1 документов.")));
    }
    // The query's AccountID=1 assumes the account added above got id 1 in the fresh installation.
    EXPECT_EQ(ScalarInt(QStringLiteral(
                  "SELECT COUNT(*) FROM Documents WHERE DocNumber=5 AND AccountID=1")),
              2);

    // A document that is gone: one error box, no file.
    ModalAnswerer failing;
    // ExportTo1CFile takes the path directly, so no file dialog is shown. Document 999 does not
    // exist.
    EXPECT_FALSE(ExportTo1CFile(nullptr, dir.filePath(QStringLiteral("x.txt")), accountId, {999}));
    ASSERT_EQ(failing.shown.size(), 1);
    EXPECT_TRUE(failing.shown[0].contains(QStringLiteral("Подробности: Документ 999 не найден.")));
    // After the failed export, no file is left at the chosen path.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.txt"))));
}
