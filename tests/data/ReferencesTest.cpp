// References, status writes, the out-box queue and stored imported payments,
// on a real installation database.
#include "common/TestInstallation.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "data/MetaDoc.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Inserts one minimal Documents row for account 1 and returns its new ID. Status and icon default
// to empty text, so a test that needs a starting status or icon passes them in.
qint64 insertDocument(const QString &status = {}, const QString &icon = {})
{
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), 1);
    row.setValue(QStringLiteral("DocClass"), 101);
    row.setValue(QStringLiteral("DocNumber"), 7);
    row.setValue(QStringLiteral("Status"), status);
    row.setValue(QStringLiteral("IconName"), icon);
    return row.insert();
}

// Shorthand for ScalarText. Tests use it to read one column of a table that holds a single row.
QString text(const QString &sql)
{
    return ScalarText(sql);
}

} // namespace

// For each case the setting is set or removed, then NewReference must give 35 characters: a
// 4-digit prefix and a dot, then 30 random characters. For example, a stored "17" becomes "0017.",
// while text that is not all digits, an empty value and a missing setting all give "0000.".
TEST(References, NewReferenceStartsWithTheClientNumberPadded)
{
    TestInstallation inst;
    const struct
    {
        // A nullptr means the setting is deleted rather than stored empty, so the missing-key path
        // and the empty-value path are each tested.
        const char16_t *stored; // nullptr: no setting at all
        const char16_t *prefix;
    } cases[] = {
        {nullptr, u"0000."}, {u"17", u"0017."},  {u"4711", u"4711."},
        {u"abc", u"0000."},  {u"12a", u"0000."}, {u"", u"0000."},
    };
    // The random part may only use the 32 symbols 0-9 and a-v.
    const QRegularExpression randomPart(QStringLiteral("^[0-9a-v]{30}$"));
    for (const auto &c : cases) {
        // DeleteSetting gets the key in upper case while SetSetting gets it in lower case; keys
        // match in any case, so both reach the same row.
        if (c.stored)
            SetSetting(QStringLiteral("client.number"), QString::fromUtf16(c.stored));
        else
            DeleteSetting(QStringLiteral("CLIENT.NUMBER"));
        const QString id = NewReference();
        // Prints the reference with any failing expectation, so a failure shows which case it came
        // from.
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(id.size(), 35);
        EXPECT_TRUE(id.startsWith(QString::fromUtf16(c.prefix)));
        // mid(5) skips the four digits and the dot of the prefix.
        EXPECT_TRUE(randomPart.match(id.mid(5)).hasMatch());
    }
}

// 200 references made in quick succession must all differ. 200 × 30 random characters gives 6000
// draws, so a generator that used only part of the 32 symbols would fail the final count.
TEST(References, ReferencesMadeInOneSecondDiffer)
{
    TestInstallation inst;
    SetSetting(QStringLiteral("client.number"), QStringLiteral("25"));
    QSet<QString> seen;
    QSet<QChar> characters;
    for (int i = 0; i < 200; ++i) {
        const QString id = NewReference();
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
        for (QChar c : id.mid(5))
            characters.insert(c);
    }
    // Every one of the 32 characters turns up in 6000 draws.
    EXPECT_EQ(characters.size(), 32);
}

// DocumentReference creates a refs row on its first call and returns the same reference on later
// calls. FindReference only looks up and gives empty text when there is none. The key is the pair
// of data ID and table code.
TEST(References, DocumentReferenceIsMadeOnceAndFoundAgain)
{
    TestInstallation inst;
    const qint64 doc = insertDocument();
    // Before any DocumentReference call no reference exists, and the lookup must not create one.
    EXPECT_EQ(FindReference(doc, RefTabDocuments), QString());

    const QString ref = DocumentReference(doc, RefTabDocuments);
    EXPECT_EQ(DocumentReference(doc, RefTabDocuments), ref);
    EXPECT_EQ(FindReference(doc, RefTabDocuments), ref);
    EXPECT_EQ(FindReference(doc, RefTabV138Spd), QString()) << "the table code is part of the key";
    // The second DocumentReference call reused the row instead of adding one.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM refs")), 1);
    // A new reference starts in state RefStateCreated, kept in column p.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT p FROM refs")), RefStateCreated);

    EXPECT_EQ(ReferenceDataID(ref), doc);
    // An unknown reference maps to data ID 0.
    EXPECT_EQ(ReferenceDataID(QStringLiteral("0000.unknown")), 0);
    // Text with quotes and SQL in it is taken as a reference value and matches nothing, so it is
    // never spliced into the statement as SQL.
    EXPECT_EQ(ReferenceDataID(QStringLiteral("x' OR '1'='1")), 0);

    // SetReferenceState overwrites p in the row of that reference.
    SetReferenceState(ref, RefStateAccepted);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT p FROM refs")), RefStateAccepted);
}

