// The record dialogs as a user types into them: each opens on the first field
// to fill, Enter does not save a half-typed record, Tab passes over read-only
// fields and through a date at once, a date is typed after a click or after
// Ctrl+A; the buttons speak Russian; a user name is never given twice; a
// template shows the amount it holds.
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/ui/pd_DocTemplates.h"
#include "documents/ui/pd_Payment.h"
#include "documents/ui/pd_Users.h"
#include "widgets/DateField.h"
#include "SaveOnOk.h"
#include "SourceDir.h"

#include <QApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the step on the record dialog once it shows.
void whenShown(const std::function<void(TCustomDataDlg *)> &step)
{
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<TCustomDataDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

qint64 users()
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users]"));
}

class RecordDialogKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                               "('40702810900000002851')"));
    }

    TestInstallation m_installation{{QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")}};
};

} // namespace

TEST_F(RecordDialogKeyboard, EachOpensOnTheFirstFieldToFillWithRussianButtons)
{
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<TCustomDataDlg>()> make;
        const char *first; // the field the focus is in
    };
    const Case cases[] = {
        {"payment order", [] { return std::make_unique<TpdPayment>(); }, "edGetterBIC"},
        {"user", [] { return std::make_unique<TpdUsers>(); }, "edName"},
        {"template", [] { return std::make_unique<TpdDocTemplates>(); }, "lcbCodeStp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TCustomDataDlg> dialog = c.make();
        qint64 id = 0;
        QString focused;
        whenShown([&focused](TCustomDataDlg *d) {
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            EXPECT_EQ(d->bCancel->text(), QStringLiteral("Отмена"));
            EXPECT_EQ(d->bHelp->text(), QStringLiteral("Справка"));
            d->bCancel->click();
        });
        dialog->Execute(id, dmNew);
        EXPECT_EQ(focused, QString::fromLatin1(c.first));
    }
}

TEST_F(RecordDialogKeyboard, EnterInAFieldMovesOnAndNeverSaves)
{
    const qint64 before = users();
    TpdUsers dialog;
    qint64 id = 0;
    bool stillOpen = false;
    whenShown([&stillOpen](TCustomDataDlg *d) {
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("edName"));
        QTest::keyClick(name, Qt::Key_Return);
        stillOpen = d->isVisible();
        // The focus went on to the next control.
        EXPECT_NE(d->focusWidget(), name);
        d->bCancel->click();
    });
    EXPECT_FALSE(dialog.Execute(id, dmNew));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(users(), before);
}

TEST_F(RecordDialogKeyboard, TabPassesOverReadOnlyFieldsAndThroughTheDateAtOnce)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](TCustomDataDlg *dlg) {
        auto *d = static_cast<TpdPayment *>(dlg);
        // The bank's correspondent account is filled by the lookup: not a stop.
        d->edGetterBIC->setFocus();
        QTest::keyClick(d->edGetterBIC, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->edBeneficiaryINN);
        for (QLineEdit *readOnly : {d->edSenderINN, d->edSenderAccount, d->edGetterCorAccount,
                                    d->edReceiveDate, d->edComplyDate})
            EXPECT_EQ(readOnly->focusPolicy(), Qt::ClickFocus) << readOnly->objectName().toStdString();
        // One Tab takes the caret out of the date.
        d->dbcTheDate->setFocus();
        QTest::keyClick(d->dbcTheDate, Qt::Key_Tab);
        EXPECT_NE(d->focusWidget(), d->dbcTheDate);
        EXPECT_FALSE(d->dbcTheDate->isAncestorOf(d->focusWidget()));
        d->bCancel->click();
    });
    dialog.Execute(id, dmNew);
}

TEST(DateField, TakesADateTypedWholeOrAPartClicked)
{
    TDateField date(QDate(2026, 1, 1));
    date.show();
    QApplication::setActiveWindow(&date);
    date.setFocus();
    // Ctrl+A, then the date typed with or without its dots.
    for (const char *typed : {"13.12.2026", "14122026"}) {
        SCOPED_TRACE(typed);
        QTest::keyClick(&date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&date, QString::fromLatin1(typed));
        const QDate expected = QDate::fromString(QString::fromLatin1(typed).remove(QLatin1Char('.')),
                                                 QStringLiteral("ddMMyyyy"));
        EXPECT_EQ(date.date(), expected);
    }
    // A click on the month selects it; the digits typed replace it.
    date.setDate(QDate(2026, 1, 1));
    auto *line = date.findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    const QPoint month(line->fontMetrics().horizontalAdvance(QStringLiteral("01.0")) +
                           line->contentsRect().left() + 2,
                       line->height() / 2);
    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, month);
    QApplication::processEvents();
    QTest::keyClicks(&date, QStringLiteral("07"));
    EXPECT_EQ(date.date(), QDate(2026, 7, 1));
}

TEST_F(RecordDialogKeyboard, AUserNameIsNeverGivenTwice)
{
    ExecSQL(QStringLiteral("INSERT INTO [Users] ([Name]) VALUES ('Buhgalter')"));
    const qint64 before = users();
    for (const char *typed : {"Buhgalter", " BUHGALTER ", ""}) {
        SCOPED_TRACE(typed);
        TpdUsers dialog;
        qint64 id = 0;
        QStringList boxes;
        whenShown([&boxes, typed](TCustomDataDlg *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QString::fromUtf8(typed));
            boxes = ClickOkCollectingBoxes(d);
            EXPECT_TRUE(d->isVisible());
            d->bCancel->click();
        });
        EXPECT_FALSE(dialog.Execute(id, dmNew));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(users(), before);
    }
    // Another name is taken; the user's own name is kept when edited.
    TpdUsers other;
    qint64 id = 0;
    whenShown([](TCustomDataDlg *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("Кассир"));
        EXPECT_TRUE(ClickOkCollectingBoxes(d).isEmpty());
    });
    EXPECT_TRUE(other.Execute(id, dmNew));
    TpdUsers edited;
    whenShown([](TCustomDataDlg *d) { EXPECT_TRUE(ClickOkCollectingBoxes(d).isEmpty()); });
    EXPECT_TRUE(edited.Execute(id, dmEdit));
    EXPECT_EQ(users(), before + 1);
}

TEST_F(RecordDialogKeyboard, ATemplateShowsTheAmountItHolds)
{
    ExecSQL(QStringLiteral("INSERT INTO [DocTemplates] ([Beneficiary],[Amount]) VALUES "
                           "('ООО Вектор',85000)"));
    qint64 id = ScalarInt(QStringLiteral("SELECT MAX([ID]) FROM [DocTemplates]"));
    TpdDocTemplates dialog;
    whenShown([](TCustomDataDlg *d) {
        auto *amount = d->findChild<QDoubleSpinBox *>(QStringLiteral("dbeAmount"));
        ASSERT_NE(amount, nullptr);
        EXPECT_DOUBLE_EQ(amount->value(), 85000.0);
        EXPECT_FALSE(amount->isEnabled());
        EXPECT_TRUE(ClickOkCollectingBoxes(d).isEmpty());
    });
    EXPECT_TRUE(dialog.Execute(id, dmEdit));
    // Shown, never stored back.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT [Amount] FROM [DocTemplates] WHERE [ID]=") +
                        IntToText(id)),
              85000);
}
