// The record and document dialogs run offscreen: modes, the send queue on OK
// and Cancel, the viewer, the history.
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/DocumentRules.h"
#include "documents/ui/CustDDlg.h"
#include "SaveOnOk.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A document dialog with one bound field, as the document kinds build theirs.
class ProbeDocDlg : public TCustomDataDocDlg
{
public:
    // Prepares the dialog as the tests need it: a base title that Execute is expected to extend
    // with the id, a class code, and one line edit bound to a column, so that OK and Cancel can be
    // checked against the Documents row.
    ProbeDocDlg()
    {
        // The title holds no id; the first test expects it to read "ПЛАТЕЖНОЕ ПОРУЧЕНИЕ (id)" once
        // Execute has loaded the queued document.
        setWindowTitle(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
        // Equals the DocClass value SetUp writes, so the queued row and any row this dialog
        // creates are of the same class.
        DocClassCode = 101;
        // Parented to panControls, so the view-mode check that panControls is disabled covers this
        // field too; the Qt parent also owns and deletes it.
        details = new QLineEdit(panControls);
        details->setObjectName(QStringLiteral("Details"));
        // Ties the edit to the Details column: the copy test expects the loaded text "оплата" in
        // it, and the failed-save test expects its text stored once a save goes through.
        bind(details, QStringLiteral("Details"));
    }
    QLineEdit *details;
};

// Runs the next modal dialog's step once it shows.
void whenShown(const std::function<void(QDialog *)> &step)
{
    // A zero-delay timer fires only once an event loop runs, here the modal loop Execute enters,
    // so the step sees the dialog already shown; calling step directly would find no modal widget
    // yet.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // ASSERT_NE returns from the lambda only, so a missing dialog skips the step instead of
        // ending the test body.
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

qint64 count(const QString &sql)
{
    return ScalarInt(sql);
}

class DocumentDialogs : public ::testing::Test
{
protected:
    // Every test starts from one account and one document of class 101 with number 5 and Details
    // "оплата". Its status is DocStatus::Queued() and it has one OutBox row, so outbox() is 1 and
    // status() is Queued before any dialog runs.
    void SetUp() override
    {
        // The document below refers to AccountID 1 and relies on this insert getting that id.
        ExecSQL(
            QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810600000000001')"));
        TableRecord doc(QStringLiteral("Documents"));
        doc.setValue(QStringLiteral("AccountID"), 1);
        doc.setValue(QStringLiteral("DocClass"), 101);
        doc.setValue(QStringLiteral("DocNumber"), 5);
        doc.setValue(QStringLiteral("TheDate"), QDate(2024, 3, 5));
        doc.setValue(QStringLiteral("Details"), QStringLiteral("оплата"));
        // insert returns the new row's id, kept in queued for status() and for the dialogs'
        // Execute.
        queued = doc.insert();
        SetDocumentStatus(queued, DocStatus::Queued(), DocStatus::QueuedColor, false,
                          QStringLiteral("SEND"));
        // outbox() counts every OutBox row, so the tests read its 1 or 0 as this one message kept
        // or withdrawn.
        AddOutBoxMessage(1, queued, QStringLiteral("0001.x"), QStringLiteral("m"),
                         QStringLiteral("PAYMENT.RUR"), 1, QStringLiteral("t"));
    }
    qint64 outbox() { return count(QStringLiteral("SELECT COUNT(*) FROM OutBox")); }
    QString status()
    {
        return ScalarText(QStringLiteral("SELECT Status FROM Documents WHERE ID=") +
                          IntToText(queued));
    }

    // As a member it is constructed before SetUp runs, so SetUp's SQL runs against it.
    TestInstallation installation;
    qint64 queued = 0;
};

} // namespace

// Cancel after an edit must leave the OutBox row, the queued status and the stored text alone. OK
// in a second dialog, even with nothing edited, must remove the row and reset the status to
// "Новый".
TEST_F(DocumentDialogs, CancelKeepsTheQueueAndOkWithdraws)
{
    ProbeDocDlg dialog;
    // Execute takes the id by reference, so a copy is passed and then compared with queued.
    qint64 id = queued;
    whenShown([](QDialog *d) {
        static_cast<ProbeDocDlg *>(d)->details->setText(QStringLiteral("changed"));
        static_cast<ProbeDocDlg *>(d)->bCancel->click();
    });
    EXPECT_FALSE(dialog.Execute(id, dmEdit));
    EXPECT_EQ(outbox(), 1);
    EXPECT_EQ(status(), DocStatus::Queued());
    // Read after Execute has returned: the title and the dbStatus label keep what the load set.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ (%1)").arg(queued));
    EXPECT_EQ(dialog.dbStatus->text(), DocStatus::Queued());

    ProbeDocDlg again;
    whenShown([](QDialog *d) { static_cast<ProbeDocDlg *>(d)->bOK->click(); });
    EXPECT_TRUE(again.Execute(id, dmEdit));
    // Editing an existing document keeps its id; only creation and copy write a new one.
    EXPECT_EQ(id, queued);
    EXPECT_EQ(outbox(), 0);
    EXPECT_EQ(status(), QStringLiteral("Новый"));
    // Still the SetUp text, since the changed text was cancelled and the second dialog edited
    // nothing.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Details FROM Documents WHERE ID=") + IntToText(id)),
              QStringLiteral("оплата"));
}

// A refused UPDATE must show one database error box carrying the refusal text, and the dialog must
// stay open with the edit. After AllowWrites, a second OK in the same dialog must store the edit
// and withdraw the document.
TEST_F(DocumentDialogs, AFailedSaveLeavesTheDocumentQueuedAndTheDialogOpen)
{
    const auto details = [this] {
        return ScalarText(QStringLiteral("SELECT Details FROM Documents WHERE ID=") +
                          IntToText(queued));
    };
    // Refused, then Esc: the document stays queued and unchanged.
    RefuseWrites(QStringLiteral("Documents"), QStringLiteral("UPDATE"), QStringLiteral("disk full"));
    QStringList boxes;
    bool open = false;
    whenShown([&](QDialog *d) {
        auto *dlg = static_cast<ProbeDocDlg *>(d);
        dlg->details->setText(QStringLiteral("changed"));
        boxes = ClickOkCollectingBoxes(dlg);
        // Taken right after the refused OK: the dialog is still shown, and the failure has not
        // reset the typed text.
        open = dlg->isVisible() && dlg->details->text() == u"changed";
        // Esc closes the dialog as Cancel does, so Execute returns false.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    ProbeDocDlg escaped;
    qint64 id = queued;
    EXPECT_FALSE(escaped.Execute(id, dmEdit));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(DbErrorBoxStart())) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("disk full"))) << boxes[0].toStdString();
    EXPECT_TRUE(open);
    EXPECT_EQ(outbox(), 1);
    EXPECT_EQ(status(), DocStatus::Queued());
    EXPECT_EQ(details(), QStringLiteral("оплата"));

