// The bookkeeping shared by the document dialogs, without windows: numbering,
// the header of a new document, copies, the send queue and the history row.
#include "common/TestInstallation.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Opened with an existing ID to edit that document; the tests open it with 0 and then call append
// to start a new row in the same data set.
const QString kDocumentQuery = QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID");

// Brace-initialised in field order {docClass, number, date, account, direction}. For example {101,
// 500, QDate(2024, 3, 5), 1, 1} is account 1 with Direction 1, the received side.
struct Doc
{
    int docClass;
    int number;
    QDate date = QDate(2024, 3, 5);
    qint64 account = 1;
    int direction = 0;
};

// Inserts straight into Documents and returns the new ID from insert. Only these five columns are
// set; status, sign, uid and history rows are left to whatever the table gives them.
qint64 addDocument(const Doc &doc)
{
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), doc.account);
    row.setValue(QStringLiteral("DocClass"), doc.docClass);
    row.setValue(QStringLiteral("DocNumber"), doc.number);
    row.setValue(QStringLiteral("TheDate"), doc.date);
    row.setValue(QStringLiteral("Direction"), doc.direction);
    return row.insert();
}

// Every document gets the default date 2024-03-05, account 1 and Direction 0. Inserting them in
// list order makes that order their creation order.
QList<Doc> numbered(int docClass, std::initializer_list<int> numbers)
{
    QList<Doc> docs;
    for (int n : numbers)
        docs.append({docClass, n});
    return docs;
}

// Each case starts from its own fresh installation, so the existing documents of one case never
// reach another.
struct NumberingCase
{
    const char *what;
    // The order matters for the wrap cases, which judge by the most recently created documents
    // rather than by the largest number.
    QList<Doc> existing; // in the order they were created
    int docClass;
    int expected;
};

// gtest prints the parameter with this in failure messages instead of dumping the struct's bytes.
void PrintTo(const NumberingCase &c, std::ostream *os)
{
    *os << c.what;
}

class NumberingTest : public ::testing::TestWithParam<NumberingCase>
{
};

} // namespace

TEST_P(NumberingTest, NextNumber)
{
    // Declared first so the database exists before the documents are added, and it is gone when
    // the test ends.
    TestInstallation installation;
    for (const Doc &doc : GetParam().existing)
        addDocument(doc);
    // Always asks for account 1 on 2024-03-05, so a case's documents take part only when they
    // share that account, that year and the direction.
    EXPECT_EQ(NewDocumentNumber(1, GetParam().docClass, QDate(2024, 3, 5)), GetParam().expected);
}

