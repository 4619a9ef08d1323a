// Which users a list may delete, on a real installation.
#include "common/TestInstallation.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "modules/ColumnCaptions.h"
#include "modules/RecordDeletion.h"

#include <gtest/gtest.h>

namespace {

// The name is put into the SQL as a quoted literal through QuotedStr.
qint64 userId(const QString &name)
{
    return ScalarInt(QStringLiteral("SELECT ID FROM [Users] WHERE [Name]=") + QuotedStr(name));
}

struct Users
{
    qint64 admin, cashier, chief;
};

// Beside "Admin": "Кассир" who may send, "Главбух" who may change settings.
Users addUsers()
{
    // These two users are added beside the installation's own Admin, so the table holds three
    // users.
    ExecSQL(QStringLiteral("INSERT INTO [Users] ([Name],[acPost],[acSettings]) VALUES "
                           "('Кассир',1,0),('Главбух',0,1)"));
    return {userId(QStringLiteral("Admin")), userId(QStringLiteral("Кассир")),
            userId(QStringLiteral("Главбух"))};
}

TEST(RecordDeletion, UsersKeepTheLoggedInOneAndAnAdministrator)
{
    TestInstallation installation; // "Admin" with both rights
    const auto [admin, cashier, chief] = addUsers();
    // Each case gives the IDs to delete, who is logged in, and either a word the refusal must
    // contain or nullptr when deletion is allowed.
    const struct
    {
        QList<qint64> ids;
        QString currentUser;
        const char16_t *refusal; // a word of the reason; nullptr: allowed
    } cases[] = {
        {{cashier}, QStringLiteral("Admin"), nullptr},
        {{chief}, QStringLiteral("Admin"), nullptr},
        {{admin}, QStringLiteral("admin"), u"выполнен вход"}, // any case
        {{admin}, QStringLiteral("Кассир"), nullptr},         // Главбух stays
        {{admin, chief}, QStringLiteral("Кассир"), u"последнего"},
        {{cashier, chief}, QStringLiteral("Кассир"), u"выполнен вход"},
    };
    // Deleting yourself is refused whatever the letter case of the login name. Deleting Admin
    // while Кассир is logged in is allowed because Главбух still holds the settings right.
    // Deleting Admin and Главбух together would leave nobody with that right, so it is refused
    // with "последнего".
    for (const auto &c : cases) {
        const QString refusal =
            DeletionRefusal(QStringLiteral("Users"), c.ids, c.currentUser);
        if (c.refusal)
            EXPECT_TRUE(refusal.contains(QString::fromUtf16(c.refusal))) << qPrintable(refusal);
        else
            EXPECT_TRUE(refusal.isEmpty()) << qPrintable(refusal);
    }
    // Other tables have no such rule, and nothing was deleted.
    EXPECT_TRUE(DeletionRefusal(QStringLiteral("Documents"), {admin}, QStringLiteral("Admin"))
                    .isEmpty());
    // DeletionRefusal only judges; the table still holds all three users.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users]")), 3);
}

// The rows go together or not at all: refused, declined, or one failing row
// leave every row in place; the confirmation is asked only when the rule allows.
TEST(RecordDeletion, DeletesAllOrNothingAfterTheRuleAndTheQuestion)
{
    TestInstallation installation; // "Admin" with both rights
    const auto [admin, cashier, chief] = addUsers();
    const auto users = [] { return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users]")); };
    // Builds the deletion callback. It deletes the IDs in order and throws when it reaches failAt,
    // after the earlier rows are already gone. The tests pass 0 where every ID should be deleted.
    const auto deleteEach = [](const QList<qint64> &ids, qint64 failAt) {
        return [ids, failAt] {
            for (qint64 id : ids) {
                if (id == failAt)
                    throw DbError(QStringLiteral("refused"));
                DeleteTableRow(QStringLiteral("Users"), QStringLiteral("ID"), id);
            }
        };
    };

    int asked = 0;
    // Counts each question and always answers yes.
    const auto yes = [&asked] { return ++asked > 0; };
    // A refused deletion never reaches the question: asked stays 0, and the callback is not run.
    DeletionResult result = DeleteRecords(QStringLiteral("Users"), {admin}, QStringLiteral("Admin"),
                                          yes, deleteEach({admin}, 0));
    EXPECT_TRUE(result.refusal.contains(QStringLiteral("выполнен вход")));
    EXPECT_FALSE(result.deleted);
    EXPECT_EQ(asked, 0);

    // Answering no gives no refusal and no deletion.
    result = DeleteRecords(QStringLiteral("Users"), {cashier}, QStringLiteral("Admin"),
                           [] { return false; }, deleteEach({cashier}, 0));
    EXPECT_TRUE(result.refusal.isEmpty());
    EXPECT_FALSE(result.deleted);
    EXPECT_EQ(users(), 3);

    // The callback throws on the second row, and the DbError passes through DeleteRecords. The
    // cashier row, already deleted by then, is back afterwards, so the deletion is all or nothing.
    EXPECT_THROW(DeleteRecords(QStringLiteral("Users"), {cashier, chief}, QStringLiteral("Admin"),
                               yes, deleteEach({cashier, chief}, chief)),
                 DbError);
    EXPECT_EQ(users(), 3) << "the first row came back with the failing second";

    // Both rows go, leaving only Admin.
    result = DeleteRecords(QStringLiteral("Users"), {cashier, chief}, QStringLiteral("Admin"), yes,
                           deleteEach({cashier, chief}, 0));
    EXPECT_TRUE(result.deleted);
    EXPECT_EQ(users(), 1);
}

TEST(ColumnCaptions, ShippedViewsReadRussian)
{
    const struct
    {
        const char *view, *field;
        const char16_t *caption;
    } cases[] = {
        {"v_bnkseek", "BIC", u"БИК"},          {"v_BNKSEEK", "REAL", u"Статус"},
        {"v_bnkseek", "ADDRESS", u"Адрес"},    {"v_Users", "acPost", u"Право отправки"},
        {"v_Users", "Name", u"Пользователь"},  {"v_bnkseek", "NAME", u"Наименование"},
        {"v_InBox", "PostID", u"Номер"},       {"v_InBox", "Processed", u"Обработано"},
        {"v_v138_svo", "CLIENTNAME", u"Клиент"}, {"v_v138_svo", "Account", u"Счет"},
        {"v_Documents", "Amount", u"Сумма"},   {"v_other", "Unknown", u"Unknown"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultColumnCaption(QString::fromLatin1(c.view), QString::fromLatin1(c.field)),
                  QString::fromUtf16(c.caption))
            << c.view << "." << c.field;
}

} // namespace
