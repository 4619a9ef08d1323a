// The command runner: the hourglass while a command works, the arrow over a
// dialog it opens, one error box for a failure, the cursor always given back.
#include "data/DbError.h"
#include "widgets/CommandRunner.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

Qt::CursorShape overrideShape()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor; // BitmapCursor: none set
}

TEST(CommandRunner, ADialogOfABusyCommandShowsTheArrowAndTheHourglassReturns)
{
    Qt::CursorShape insideDialog = Qt::BitmapCursor;
    Qt::CursorShape afterDialog = Qt::BitmapCursor;
    const bool ran = RunCommand(nullptr, [&] {
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            insideDialog = overrideShape();
            dialog.accept();
        });
        dialog.exec();
        afterDialog = overrideShape();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(insideDialog, Qt::ArrowCursor);
    EXPECT_EQ(afterDialog, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(CommandRunner, AFailureGivesOneBoxAndLeavesNoCursorBehind)
{
    int boxes = 0;
    QString text;
    Qt::CursorShape overBox = Qt::BitmapCursor;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++boxes;
            text = box->text();
            overBox = overrideShape();
            box->accept();
        }
    });
    poll.start(5);
    // A dialog left open when the command fails takes no cursor of ours along.
    std::unique_ptr<QDialog> leftOpen;
    const bool ran = RunCommand(nullptr, [&] {
        leftOpen = std::make_unique<QDialog>();
        leftOpen->setModal(true);
        leftOpen->show();
        throw DbError(QStringLiteral("disk I/O error"), QStringLiteral("SELECT 1"));
    });
    poll.stop();
    EXPECT_FALSE(ran);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text,
              QStringLiteral("Ошибка при работе с базой данных.\n\nПодробности: disk I/O error"));
    EXPECT_EQ(overBox, Qt::BitmapCursor); // the hourglass is gone before the box
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    leftOpen.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