    // Refused, then the cause mended: the second OK stores the text and
    // takes the document out of the queue.
    bool queuedAfterRefusal = false;
    // The document is still queued here, because the first round changed nothing, and the refusal
    // set by RefuseWrites still holds.
    whenShown([&](QDialog *d) {
        auto *dlg = static_cast<ProbeDocDlg *>(d);
        dlg->details->setText(QStringLiteral("changed"));
        boxes = ClickOkCollectingBoxes(dlg);
        // Read between the two OKs: a refused save must not take the document out of the queue.
        queuedAfterRefusal = outbox() == 1 && status() == DocStatus::Queued();
        AllowWrites(QStringLiteral("Documents"));
        // Its boxes are dropped; Execute returning true and the stored text show that this OK went
        // through and closed the dialog.
        ClickOkCollectingBoxes(dlg);
    });
    ProbeDocDlg mended;
    EXPECT_TRUE(mended.Execute(id, dmEdit));
    EXPECT_EQ(id, queued);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(queuedAfterRefusal);
    EXPECT_EQ(outbox(), 0);
    EXPECT_EQ(status(), QStringLiteral("Новый"));
    EXPECT_EQ(details(), QStringLiteral("changed"));
}

// The session sends the order while its dialog is open: OK then refuses
// with a box, the dialog stays, and the order stays as the bank has it.
TEST_F(DocumentDialogs, AnOrderSentWhileItsDialogIsOpenIsNotChangedByItsOk)
{
    QStringList boxes;
    bool open = false;
    whenShown([&](QDialog *d) {
        auto *dlg = static_cast<ProbeDocDlg *>(d);
        dlg->details->setText(QStringLiteral("changed"));
        // Sends the document from inside the step, after the dialog has loaded it as queued: the
        // OutBox rows go, and the status becomes Sent.
        ExecSQL(QStringLiteral("DELETE FROM OutBox"));
        SetDocumentStatus(queued, DocStatus::Sent(), DocStatus::SentColor, true,
                          QStringLiteral("SENT"));
        // One box starting with DocumentSentText() is expected, and no write.
        boxes = ClickOkCollectingBoxes(dlg);
        open = dlg->isVisible();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    ProbeDocDlg dialog;
    qint64 id = queued;
    EXPECT_FALSE(dialog.Execute(id, dmEdit));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(DocumentSentText())) << boxes[0].toStdString();
    EXPECT_TRUE(open);
    EXPECT_EQ(status(), DocStatus::Sent());
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Details FROM Documents WHERE ID=") +
                         IntToText(queued)),
              QStringLiteral("оплата"));
}

