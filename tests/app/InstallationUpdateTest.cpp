// A database made by an earlier version of the program is brought up to the
// installation schema when it is opened: the out-box gets its WrittenAt
// column, and a message queued without a reference gets one, so it is sent
// under the same reference however often it goes.
#include "app/Installation.h"
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/Query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(UpdateInstallation, AnEarlierOutBoxGetsItsColumnAndEveryMessageAReference)
{
    SKIP_ON_POSTGRES();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("pw"), {});
    {
        auto old = Database::open(path);
        for (const char *statement :
             {"ALTER TABLE OutBox DROP COLUMN WrittenAt",
              "INSERT INTO OutBox (Title, MsgType, Message) VALUES ('a', 'MSG', 'one')",
              "INSERT INTO OutBox (Title, MsgType, Message, ReferenceID) VALUES ('b', 'MSG', "
              "'two', '')",
              "INSERT INTO OutBox (Title, MsgType, Message, ReferenceID) VALUES ('c', 'MSG', "
              "'three', '0000.kept')"}) {
            Query step(*old, QString::fromUtf8(statement));
            step.setJetDialect(false);
            step.exec();
        }
    }
    TData::instance().OpenDatabase(path);
    EXPECT_TRUE(Database::current()
                    .columnNames(QStringLiteral("OutBox"))
                    .contains(QStringLiteral("WrittenAt"), Qt::CaseInsensitive));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(DISTINCT ReferenceID) FROM OutBox WHERE "
                                       "ReferenceID<>''")),
              3);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT ReferenceID FROM OutBox WHERE Title='c'")),
              QStringLiteral("0000.kept"));
    // Opened again, nothing changes.
    const QString first =
        ScalarText(QStringLiteral("SELECT ReferenceID FROM OutBox WHERE Title='a'"));
    TData::instance().OpenDatabase(path);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT ReferenceID FROM OutBox WHERE Title='a'")), first);
    TData::instance().CloseDatabase();
}

} // namespace