// The expectations, traced. Class 0 numbers 5 and 7 make class 101 continue at 8, but class 202
// starts at 1. In "wrap reads the last eight by creation" nine documents exist, so the
// first-created 9 falls outside the last eight; the expected 2 follows the 1 created after it. A
// class-0 999 does not make class 101 wrap: 5 and 6 still give 7.
INSTANTIATE_TEST_SUITE_P(
    DocumentRules, NumberingTest,
    ::testing::Values(
        NumberingCase{"first of the account, class and year", {}, 101, 1},
        NumberingCase{"the next", numbered(101, {1}), 101, 2},
        NumberingCase{"payments continue the imported class 0", numbered(0, {5, 7}), 101, 8},
        NumberingCase{"other classes ignore class 0", numbered(0, {7}), 202, 1},
        NumberingCase{"each class on its own", numbered(202, {4}), 203, 1},
        NumberingCase{"restart in a new year",
                      {{101, 50, QDate(2023, 12, 31)}, {101, 60, QDate(2025, 1, 1)}},
                      101,
                      1},
        NumberingCase{"last day of the year counts", {{101, 9, QDate(2024, 12, 31)}}, 101, 10},
        NumberingCase{"other accounts ignored", {{101, 40, QDate(2024, 3, 5), 2}}, 101, 1},
        NumberingCase{"received documents ignored", {{101, 500, QDate(2024, 3, 5), 1, 1}}, 101, 1},
        NumberingCase{"wrap after 999", numbered(101, {992, 993, 994, 995, 996, 997, 998, 999}),
                      101, 1},
        NumberingCase{"wrap continues", numbered(101, {995, 996, 997, 998, 999, 1, 2, 3}), 101, 4},
        NumberingCase{"wrap reads the last eight by creation",
                      numbered(202, {9, 1, 999, 950, 951, 952, 953, 954, 955}), 202, 2},
        NumberingCase{
            "wrap looks at class 101 only", {{101, 5}, {101, 6}, {0, 999}, {0, 300}}, 101, 7}),
    [](const ::testing::TestParamInfo<NumberingCase> &param) {
        // gtest test names may hold only letters, digits and underscores, so "the next" becomes
        // "the_next". The descriptions are all distinct, so the names stay unique.
        std::string name = param.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(DocumentRules, PaymentNumberStaysWithinThreeDigits)
{
    EXPECT_EQ(PaymentDocNumber(1), 1);
    EXPECT_EQ(PaymentDocNumber(999), 999);
    // Any value past 999 comes back as 1; both 1000 and 1001 give 1.
    EXPECT_EQ(PaymentDocNumber(1000), 1);
    EXPECT_EQ(PaymentDocNumber(1001), 1);
}

namespace {

class DocumentRulesTest : public ::testing::Test
{
protected:
    // Runs after the installation member has been constructed, so these rows go into the fresh
    // database. The second account inserted is the one the header test expects to be chosen.
    void SetUp() override
    {
        ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                               "('40702840900000000001')"));
        ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                               "('40702810600000000001')"));
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО \"Альфа\""));
        SetSetting(QStringLiteral("bank.name"), QStringLiteral("АО Банк"));
        // Reloads after writing, so the new client and bank names are read when a new document's
        // Originator and OriginatorBank are filled.
        LoadSettingsPool();
    }

    qint64 eventCount(qint64 id)
    {
        return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=") +
                         IntToText(id));
    }

    TestInstallation installation;
};

} // namespace

TEST_F(DocumentRulesTest, NewDocumentGetsItsHeaderAndOneHistoryRow)
{
    // A payment numbered 41 for account 2 in 2024, so the next number for that account and year is
    // 42.
    addDocument({101, 41, QDate(2024, 2, 1), 2});
    // Account 0 and a null date leave both to ResolveDocumentContext to choose.
    DocumentContext context{0, {}, DocClassPayment};
    ResolveDocumentContext(context);
    EXPECT_EQ(context.accountId, 2); // the rouble account, not the first row
    EXPECT_EQ(context.date, QDate::currentDate());
    // Fixed after resolving, so the number and the stored date do not depend on today.
    context.date = QDate(2024, 3, 5);

    DataRecord record(kDocumentQuery);
    record.open(0);
    record.append();
    // The number is computed from the overridden date, so the 2024 document numbered 41 is
    // counted.
    FillNewDocument(record, context, NewDocumentNumber(2, DocClassPayment, context.date));
    const qint64 id = PostDocument(record);

    const auto row = OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(id));
    EXPECT_EQ(row->value(QStringLiteral("DocNumber")).toInt(), 42);
    EXPECT_EQ(row->value(QStringLiteral("AccountID")).toInt(), 2);
    EXPECT_EQ(row->value(QStringLiteral("DocClass")).toInt(), 101);
    EXPECT_EQ(row->field(QStringLiteral("TheDate")).asDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(row->value(QStringLiteral("Originator")).toString(), QStringLiteral("ООО \"Альфа\""));
    EXPECT_EQ(row->value(QStringLiteral("OriginatorAccount")).toString(),
              QStringLiteral("40702810600000000001"));
    EXPECT_EQ(row->value(QStringLiteral("OriginatorBank")).toString(), QStringLiteral("АО Банк"));
    // Only the length of the generated uid is fixed, not its content.
    EXPECT_EQ(row->value(QStringLiteral("uid")).toString().size(), 35);
    // Typed in the program: outgoing, money leaving the account, "Новый".
    EXPECT_EQ(row->value(QStringLiteral("Status")).toString(), QStringLiteral("Новый"));
    EXPECT_EQ(row->value(QStringLiteral("Sign")).toInt(), -1);
    EXPECT_EQ(row->value(QStringLiteral("Direction")).toInt(), 0);

    const auto events = OpenQuery(QStringLiteral("SELECT * FROM DocEvents"));
    ASSERT_EQ(events->recordCount(), 1);
    EXPECT_EQ(events->value(QStringLiteral("DocumentID")).toLongLong(), id);
    EXPECT_EQ(events->value(QStringLiteral("Status")).toString(), QStringLiteral("Введен"));
    EXPECT_EQ(events->value(QStringLiteral("AUser")).toString(), QStringLiteral("Admin"));

    // Editing writes no history row.
    record.open(id);
    record.edit();
    record.setValue(QStringLiteral("Details"), QStringLiteral("оплата"));
    PostDocument(record);
    EXPECT_EQ(eventCount(id), 1);
}

