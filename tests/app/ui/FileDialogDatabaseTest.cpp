// A file dialog over the folder of the open database, then a write from a
// second process (a scheduled taliron-cli), then a write of the window's own:
// nothing is lost and SQLite keeps its -wal and -shm. A dialog that opened the
// files it lists to tell their type would close a descriptor of the database
// in this process and so drop SQLite's locks: the other process would then
// take the database as its own alone and remove the -wal and -shm on exit.
#include "common/CliProcess.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows the dialog until its file list has the folder's files with their
// pictures and types, then cancels it.
void browse(FileDialog &dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    QElapsedTimer waited;
    waited.start();
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    while (waited.elapsed() < 5000 && model->rowCount(folder) < 3)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Pictures and types are gathered in the background as the list asks for them.
    for (int row = 0; row < model->rowCount(folder); ++row) {
        model->data(model->index(row, 0, folder), Qt::DecorationRole);
        model->data(model->index(row, 2, folder), Qt::DisplayRole);
    }
    while (waited.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    dialog.reject();
}

TEST(FileDialog, BrowsingTheDatabaseFolderCostsNoCommittedRow)
{
    SKIP_ON_POSTGRES();
    TestInstallation installation;
    const QString path = installation.path();
    SetSetting(QStringLiteral("test.before"), QStringLiteral("1"));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));

    FileDialog dialog(nullptr, QStringLiteral("Выбор файла"), installation.folder(),
                      QStringLiteral("Все файлы (*)"));
    browse(dialog);

    const CliResult cli =
        runCliTrimmed({QStringLiteral("setting"), QStringLiteral("set"), QStringLiteral("--db"),
                       path, QStringLiteral("test.cli"), QStringLiteral("2")});
    ASSERT_EQ(cli.code, 0) << cli.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
    SetSetting(QStringLiteral("test.after"), QStringLiteral("3"));

    // A connection of its own sees all three rows.
    auto reader = Database::open(path);
    Query rows(*reader, QStringLiteral("SELECT COUNT(*) FROM Settings WHERE [Key] IN "
                                       "('test.before','test.cli','test.after')"));
    rows.open();
    EXPECT_EQ(rows.field(0).asInteger(), 3);
}

TEST(FileDialog, TheOpenDatabaseIsNotChosenAsAnotherFile)
{
    SKIP_ON_POSTGRES();
    TestInstallation installation;
    EXPECT_TRUE(FileDialog::isOpenDatabaseFile(installation.path()));
    EXPECT_TRUE(FileDialog::isOpenDatabaseFile(installation.path() + QStringLiteral("-wal")));
    EXPECT_FALSE(FileDialog::isOpenDatabaseFile(installation.folder() + QStringLiteral("/x.txt")));

    FileDialog dialog(nullptr, QStringLiteral("Загрузка"), installation.folder());
    dialog.selectFile(installation.path());
    QString warned;
    QTimer::singleShot(0, [&warned] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            warned = box->text();
            box->accept();
        }
    });
    dialog.accept();
    EXPECT_TRUE(warned.contains(QStringLiteral("база данных программы"))) << warned.toStdString();
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
}

} // namespace
