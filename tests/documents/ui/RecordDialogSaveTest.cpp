// Record dialogs save on OK while they are open: a refused write shows one
// error box and leaves the dialog open with what the user typed; once the
// cause is gone a second OK saves and closes; Cancel after a refused OK
// writes nothing. A new certificate with rows gets its own id back, not the
// newest one of the table.
#include "app/Installation.h"
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/DbEngine.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/ui/pd_Currency.h"
#include "documents/ui/pd_DocTemplates.h"
#include "documents/ui/pd_Users.h"
#include "documents/ui/pd_V138.h"
#include "SaveOnOk.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// The message that RefuseWrites makes the refused INSERT fail with. expectRefusalShown looks for
// it inside the error box, so the box must pass the database's own text through.
const QString kRefusal = QStringLiteral("запись запрещена");
// Set afresh in each SetUp. The open lambdas of the cases capture nothing and run later, so they
// read the current test's account.
qint64 g_usd = 0; // the client's dollar account

// One dialog under test. Both TEST_P bodies refuse INSERTs into `refused`, type `text` into
// `control`, and then compare `column` of `table` for the returned id. When `refused` differs from
// `table`, a second write of the same save is the one refused, and the row counts then show
// whether the first write went back too.
struct SaveCase
{
    const char *name;
    const char *refused; // the table whose INSERT is refused
    const char *table;   // the record's table
    const char *column;  // the column the typed control is bound to
    const char *control; // the control typed into
    QString text;
    std::function<bool(qint64 &id)> open; // a new record's dialog; true when saved
    // An optional step run on the dialog before typing. It is empty unless a case sets it, so
    // typeAndRefuse tests it before calling.
    std::function<void(TCustomDataDlg *)> prepare = {};
};

// Lets gtest name a parameter by its `name` in failure output instead of dumping the struct.
void PrintTo(const SaveCase &c, std::ostream *os)
{
    *os << c.name;
}

// Covers the two edit kinds the cases use. Any other widget, or a null one, is left untouched, so
// a wrong control name shows up as the kept text not matching.
void typeInto(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(text);
}

// The counterpart of typeInto. An unknown or null control yields an empty string, which then fails
// the kept-text check.
QString textOf(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    return {};
}

// Runs the step on the record dialog once it shows.
void whenShown(const std::function<void(TCustomDataDlg *)> &step)
{
    // A zero-delay single shot fires once the event loop runs again, which is inside the modal
    // loop that c.open starts. The step is copied into the lambda because the caller's function
    // object is a temporary.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<TCustomDataDlg *>(QApplication::activeModalWidget());
        // An ASSERT inside this void lambda returns only from the lambda, so the step is skipped.
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

// Brackets quote the table name. Callers count before and after a save to see how many rows it
// added.
qint64 rowCount(const QString &table)
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [") + table + QStringLiteral("]"));
}

// What a refused OK left: its boxes, the dialog, the control and the record.
struct AfterRefusal
{
    QStringList boxes;
    bool open = false;
    QString kept;
    bool editing = false;
    bool hourglass = false;
};

// Runs while writes are still refused: it prepares the dialog, types, clicks OK, and takes a
// snapshot right after the refused save, before the caller lifts the refusal. A missing control is
// reported with EXPECT, so the snapshot is still returned.
AfterRefusal typeAndRefuse(const SaveCase &c, TCustomDataDlg *dialog)
{
    if (c.prepare)
        c.prepare(dialog);
    QWidget *control = dialog->findChild<QWidget *>(QString::fromLatin1(c.control));
    EXPECT_NE(control, nullptr) << c.control;
    typeInto(control, c.text);
    AfterRefusal after;
    after.boxes = ClickOkCollectingBoxes(dialog);
    after.open = dialog->isVisible();
    after.kept = textOf(control);
    // The dataset must still be editing, so that a second OK posts the same record again.
    after.editing = dialog->Dataset().isEditing();
    // An override cursor still set after the box means the busy cursor of the failed save was not
    // restored.
    after.hourglass = QApplication::overrideCursor() != nullptr;
    return after;
}