// SetStatusByReference follows the reference's table code to Documents or v138_spd and writes
// status, color and icon into the row that has the reference's data ID. Double quotes are removed
// from the stored status.
TEST(References, StatusByReferenceReachesTheRowOfItsTable)
{
    TestInstallation inst;
    // The starting icon OLD makes the icon write of the first call visible.
    const qint64 doc = insertDocument(QStringLiteral("Новый"), QStringLiteral("OLD"));
    TableRecord spd(QStringLiteral("v138_spd"));
    spd.setValue(QStringLiteral("Status"), QStringLiteral("Новый"));
    const qint64 certificate = spd.insert();

    const QString docRef = DocumentReference(doc, RefTabDocuments);
    // This reference carries table code RefTabV138Spd, so the same call must reach v138_spd
    // instead of Documents.
    const QString spdRef = DocumentReference(certificate, RefTabV138Spd);

    SetStatusByReference(docRef, QStringLiteral("Принят \"банком\""), DocStatus::ReplyColor,
                         QStringLiteral("INPROGRESS"));
    // The double quotes around the word are gone from the stored status.
    EXPECT_EQ(text(QStringLiteral("SELECT Status FROM Documents")),
              QStringLiteral("Принят банком"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT Color FROM Documents")), DocStatus::ReplyColor);
    EXPECT_EQ(text(QStringLiteral("SELECT IconName FROM Documents")), QStringLiteral("INPROGRESS"));

    // An empty icon leaves the icon as it is.
    SetStatusByReference(spdRef, DocStatus::Queued(), DocStatus::QueuedColor, QString());
    EXPECT_EQ(text(QStringLiteral("SELECT Status FROM v138_spd")), DocStatus::Queued());
    EXPECT_EQ(text(QStringLiteral("SELECT IconName FROM v138_spd")), QString());

    // A reference whose table code names no table, and an unknown reference,
    // change nothing and do not fail.
    Database::current().executeScript(
        QStringLiteral(
            "INSERT INTO refs (referenceID,datatab,dataid,p) VALUES ('0000.odd',5,%1,0);")
            .arg(doc));
    // This refs row was inserted by hand with table code 5, which names no table; the call must
    // return without throwing.
    SetStatusByReference(QStringLiteral("0000.odd"), QStringLiteral("X"), 1, QStringLiteral("Y"));
    // "0000.none" has no refs row at all.
    SetStatusByReference(QStringLiteral("0000.none"), QStringLiteral("X"), 1, QStringLiteral("Y"));
    // Documents still shows the status of the first call, so neither odd call wrote to it.
    EXPECT_EQ(text(QStringLiteral("SELECT Status FROM Documents")),
              QStringLiteral("Принят банком"));
}

// SetDocumentStatus writes status, color, read-only flag and icon into one Documents row and adds
// one DocEvents row per call, recorded under the current user. Double quotes are dropped from
// status and icon, while single quotes are kept.
TEST(References, DocumentStatusWritesTheHistoryOfTheCurrentUser)
{
    TestInstallation inst;
    const qint64 doc = insertDocument();
    // A second document whose status must stay as it is.
    const qint64 other = insertDocument(QStringLiteral("Новый"));

    SetDocumentStatus(doc, QStringLiteral("Статус \"в кавычках\" и O'Brien"), 123, false,
                      QStringLiteral("OUT\"BOX"));
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + QString::number(doc));
    // Double quotes are stripped and the apostrophe is kept.
    EXPECT_EQ(row->field(QStringLiteral("Status")).asString(),
              QStringLiteral("Статус в кавычках и O'Brien"));
    EXPECT_EQ(row->field(QStringLiteral("Color")).asInteger(), 123);
    EXPECT_EQ(row->field(QStringLiteral("IconName")).asString(), QStringLiteral("OUTBOX"));
    // The fourth argument false leaves the document writable.
    EXPECT_FALSE(row->field(QStringLiteral("ReadOnly")).asBoolean());
    EXPECT_EQ(
        text(QStringLiteral("SELECT Status FROM Documents WHERE ID=") + QString::number(other)),
        QStringLiteral("Новый"));

    SetDocumentStatus(doc, DocStatus::Sent(), DocStatus::SentColor, true, QStringLiteral("SENT"));
    // With true, ReadOnly is stored as 1.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT ReadOnly FROM Documents WHERE ID=") +
                        QString::number(doc)),
              1);

    const auto history = OpenQuery(QStringLiteral("SELECT * FROM DocEvents ORDER BY ID"));
    // Two calls give two history rows, read here in ID order.
    ASSERT_EQ(history->recordCount(), 2);
    EXPECT_EQ(history->field(QStringLiteral("DocumentID")).asInteger(), doc);
    EXPECT_EQ(history->field(QStringLiteral("Status")).asString(),
              QStringLiteral("Статус в кавычках и O'Brien"));
    EXPECT_EQ(history->field(QStringLiteral("IconName")).asString(), QStringLiteral("OUTBOX"));
    // AUser holds the name of the current user, Admin in the test installation.
    EXPECT_EQ(history->field(QStringLiteral("AUser")).asString(), QStringLiteral("Admin"));
    // A status set directly carries no message ID or message date.
    EXPECT_TRUE(history->field(QStringLiteral("MessageID")).isNull());
    EXPECT_TRUE(history->field(QStringLiteral("MessageDate")).isNull());
    history->next();
    EXPECT_EQ(history->field(QStringLiteral("Status")).asString(), DocStatus::Sent());
}