// In view mode OK is hidden, the controls are disabled, and even accept() must not withdraw the
// queued document. Execute with id 0 in edit mode must create a document with the next number and
// one 'Введен' history row.
TEST_F(DocumentDialogs, ViewModeNeverPostsAndEditWithoutIdCreates)
{
    ProbeDocDlg viewer;
    qint64 id = queued;
    whenShown([](QDialog *d) {
        auto *dlg = static_cast<ProbeDocDlg *>(d);
        EXPECT_FALSE(dlg->bOK->isVisible());
        EXPECT_FALSE(dlg->panControls->isEnabled());
        // accept() bypasses bOK, so this checks that the mode itself, not just the hidden button,
        // stops the save.
        dlg->accept(); // even an accept does not post in view mode
    });
    EXPECT_FALSE(viewer.Execute(id, dmView));
    EXPECT_EQ(outbox(), 1);

    ProbeDocDlg creator;
    // Zero means no document yet; Execute is expected to write the new id back into it.
    qint64 none = 0;
    // DocDate dates the new document; the expected number 6 is one past the 5 that SetUp stored.
    creator.DocDate = QDate(2024, 3, 6);
    whenShown([](QDialog *d) {
        static_cast<ProbeDocDlg *>(d)->details->setText(QStringLiteral("новый"));
        static_cast<ProbeDocDlg *>(d)->bOK->click();
    });
    EXPECT_TRUE(creator.Execute(none, dmEdit));
    ASSERT_GT(none, queued);
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(none));
    EXPECT_EQ(row->value(QStringLiteral("DocNumber")).toInt(), 6);
    EXPECT_EQ(row->value(QStringLiteral("Details")).toString(), QStringLiteral("новый"));
    // The test never set DocAccountID, yet it expects the account SetUp inserted.
    EXPECT_EQ(row->value(QStringLiteral("AccountID")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE Status='Введен' AND "
                                   "DocumentID=") +
                    IntToText(none)),
              1);
}

// A copy must be a new document with the next number, the status "Новый", the source's Details and
// exactly one history row, while the source stays queued.
TEST_F(DocumentDialogs, CopyGetsNewNumberAndOneHistoryRow)
{
    ProbeDocDlg copier;
    copier.DocDate = QDate(2024, 3, 7);
    copier.DocAccountID = 1;
    qint64 id = queued;
    whenShown([](QDialog *d) {
        // Checked in the step, before OK: the copy shows the source's text.
        EXPECT_EQ(static_cast<ProbeDocDlg *>(d)->details->text(), QStringLiteral("оплата"));
        static_cast<ProbeDocDlg *>(d)->bOK->click();
    });
    EXPECT_TRUE(copier.Execute(id, dmCopy));
    ASSERT_NE(id, queued);
    const auto row = OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(id));
    EXPECT_EQ(row->value(QStringLiteral("DocNumber")).toInt(), 6);
    // The copy starts as "Новый" even though its source is queued.
    EXPECT_EQ(row->value(QStringLiteral("Status")).toString(), QStringLiteral("Новый"));
    EXPECT_EQ(row->value(QStringLiteral("Details")).toString(), QStringLiteral("оплата"));
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=") + IntToText(id)),
        1);
    EXPECT_EQ(outbox(), 1); // the source stays queued
}

// ShowAbstractDocument is expected to open a viewer with OK hidden and cancel captioned "Закрыть".
// ShowDocumentHistory is expected to show a grid of the document's status rows.
TEST_F(DocumentDialogs, AbstractViewerAndHistory)
{
    whenShown([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Входящий документ"));
        // Relies on ShowAbstractDocument showing a TpdAbstractDocument, since static_cast does not
        // check the type.
        auto *dlg = static_cast<TpdAbstractDocument *>(d);
        EXPECT_FALSE(dlg->bOK->isVisible());
        EXPECT_EQ(dlg->bCancel->text(), QStringLiteral("Закрыть"));
        EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("Details"))->text(),
                  QStringLiteral("оплата"));
        dlg->bCancel->click();
    });
    // Closing with the cancel button makes it return false.
    EXPECT_FALSE(ShowAbstractDocument(queued));

    whenShown([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("История движения документа"));
        auto *grid = d->findChild<QTableView *>(QStringLiteral("DataGrid"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->model()->rowCount(), 1); // the status written in SetUp
        // Russian captions, and every status read whole.
        QStringList captions;
        // Collects every column's horizontal header so that the whole caption list is compared at
        // once.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            captions.append(grid->model()->headerData(c, Qt::Horizontal).toString());
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Статус"), QStringLiteral("Дата и время"),
                                         QStringLiteral("Пользователь")}));
        const QString status = grid->model()->index(0, 0).data().toString();
        // Column 0 must be at least as wide as the first status in the grid's font, so the status
        // shows whole.
        EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(status));
        EXPECT_GE(d->width(), 500);
        // accept() closes the window; ShowDocumentHistory's result is not checked.
        d->accept();
    });
    ShowDocumentHistory(queued);
}