// Exactly one box is expected, and the failure message joins all box texts. That box must start
// with the database-error header and contain the refusal text.
void expectRefusalShown(const SaveCase &c, const AfterRefusal &after)
{
    ASSERT_EQ(after.boxes.size(), 1) << after.boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(after.boxes[0].startsWith(DbErrorBoxStart())) << after.boxes[0].toStdString();
    EXPECT_TRUE(after.boxes[0].contains(kRefusal)) << after.boxes[0].toStdString();
    EXPECT_TRUE(after.open);
    EXPECT_EQ(after.kept, c.text);
    EXPECT_TRUE(after.editing);
    EXPECT_FALSE(after.hourglass);
}

class RecordDialogSave : public ::testing::TestWithParam<SaveCase>
{
protected:
    // Each case gets a currency client with a rouble account. g_usd keeps the dollar account for
    // the dialogs that take one.
    void SetUp() override
    {
        g_usd = setUpCurrencyClient();
        addClientAccount(QStringLiteral("40702810600000000001"));
    }

    // Built when the fixture is constructed, before SetUp runs, so SetUp's client and account go
    // into this installation.
    TestInstallation installation{DefaultSeedFolders()};
};

TEST_P(RecordDialogSave, ARefusedSaveKeepsTheDialogAndASecondOkSaves)
{
    const SaveCase &c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    const qint64 before = rowCount(table);
    // The refusal is set up before the dialog opens. The steps queued by whenShown run inside the
    // modal loop of c.open.
    RefuseWrites(QString::fromLatin1(c.refused), QStringLiteral("INSERT"), kRefusal);
    AfterRefusal refused;
    QStringList second;
    bool closed = false;
    // Inside the modal loop: the refused OK, lifting the refusal, then a second OK. If that OK
    // leaves the dialog open, reject closes it so that c.open can return.
    whenShown([&](TCustomDataDlg *dialog) {
        refused = typeAndRefuse(c, dialog);
        AllowWrites(QString::fromLatin1(c.refused));
        second = ClickOkCollectingBoxes(dialog);
        closed = !dialog->isVisible();
        if (!closed)
            dialog->reject();
    });
    qint64 id = 0;
    // open returns only after the dialog has closed, so every captured result is filled in by now.
    // True means saved, with id set to the new record.
    EXPECT_TRUE(c.open(id));
    expectRefusalShown(c, refused);
    EXPECT_TRUE(second.isEmpty()) << second.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(closed);
    // Exactly one new row: if the refused attempt had left its row behind, the count would be
    // before + 2.
    EXPECT_EQ(rowCount(table), before + 1);
    ASSERT_GT(id, 0);
    // Reading the typed column back by the returned id checks both that the text was stored and
    // that the id names this record.
    QString stored = ScalarText(QStringLiteral("SELECT [") + QString::fromLatin1(c.column) +
                                QStringLiteral("] FROM [") + table +
                                QStringLiteral("] WHERE [ID]=") + IntToText(id));
    EXPECT_EQ(stored, c.text);
}

TEST_P(RecordDialogSave, CancelAfterARefusedSaveWritesNothing)
{
    const SaveCase &c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    const qint64 before = rowCount(table);
    // DocEvents is counted as well, because one case has the document stored and then its history
    // row refused. Cancel must leave neither behind.
    const qint64 events = rowCount(QStringLiteral("DocEvents"));
    RefuseWrites(QString::fromLatin1(c.refused), QStringLiteral("INSERT"), kRefusal);
    AfterRefusal refused;
    whenShown([&](TCustomDataDlg *dialog) {
        refused = typeAndRefuse(c, dialog);
        AllowWrites(QString::fromLatin1(c.refused));
        // Writes are allowed again before Cancel, so any write that Cancel made would succeed and
        // show in the counts.
        dialog->bCancel->click();
    });
    qint64 id = 0;
    // False means the dialog reports nothing saved, and id stays 0.
    EXPECT_FALSE(c.open(id));
    expectRefusalShown(c, refused);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(rowCount(table), before);
    EXPECT_EQ(rowCount(QStringLiteral("DocEvents")), events);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, RecordDialogSave,
    ::testing::Values(
        // The document is stored, then its history row is refused: both go back.
        SaveCase{"TransferOrderHistoryRefused", "DocEvents", "Documents", "Details", "mmDetails",
                 QStringLiteral("INVOICE 7"),
                 [](qint64 &id) {
                     return OpenMT100Dialog(id, dmNew, g_usd, QDate(2024, 3, 5));
                 }},
        SaveCase{"PurchaseOrder", "Documents", "Documents", "contractnumber", "contractnumber",
                 QStringLiteral("К-17 от 01.02.2024"),
                 [](qint64 &id) {
                     return OpenVBuyDialog(id, dmNew, g_usd, QDate(2024, 3, 5));
                 }},
        SaveCase{"PaymentTemplate", "DocTemplates", "DocTemplates", "Details", "dbmDetails",
                 QStringLiteral("Оплата по договору 7"),
                 [](qint64 &id) { return OpenDocTemplateDialog(id, dmNew); }},
        SaveCase{"User", "Users", "Users", "Name", "edName", QStringLiteral("Бухгалтер"),
                 [](qint64 &id) {
                     // This dialog is built directly. Execute runs it modally, with the id passed
                     // by reference.
                     TpdUsers dialog;
                     return dialog.Execute(id, dmNew);
                 }},
        // The header is stored, then its note is refused: both go back.
        SaveCase{"CertificateNoteRefused", "v138_spdnotes", "v138_spd", "Ps", "Ps",
                 QStringLiteral("24010001/1481/0000/2/1"),
                 [](qint64 &id) { return OpenCertificateDialog(CertificateKind::Spd, id, dmNew); },
                 [](TCustomDataDlg *dialog) {
                     // Gives the certificate one notes row, so that the save reaches the
                     // v138_spdnotes insert that this case refuses after the header has gone in.
                     static_cast<TpdV138 *>(dialog)->notesGrid()->model()->setDetails(
                         {{{QStringLiteral("nrow"), 1},
                           {QStringLiteral("note"), QStringLiteral("примечание")}}});
                 }}),
    [](const ::testing::TestParamInfo<SaveCase> &row) { return std::string(row.param.name); });