TEST_F(DocumentRulesTest, UserNameWithAQuoteStillGetsItsHistoryRow)
{
    // Holds both a single and a double quote, and the history row is expected to keep the name
    // exactly as written.
    TData::instance().login().CurrentUser = QStringLiteral("O'Brien \"boss\"");
    DataRecord record(kDocumentQuery);
    record.open(0);
    record.append();
    // Only the number is set; the history row is expected even for such a bare document.
    record.setValue(QStringLiteral("DocNumber"), 1);
    const qint64 id = PostDocument(record);
    EXPECT_EQ(
        ScalarText(QStringLiteral("SELECT AUser FROM DocEvents WHERE DocumentID=") + IntToText(id)),
        QStringLiteral("O'Brien \"boss\""));
}

TEST_F(DocumentRulesTest, CopyKeepsEverythingButTheDocumentsOwnMarks)
{
    // A source with every column filled.
    TableRecord source(QStringLiteral("Documents"));
    // Used only for its field definitions, to reach every column of Documents.
    const auto columns = OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=0"));
    for (const FieldDef &def : columns->fieldDefs()) {
        // ID is skipped so that insert assigns it.
        if (def.name == u"ID")
            continue;
        switch (def.kind) {
        case FieldKind::Integer:
        case FieldKind::Boolean:
            // DocClass gets 101, and every other integer or boolean column gets 1.
            source.setValue(def.name, def.name == u"DocClass" ? 101 : 1);
            break;
        case FieldKind::Double:
        case FieldKind::Money:
            source.setValue(def.name, 12.5);
            break;
        case FieldKind::DateTime:
            // A January date, so the copy's March date shows that TheDate was replaced rather than
            // copied.
            source.setValue(def.name, QDate(2024, 1, 15));
            break;
        default:
            // Text columns get distinct values, so any column left uncopied shows as a difference.
            source.setValue(def.name, QStringLiteral("v ") + def.name);
        }
    }
    const qint64 sourceId = source.insert();

    DataRecord record(kDocumentQuery);
    // Opening the source and appending puts the new row in the same data set that
    // CopyRecordColumns fills from sourceId.
    record.open(sourceId);
    record.append();
    CopyRecordColumns(record, sourceId);
    const DocumentContext context{2, QDate(2024, 3, 5), DocClassPayment};
    ApplyDocumentCopyRules(record, context, 7);
    const qint64 copyId = PostDocument(record);
    ASSERT_NE(copyId, sourceId);

    const auto from =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(sourceId));
    const auto to =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(copyId));
    // The only columns allowed to differ. AccountID is not listed, so the copy must keep the
    // source's account although the context carries 2.
    const QStringList changed = {
        QStringLiteral("ID"),       QStringLiteral("uid"),        QStringLiteral("Status"),
        QStringLiteral("IconName"), QStringLiteral("Color"),      QStringLiteral("Caption"),
        QStringLiteral("TheDate"),  QStringLiteral("DocNumber"),  QStringLiteral("ev"),
        QStringLiteral("evdate"),   QStringLiteral("complydate"), QStringLiteral("receivedate")};
    for (int i = 0; i < from->fieldCount(); ++i) {
        const QString name = from->fieldDef(i).name;
        if (!changed.contains(name)) {
            // Streams the column name so a failure names it.
            EXPECT_EQ(to->value(i), from->value(i)) << name.toStdString();
        }
    }
    EXPECT_NE(to->value(QStringLiteral("uid")), from->value(QStringLiteral("uid")));
    EXPECT_EQ(to->value(QStringLiteral("Status")).toString(), QStringLiteral("Новый"));
    for (const char *cleared :
         {"IconName", "Color", "Caption", "ev", "evdate", "complydate", "receivedate"})
        EXPECT_TRUE(to->value(QString::fromLatin1(cleared)).isNull()) << cleared;
    EXPECT_EQ(to->field(QStringLiteral("TheDate")).asDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(to->value(QStringLiteral("DocNumber")).toInt(), 7);
    EXPECT_EQ(eventCount(copyId), 1);
    // The source went in through TableRecord, so it has no history row of its own.
    EXPECT_EQ(eventCount(sourceId), 0);
}