// AddOutBoxMessage returns the ID of the queued row. A new message under an already queued
// reference leaves one row for that reference, holding the newest content. Messages with an empty
// reference are all kept, and an account or document of 0 is stored as NULL.
TEST(References, QueuingTwiceUnderOneReferenceLeavesOneRow)
{
    TestInstallation inst;
    const qint64 doc = insertDocument();
    const QString ref = DocumentReference(doc, RefTabDocuments);

    AddOutBoxMessage(1, doc, ref, QStringLiteral("first"), QStringLiteral("PAYMENT.RUR"), 1,
                     QStringLiteral("Платеж No.7"));
    // Keeps the returned ID so the surviving row can be checked to be this call's row.
    const qint64 second =
        AddOutBoxMessage(1, doc, ref, QStringLiteral("second"), QStringLiteral("PAYMENT.RUR"), 1,
                         QStringLiteral("Платеж No.7"));
    // Messages without a reference never replace each other.
    AddOutBoxMessage(0, 0, QString(), QStringLiteral("free"), QStringLiteral("MSG"), 0,
                     QStringLiteral("Текстовое сообщение"));
    AddOutBoxMessage(0, 0, QString(), QStringLiteral("free"), QStringLiteral("MSG"), 0,
                     QStringLiteral("Текстовое сообщение"));

    // QuotedStr turns the reference into an SQL literal.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE ReferenceID=") +
                        QuotedStr(ref)),
              1);
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM OutBox WHERE ID=") + QString::number(second));
    // Stops the test here if the row is missing, so the field reads below never run on an empty
    // result.
    ASSERT_FALSE(row->eof());
    EXPECT_EQ(row->field(QStringLiteral("Message")).asString(), QStringLiteral("second"));
    EXPECT_EQ(row->field(QStringLiteral("AccountID")).asInteger(), 1);
    EXPECT_EQ(row->field(QStringLiteral("DocumentID")).asInteger(), doc);
    EXPECT_EQ(row->field(QStringLiteral("Bpay")).asInteger(), 1);
    EXPECT_EQ(row->field(QStringLiteral("MsgType")).asString(), QStringLiteral("PAYMENT.RUR"));
    // Both free messages are present, with account 0 and document 0 stored as NULL.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE MsgType='MSG' "
                                       "AND AccountID IS NULL AND DocumentID IS NULL")),
              2);
}

// With inserts into OutBox refused, a new message under a queued reference throws DbError, and the
// message queued earlier under that reference must still be there.
TEST(References, FailedQueueingKeepsTheQueuedMessage)
{
    TestInstallation inst;
    AddOutBoxMessage(1, 1, QStringLiteral("0000.ref"), QStringLiteral("kept"),
                     QStringLiteral("PAYMENT.RUR"), 1, QStringLiteral("t"));
    // From here on, every INSERT into OutBox fails with the message "refused".
    RefuseWrites(QStringLiteral("OutBox"), QStringLiteral("INSERT"), QStringLiteral("refused"));
    EXPECT_THROW(AddOutBoxMessage(1, 1, QStringLiteral("0000.ref"), QStringLiteral("new"),
                                  QStringLiteral("PAYMENT.RUR"), 1, QStringLiteral("t")),
                 DbError);
    // The failed call removed nothing: the earlier message is still the only row.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Message FROM OutBox")), QStringLiteral("kept"));
}

