// Processing with windows: a bank notice is shown in the text dialog and
// processing goes on when the user closes it.
#include "common/TestInstallation.h"

#include "data/Query.h"
#include "exchange/InboxProcessing.h"
#include "exchange/ui/InboxWindowNotices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(InboxWindowNotices, NoticeIsShownAndProcessingGoesOn)
{
    TestInstallation installation;
    // The first message has an envelope: a YZYZ header, subject MSG, the body "Банк закрыт" and an
    // NNNN ending. The second has no envelope. Only one window is expected, so only the notice is
    // shown.
    AddInBoxMessage(QStringLiteral("YZYZ\r\nSUBJECT: MSG\r\n:: X\r\n\r\nБанк закрыт\r\nNNNN\r\n"));
    AddInBoxMessage(QStringLiteral("без конверта"));
    QStringList shown;
    int refreshed = 0;
    // The zero-delay timer fires inside the notice's modal loop. It records the title and the
    // text, then clicks the visible "Закрыть" button so processing goes on.
    QTimer::singleShot(0, [&shown] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shown.append(modal->windowTitle());
        shown.append(modal->findChild<QPlainTextEdit *>()->toPlainText());
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->text() == QStringLiteral("Закрыть"))
                b->click();
        }
    });
    // The callback counts its calls. Two calls are expected, one for each message.
    InboxWindowNotices notices(nullptr, {}, [&refreshed] { ++refreshed; });
    const InboxReport report = ProcessInBox(notices);
    EXPECT_EQ(report.messages.size(), 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Поступило сообщение из банка"));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Банк закрыт")));
    EXPECT_EQ(refreshed, 2);
    // Both messages end up marked Processed, the one shown in a window and the one without an
    // envelope.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 2);
}

} // namespace
