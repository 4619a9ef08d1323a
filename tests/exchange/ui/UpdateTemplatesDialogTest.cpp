// The template update command's file dialog.
#include "common/TestInstallation.h"

#include "data/Query.h"
#include "exchange/ui/UpdateTemplatesDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the next file dialog that opens: selects the files, or cancels.
void answerFileDialog(const QStringList &files)
{
    // A zero-delay single shot runs once the event loop turns, which happens inside the file
    // dialog's own modal loop, so the dialog is the active modal widget by then.
    QTimer::singleShot(0, [files] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("UpdateTemplatesDialog"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update telex template"));
        // An empty list stands for cancelling, which UpdateTemplatesDialog must answer with an
        // empty list.
        if (files.isEmpty()) {
            dialog->reject();
            return;
        }
        // Each path is wrapped in double quotes and the paths are joined by spaces, so several
        // files are chosen in one selection.
        QStringList quoted;
        for (const QString &file : files)
            quoted.append(QLatin1Char('"') + file + QLatin1Char('"'));
        dialog->selectFile(quoted.join(QLatin1Char(' ')));
        static_cast<QDialog *>(dialog)->accept();
    });
}

} // namespace

TEST(UpdateTemplatesDialog, LoadsEveryChosenFile)
{
    TestInstallation inst;
    // TALIRON_HOME points into the test folder and is unset at the end, so later tests do not
    // inherit it.
    qputenv("TALIRON_HOME", (inst.folder() + QStringLiteral("/home")).toLocal8Bit());
    QStringList files;
    for (const QString &name : {QStringLiteral("stmtreq.txt"), QStringLiteral("syncreq.txt")}) {
        QFile file(inst.folder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SUBJECT: <Originator>\r\n");
        files.append(file.fileName());
    }

    // Cancelling returns no names and stores no template rows.
    answerFileDialog({});
    EXPECT_TRUE(UpdateTemplatesDialog().isEmpty());
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Templates")), 0);

    answerFileDialog(files);
    // The names come back upper-cased, without folder or extension, in the order chosen, and each
    // file adds a Templates row of type 1.
    EXPECT_EQ(UpdateTemplatesDialog(),
              (QStringList{QStringLiteral("STMTREQ"), QStringLiteral("SYNCREQ")}));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Templates WHERE type=1")), 2);
    qunsetenv("TALIRON_HOME");
}