// StoreImportedPayment writes a TMetaDocument as a Documents row of the given account, adds one
// DocEvents row with its status, and returns the new document ID.
TEST(References, ImportedPaymentBecomesAnOutgoingOrderWithHistory)
{
    TestInstallation inst;
    // F110 is set here but must not be stored, and a UIN of "0" must be kept as text.
    TMetaDocument record;
    record.Status = QStringLiteral("Проведен");
    record.ReferenceID = QStringLiteral("9001");
    record.DocNumber = 42;
    record.TheDate = QDate(2024, 3, 5);
    record.Amount = 1234.5;
    record.Originator = QStringLiteral("ООО \"Ромашка\"");
    record.OriginatorAccount = QStringLiteral("40702810900000000001");
    record.Beneficiary = QStringLiteral("ИП Петров");
    record.BeneficiaryBankBIC = QStringLiteral("044525225");
    record.Queue = 5;
    record.Details = QStringLiteral("Оплата по счету 1\nбез НДС");
    record.Stp = QStringLiteral("01");
    record.F104 = QStringLiteral("18210102010011000110");
    record.F109 = QStringLiteral("0");
    record.F110 = QStringLiteral("ignored");
    record.UIN = QStringLiteral("0");

    const qint64 id = StoreImportedPayment(3, record);
    ASSERT_GT(id, 0);
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + QString::number(id));
    const auto field = [&row](const char16_t *name) {
        return row->field(QString::fromUtf16(name));
    };
    EXPECT_EQ(field(u"AccountID").asInteger(), 3);
    // The caption comes from StoreImportedPayment itself; the record sets none.
    EXPECT_EQ(field(u"Caption").asString(), QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
    EXPECT_EQ(field(u"Status").asString(), QStringLiteral("Проведен"));
    // Color and icon are never set for an imported payment, so both stay NULL.
    EXPECT_TRUE(field(u"Color").isNull());
    EXPECT_TRUE(field(u"IconName").isNull());
    // An outgoing order has Direction 0 and Sign -1.
    EXPECT_EQ(field(u"Direction").asInteger(), 0);
    EXPECT_DOUBLE_EQ(field(u"Sign").asFloat(), -1);
    EXPECT_DOUBLE_EQ(field(u"Amount").asFloat(), 1234.5);
    EXPECT_EQ(field(u"DocNumber").asInteger(), 42);
    EXPECT_EQ(field(u"TheDate").asDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(field(u"Originator").asString(), QStringLiteral("ООО \"Ромашка\""));
    // Details keep their line break.
    EXPECT_EQ(field(u"Details").asString(), record.Details);
    EXPECT_EQ(field(u"F104").asString(), record.F104);
    // The record's F110 is dropped.
    EXPECT_EQ(field(u"F110").asString(), QString());
    EXPECT_EQ(field(u"Uin").asString(), QStringLiteral("0"));
    EXPECT_EQ(field(u"ReferenceID").asString(), QStringLiteral("9001"));

    const auto history = OpenQuery(QStringLiteral("SELECT * FROM DocEvents"));
    ASSERT_EQ(history->recordCount(), 1);
    EXPECT_EQ(history->field(QStringLiteral("DocumentID")).asInteger(), id);
    EXPECT_EQ(history->field(QStringLiteral("Status")).asString(), QStringLiteral("Проведен"));
    // The history row has no icon either.
    EXPECT_TRUE(history->field(QStringLiteral("IconName")).isNull());
    EXPECT_EQ(history->field(QStringLiteral("AUser")).asString(), QStringLiteral("Admin"));
}

// StoreImportedPayment returns 0 without writing when the account is 0, and throws DbError when
// the insert fails. In neither case may a DocEvents row be written, not even one for the document
// that already exists.
TEST(References, ImportedPaymentThatIsNotStoredLeavesNoHistory)
{
    TestInstallation inst;
    const qint64 existing = insertDocument(QStringLiteral("Новый"));
    TMetaDocument record;
    record.Status = QStringLiteral("Новый (1c)");

    // Without an account nothing is stored, and no other document gets a
    // history row.
    EXPECT_EQ(StoreImportedPayment(0, record), 0);

    RefuseWrites(QStringLiteral("Documents"), QStringLiteral("INSERT"), QStringLiteral("refused"));
    // Same record with a real account, but the Documents insert is refused.
    EXPECT_THROW(StoreImportedPayment(1, record), DbError);

    // Only the document inserted at the start remains.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM DocEvents")), 0)
        << "document " << existing << " must not get a history row";
}