// Another workstation's certificate written while ours is saved: ours keeps
// the id its insert gave, and its rows go to it.
TEST(RecordDialogNewId, ACertificateKeepsItsOwnIdWhenANewerOneIsWritten)
{
    // A plain TEST has no fixture, so it builds its own installation.
    TestInstallation installation{DefaultSeedFolders()};
    Database &database = Database::current();
    // The trigger stands in for the other workstation. Each insert whose clientname is not
    // 'другая' adds a row with id NEW.id + 100, so our id 5 brings in 105. The name check keeps
    // the trigger from firing on its own row. PostgreSQL needs a trigger function, while the other
    // engine takes the body inline with a WHEN clause.
    if (database.engineName() == u"PostgreSQL")
        database.engine().executeNative(QStringLiteral(
            "CREATE FUNCTION other_station() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
            "IF NEW.clientname IS DISTINCT FROM 'другая' THEN "
            "INSERT INTO v138_spd (id, clientname) VALUES (NEW.id + 100, 'другая'); END IF; "
            "RETURN NULL; END$$; CREATE TRIGGER other_station AFTER INSERT ON v138_spd "
            "FOR EACH ROW EXECUTE FUNCTION other_station()"));
    else
        ExecSQL(QStringLiteral("CREATE TRIGGER other_station AFTER INSERT ON v138_spd "
                               "WHEN NEW.CLIENTNAME IS NOT 'другая' BEGIN "
                               "INSERT INTO v138_spd (ID, CLIENTNAME) VALUES (NEW.ID + 100, "
                               "'другая'); END"));
    whenShown([](TCustomDataDlg *dialog) {
        auto *certificate = static_cast<TpdV138 *>(dialog);
        // Ps is set so that the read-back can tell our row from the trigger's.
        certificate->findChild<QLineEdit *>(QStringLiteral("Ps"))->setText(QStringLiteral("наш"));
        // One detail row, so the check after the save can see that rows went to our id and not to
        // the newest one.
        certificate->rowsGrid()->model()->setDetails(
            {{{QStringLiteral("nrow"), 1}, {QStringLiteral("docnumber"), QStringLiteral("A")}}});
        dialog->bOK->click();
    });
    qint64 id = 0;
    // Returns after the OK click has saved and closed the dialog.
    ASSERT_TRUE(OpenCertificateDialog(CertificateKind::Spd, id, dmNew));
    // The trigger's row gets a higher id, so ours must lie below the maximum. Taking the table's
    // newest id would make them equal.
    EXPECT_LT(id, ScalarInt(QStringLiteral("SELECT MAX(ID) FROM v138_spd")));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Ps FROM v138_spd WHERE ID=") + IntToText(id)),
              QStringLiteral("наш"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdrows WHERE docID=") +
                        IntToText(id)),
              1);
}

} // namespace