TEST_F(DocumentRulesTest, SavingAQueuedDocumentWithdrawsIt)
{
    const qint64 queued = addDocument({101, 3});
    const qint64 other = addDocument({101, 4});
    // Puts the document in the queued state with the SEND icon, the state that
    // WithdrawFromSendQueue looks for.
    SetDocumentStatus(queued, DocStatus::Queued(), DocStatus::QueuedColor, false,
                      QStringLiteral("SEND"));
    AddOutBoxMessage(1, queued, QStringLiteral("0001.x"), QStringLiteral("m"),
                     QStringLiteral("PAYMENT.RUR"), 1, QStringLiteral("t"));
    // A second queued message for another document checks that only the withdrawn document's
    // message is removed.
    AddOutBoxMessage(1, other, QStringLiteral("0001.y"), QStringLiteral("m"),
                     QStringLiteral("PAYMENT.RUR"), 1, QStringLiteral("t"));

    DataRecord record(kDocumentQuery);
    record.open(queued);
    // Outside edit mode the call returns false, and the later checks show nothing was changed.
    EXPECT_FALSE(WithdrawFromSendQueue(record)); // not being edited
    record.edit();
    EXPECT_TRUE(WithdrawFromSendQueue(record));
    PostDocument(record);

    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(queued));
    EXPECT_EQ(row->value(QStringLiteral("Status")).toString(), QStringLiteral("Новый"));
    EXPECT_EQ(row->value(QStringLiteral("Color")).toInt(), 0);
    EXPECT_TRUE(row->value(QStringLiteral("IconName")).isNull());
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE DocumentID=") +
                        IntToText(queued)),
              0);
    // The other document's message is the one left.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);

    // A document not in the queue keeps its status.
    record.open(queued);
    record.edit();
    EXPECT_FALSE(WithdrawFromSendQueue(record));
}

TEST(DocumentCli, NextNumber)
{
    QString db;
    TestInstallation installation;
    // Class 0 numbered 17 on the default 2024 date; class 101 continues from it.
    addDocument({0, 17});
    // A 2023 document counts only for dates in 2023.
    addDocument({101, 900, QDate(2023, 6, 1)});
    db = installation.path();
    // Closed before the separate process opens the same installation, so the test's own connection
    // is not holding it.
    TData::instance().CloseDatabase();
    const auto run = [&db](const QStringList &extra) {
        QProcess process;
        process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
                      QStringList{QStringLiteral("next-number"), QStringLiteral("--db"), db} +
                          extra);
        // Waits up to 60 seconds; the pair holds the exit code and the standard output.
        process.waitForFinished(60000);
        return qMakePair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
    };
    const QStringList account = {QStringLiteral("--account"), QStringLiteral("1")};
    EXPECT_EQ(run(account + QStringList{QStringLiteral("--class"), QStringLiteral("101"),
                                        QStringLiteral("--date"), QStringLiteral("2024-03-05")}),
              qMakePair(0, QStringLiteral("18\n")));
    EXPECT_EQ(run(account + QStringList{QStringLiteral("--class"), QStringLiteral("101"),
                                        QStringLiteral("--date"), QStringLiteral("2023-12-31")}),
              qMakePair(0, QStringLiteral("901\n")));
    EXPECT_EQ(run(account + QStringList{QStringLiteral("--class"), QStringLiteral("202"),
                                        QStringLiteral("--date"), QStringLiteral("2024-03-05")}),
              qMakePair(0, QStringLiteral("1\n")));
    // A class that is not a number ends with exit code 2; the output is not checked.
    EXPECT_EQ(run(account + QStringList{QStringLiteral("--class"), QStringLiteral("x"),
                                        QStringLiteral("--date"), QStringLiteral("2024-03-05")})
                  .first,
              2);
}
