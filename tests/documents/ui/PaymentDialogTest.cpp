// The payment order dialog driven offscreen on a real installation: the
// checks of OK with their messages and focus, VAT, the bank lookup, a
// template, the tax dialog, and a saved order.
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "directory/ui/dg_SelectBIC.h"
#include "documents/PaymentOrder.h"
#include "documents/ui/dg_Beneficiary.h"
#include "documents/ui/dg_Nds.h"
#include "documents/ui/dg_Tax.h"
#include "documents/ui/pd_Payment.h"
#include "SaveOnOk.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs a step on the next modal window once it shows.
void whenShown(const std::function<void(QWidget *)> &step)
{
    // The same zero-delay timer, typed as QWidget so that steps can cast to message boxes, pickers
    // or the payment dialog.
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(modal);
    });
}

// Clicks OK and returns the text of the message box it raised ("" for none).
QString clickOk(TpdPayment *dialog)
{
    // Shared because the timer may fire after clickOk has returned, when OK raised no box and so
    // no nested loop ran; a reference to a local would then dangle.
    auto text = std::make_shared<QString>();
    QTimer::singleShot(0, [dialog, text] {
        // Only a message box is answered; if the active modal widget is the payment dialog itself,
        // nothing happens and the text stays empty.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    // A box raised by OK runs its own modal loop, in which the timer fires, reads the text and
    // closes the box before click returns.
    dialog->bOK->click();
    return *text;
}

// Only the BIC and the REAL value differ between the two banks SetUp adds; both share the name and
// correspondent account that the lookups expect.
void addBank(const QString &bic, const QString &state)
{
    TableRecord bank(QStringLiteral("BNKSEEK"));
    bank.setValue(QStringLiteral("BIC"), bic);
    bank.setValue(QStringLiteral("NAME"), QStringLiteral("ПАО БЕТА-БАНК"));
    bank.setValue(QStringLiteral("CITY"), QStringLiteral("МОСКВА"));
    bank.setValue(QStringLiteral("CORRACC"), QStringLiteral("30101810400000000999"));
    // Empty for 044525999, the bank every valid order uses; 044525111 gets "ОТЗВ", the bank the
    // revoked-bank test expects to turn red.
    bank.setValue(QStringLiteral("REAL"), state);
    bank.insert();
}

class PaymentDialog : public ::testing::Test
{
protected:
    // Gives every test a payer account, status code '01', a budget code tree of one group with one
    // child, the client and bank settings, and two banks.
    void SetUp() override
    {
        // The payer account that the new-order test expects in edSenderAccount.
        ExecSQL(
            QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
        ExecSQL(QStringLiteral(
            "INSERT INTO F101 (Code, Description) VALUES ('01', 'Налогоплательщик')"));
        // Row 1, with an empty code, is the group; row 2, with OwnerID 1, is its child. The budget
        // code picker test reads this tree.
        ExecSQL(QStringLiteral("INSERT INTO F104 (ID, OwnerID, CODE, Description) VALUES "
                               "(1, 0, '', 'НДФЛ'), (2, 1, '18210102010011000110', 'Налог')"));
        // The values are UTF-8 literals, turned into QString with fromUtf8 before they are stored.
        for (const auto &[key, value] : {std::pair{"client.name", "ООО Альфа"},
                                         {"client.inn", "7707083893"},
                                         {"client.kpp", "770701001"},
                                         {"client.okato", "45000000"},
                                         {"bank.name", "АО Свой Банк"},
                                         {"bank.bic", "044525225"},
                                         {"bank.cab", "30101810400000000225"}})
            SetSetting(QString::fromUtf8(key), QString::fromUtf8(value));
        // Called after every SetSetting. The tests then expect these values in the dialogs, such
        // as client.inn in edSenderINN and client.okato in the tax dialog's eF105.
        LoadSettingsPool();
        addBank(QStringLiteral("044525999"), QString());
        addBank(QStringLiteral("044525111"), QStringLiteral("ОТЗВ"));
    }

    // Fills the controls with an order that passes every check.
    static void fillValid(TpdPayment *d)
    {
        // 118 is also the base of the VAT test: the 20% VAT included in 118 is 118 × 20 / 120 =
        // 19.67 after rounding.
        d->dbeAmount->setValue(118);
        d->edGetterBIC->setText(QStringLiteral("044525999"));
        // Its ninth digit is 6, the key that the refusal and key-hint tests name; replacing that
        // digit with 0 gives their wrong-key account.
        d->edGetterAccount->setText(QStringLiteral("40702810600000000001"));
        // The same INN as client.inn, and the KPP below matches client.kpp.
        d->edBeneficiaryINN->setText(QStringLiteral("7707083893"));
        d->edBeneficiaryKPP->setText(QStringLiteral("770701001"));
        d->mmBeneficiaryName->setPlainText(QStringLiteral("ООО Бета"));
        d->dbmDetails->setPlainText(QStringLiteral("Оплата по счету 5"));
    }

    TestInstallation installation;
};

// One case of the refusal table: a label for SCOPED_TRACE, the change applied after fillValid, the
// expected start of the box text, and the objectName expected to have focus.
struct Refusal
{
    const char *what;
    std::function<void(TpdPayment *)> change;
    const char16_t *message; // the start of the message
    const char *focus;
};

} // namespace

// Each case starts from a valid order, breaks one thing, and expects OK to refuse with its message
// and move the focus to that field. Cancel then closes the dialog, so no document is stored.
TEST_F(PaymentDialog, EachCheckRefusesWithItsMessageAndFocus)
{
    const QList<Refusal> refusals = {
        {"no amount", [](TpdPayment *d) { d->dbeAmount->setValue(0); },
         u"Неправильно введена Сумма", "dbeAmount"},
        {"BIC of 8 digits",
         [](TpdPayment *d) { d->edGetterBIC->setText(QStringLiteral("04452599")); },
         u"Неправильно введен БИК банка получателя", "edGetterBIC"},
        {"no account", [](TpdPayment *d) { d->edGetterAccount->clear(); },
         u"Не введен Счет получателя", "edGetterAccount"},
        {"number 2000", [](TpdPayment *d) { d->dbeDocNumber->setValue(2000); },
         u"Рекомендуем избегать номеров документов, кратных 1000", "dbeDocNumber"},
        {"wrong key",
         [](TpdPayment *d) { d->edGetterAccount->setText(QStringLiteral("40702810000000000001")); },
         u"Ошибка ключевания счета получателя\nПредполагаемый ключ (9я позиция счета) : 6",
         "edGetterAccount"},
        {"account with letters",
         [](TpdPayment *d) { d->edGetterAccount->setText(QStringLiteral("4070281AB00000000001")); },
         u"Ошибка ключевания", "edGetterAccount"},
        {"no INN", [](TpdPayment *d) { d->edBeneficiaryINN->setText(QStringLiteral("   ")); },
         u"Не введен ИНН получателя", "edBeneficiaryINN"},
        {"status without KPP",
         [](TpdPayment *d) {
             // The KPP is cleared and status '01' is chosen, then the status handler is run by
             // hand after the index change, so the KPP that the status needs is missing.
             d->edBeneficiaryKPP->clear();
             d->lcbCodeStp->setCurrentIndex(d->lcbCodeStp->findData(QStringLiteral("01")));
             d->lcbCodeStpClick();
         },
         u"Не введен КПП получателя", "edBeneficiaryKPP"},
        {"INN with a blank inside",
         [](TpdPayment *d) { d->edBeneficiaryINN->setText(QStringLiteral("77070 83893")); },
         u"Длина ИНН получателя должна быть равна 10 или 12", "edBeneficiaryINN"},
        {"KPP of 8",
         [](TpdPayment *d) { d->edBeneficiaryKPP->setText(QStringLiteral("77070100")); },
         u"Длина КПП получателя должна быть равна 9", "edBeneficiaryKPP"},
        {"no name", [](TpdPayment *d) { d->mmBeneficiaryName->clear(); },
         u"Не введено Наименование получателя", "mmBeneficiaryName"},
        {"no purpose", [](TpdPayment *d) { d->dbmDetails->clear(); },
         u"Не введено Назначение платежа", "dbmDetails"},
        {"status alone",
         [](TpdPayment *d) {
             // The same status choice with the KPP kept, so what is missing is the rest of the tax
             // fields.
             d->lcbCodeStp->setCurrentIndex(d->lcbCodeStp->findData(QStringLiteral("01")));
             d->lcbCodeStpClick();
         },
         u"Если данный платеж является налоговым,\nто необходимо заполнить ВСЕ", "lcbCodeStp"},
        {"priority 6", [](TpdPayment *d) { d->dbseQueue->setValue(6); },
         u"Платеж не может иметь очередность 6", "dbseQueue"},
    };
    // A fresh dialog per case keeps one case's change out of the next.
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        TpdPayment dialog;
        qint64 id = 0;
        // refusal is captured by reference; it outlives the step, which runs inside Execute within
        // this iteration.
        whenShown([&refusal](QWidget *w) {
            auto *d = static_cast<TpdPayment *>(w);
            fillValid(d);
            refusal.change(d);
            // clickOk answers the box itself, so the step goes on with the dialog still open.
            const QString message = clickOk(d);
            EXPECT_TRUE(message.startsWith(QString::fromUtf16(refusal.message)))
                << message.toStdString();
            EXPECT_TRUE(d->isVisible()); // refused: the dialog stays open
            ASSERT_NE(d->focusWidget(), nullptr);
            // The focus must sit on the field that caused the refusal, matched by objectName.
            EXPECT_EQ(d->focusWidget()->objectName(), QString::fromLatin1(refusal.focus));
            d->bCancel->click();
        });
        EXPECT_FALSE(dialog.Execute(id, dmNew));
    }
    // None of the refused cases wrote a row.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
}

// A new order shows its defaults and the payer, and the purpose is cut to 210 characters. A number
// that is a multiple of 1000 is refused, and the number moves on by one, so the next OK saves.
TEST_F(PaymentDialog, NewOrderSavesOnceTheNumberIsMovedOn)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        // The queue defaults to 5, and the tax panel stays disabled until a status is chosen, as
        // the tax dialog test shows.
        EXPECT_EQ(d->dbseQueue->value(), 5);
        EXPECT_FALSE(d->panTax1->isEnabled());
        // The payer INN and account come from client.inn and the SetUp account, and they are
        // read-only until their labels are double-clicked.
        EXPECT_EQ(d->edSenderINN->text(), QStringLiteral("7707083893"));
        EXPECT_EQ(d->edSenderAccount->text(), QStringLiteral("40702810900000000002"));
        EXPECT_TRUE(d->edSenderINN->isReadOnly());
        fillValid(d);
        // A 300-character purpose is cut to what the memo takes.
        d->dbmDetails->setPlainText(QString(300, QLatin1Char('x')));
        EXPECT_EQ(d->dbmDetails->toPlainText().size(), 210);
        // 2000 is refused with a message and the dialog itself moves the number to 2001, so the
        // second OK raises no box.
        d->dbeDocNumber->setValue(2000);
        EXPECT_FALSE(clickOk(d).isEmpty());
        EXPECT_EQ(d->dbeDocNumber->value(), 2001);
        EXPECT_TRUE(clickOk(d).isEmpty());
    });
    // The second OK closed the dialog, so Execute returns true and id holds the new row's id.
    ASSERT_TRUE(dialog.Execute(id, dmNew));
    const auto row = OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(id));
    ASSERT_FALSE(row->eof());
    EXPECT_EQ(row->value(QStringLiteral("Caption")).toString(),
              QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
    EXPECT_EQ(row->value(QStringLiteral("DocNumber")).toInt(), 2001);
    EXPECT_EQ(row->value(QStringLiteral("BeneficiaryINN")).toString(),
              QStringLiteral("7707083893"));
    EXPECT_EQ(row->value(QStringLiteral("Details")).toString().size(), 210);
    // One history row with status 'Введен' written under the user Admin.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE AUser='Admin' AND "
                                       "Status='Введен' AND DocumentID=") +
                        IntToText(id)),
              1);
}

// A refused INSERT must show one database error box with the refusal's text and keep the dialog
// editing with every typed value. After AllowWrites, a second OK must store the order once.
TEST_F(PaymentDialog, ARefusedSaveKeepsTheOrderOpenUntilASecondOkStoresIt)
{
    // INSERT is the refused statement because a new order is inserted, not updated.
    RefuseWrites(QStringLiteral("Documents"), QStringLiteral("INSERT"),
                 QStringLiteral("нет места"));
    TpdPayment dialog;
    qint64 id = 0;
    QStringList refused;
    QStringList second;
    bool kept = false;
    whenShown([&](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        fillValid(d);
        refused = ClickOkCollectingBoxes(d);
        // Read after the refused OK: the dialog is visible, the dataset is still editing, and the
        // typed purpose and amount are intact.
        kept = d->isVisible() && d->Dataset().isEditing() &&
               d->dbmDetails->toPlainText() == u"Оплата по счету 5" && d->dbeAmount->value() == 118;
        AllowWrites(QStringLiteral("Documents"));
        // No box this time, and the dialog closes, so Execute returns true.
        second = ClickOkCollectingBoxes(d);
    });
    ASSERT_TRUE(dialog.Execute(id, dmNew));
    ASSERT_EQ(refused.size(), 1) << refused.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(refused[0].startsWith(DbErrorBoxStart())) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral("нет места"))) << refused[0].toStdString();
    EXPECT_TRUE(kept);
    EXPECT_TRUE(second.isEmpty()) << second.join(QStringLiteral(" | ")).toStdString();
    // Exactly one row, so the refused insert left nothing behind.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Details FROM Documents WHERE ID=") + IntToText(id)),
              QStringLiteral("Оплата по счету 5"));
}

// Adding VAT twice must replace the first VAT line instead of adding a second, and must store the
// last rate in the Nds.Rate setting.
TEST_F(PaymentDialog, VatTwiceLeavesOneLineAndStoresTheRate)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        fillValid(d);
        // Rates 18 and then 20. Each step is queued before its click, so it runs in that VAT
        // dialog's modal loop.
        for (int rate : {18, 20}) {
            whenShown([rate](QWidget *nds) {
                auto *n = qobject_cast<TdgNds *>(nds);
                ASSERT_NE(n, nullptr);
                n->edRate->setValue(rate);
                n->accept();
            });
            d->bNDS->click();
        }
        // Only the 20% line remains: 118 × 20 / 120 = 19.666…, shown as 19.67.
        EXPECT_EQ(d->dbmDetails->toPlainText(),
                  QStringLiteral("Оплата по счету 5\nВ том числе НДС 20%: 19.67 руб."));
        // Cancelled, yet the rate setting is expected to be stored already.
        d->bCancel->click();
    });
    dialog.Execute(id, dmNew);
    EXPECT_EQ(GetSetting(QStringLiteral("Nds.Rate")), QStringLiteral("20"));
}

// Leaving the BIC field looks the bank up. A bank with an empty REAL fills the bank name; one
// marked "ОТЗВ" turns the BIC red, clears the bank name and correspondent account, and makes OK
// refuse. A wrong account key and a wrong INN turn their fields maroon.
TEST_F(PaymentDialog, RevokedBankTurnsRedAndBlocksOk)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        fillValid(d);
        // The exit handler is called directly, as leaving the field would call it.
        d->edGetterBICExit();
        EXPECT_FALSE(d->bicIsRed());
        EXPECT_EQ(d->mmBeneficiaryBank->toPlainText(), QStringLiteral("ПАО БЕТА-БАНК"));
        d->edGetterBIC->setText(QStringLiteral("044525111"));
        d->edGetterBICExit();
        EXPECT_TRUE(d->bicIsRed());
        EXPECT_EQ(d->edGetterBIC->palette().color(QPalette::Text), QColor(Qt::red));
        EXPECT_TRUE(d->mmBeneficiaryBank->toPlainText().isEmpty());
        EXPECT_TRUE(d->edGetterCorAccount->text().isEmpty());
        // The red BIC is refused on OK with the BIC message alone.
        EXPECT_EQ(clickOk(d), QStringLiteral("Неправильно введен БИК банка получателя"));
        // A wrong key turns the account maroon, a broken INN too with its hint.
        d->edGetterAccount->setText(QStringLiteral("40702810000000000001"));
        // The good BIC is put back before the account handler runs, so that only the wrong key is
        // left to flag.
        d->edGetterBIC->setText(QStringLiteral("044525999"));
        d->edGetterAccountExit();
        // 0x80,0,0 is the maroon expected for a key error.
        EXPECT_EQ(d->edGetterAccount->palette().color(QPalette::Text), QColor(0x80, 0, 0));
        // The INN's last digit changes from 3 to 4; the field turns maroon at once, with no exit
        // handler called.
        d->edBeneficiaryINN->setText(QStringLiteral("7707083894"));
        EXPECT_EQ(d->edBeneficiaryINN->palette().color(QPalette::Text), QColor(0x80, 0, 0));
        // The tooltip offers 7707083893, the INN with its check digit put right.
        EXPECT_TRUE(d->edBeneficiaryINN->toolTip().contains(QStringLiteral("7707083893")));
        d->bCancel->click();
    });
    dialog.Execute(id, dmNew);
}

// A template with priority 6 fills the order, including a trimmed purpose and the bank. OK refuses
// priority 6 until it is set to 5, and the stored Queue is then 5.
TEST_F(PaymentDialog, TemplateWithPriority6IsRefusedUntilChanged)
{
    // The template's Details has blanks at both ends, which the test expects trimmed.
    ExecSQL(
        QStringLiteral("INSERT INTO DocTemplates (Queue, Beneficiary, BeneficiaryINN, "
                       "BeneficiaryKPP, BeneficiaryAccount, BeneficiaryBankBIC, Details) VALUES "
                       "(6, 'ООО Гамма', '7707083893', '770701001', '40702810600000000001', "
                       "'044525999', ' Аренда ')"));
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        // The template row has no amount, so it is set by hand to get past the amount check.
        d->dbeAmount->setValue(50);
        // The picker is accepted as soon as it opens, so the single template row is the one
        // applied.
        whenShown([](QWidget *picker) {
            ASSERT_NE(qobject_cast<TdgDocTemplates *>(picker), nullptr);
            static_cast<QDialog *>(picker)->accept();
        });
        d->bTemplate->click();
        EXPECT_EQ(d->mmBeneficiaryName->toPlainText(), QStringLiteral("ООО Гамма"));
        EXPECT_EQ(d->dbmDetails->toPlainText(), QStringLiteral("Аренда"));
        // The bank name is not in the template; it comes from looking up the template's BIC
        // 044525999.
        EXPECT_EQ(d->mmBeneficiaryBank->toPlainText(), QStringLiteral("ПАО БЕТА-БАНК"));
        EXPECT_EQ(d->dbseQueue->value(), 6);
        EXPECT_EQ(clickOk(d), QStringLiteral("Платеж не может иметь очередность 6"));
        d->dbseQueue->setValue(5);
        EXPECT_TRUE(clickOk(d).isEmpty());
    });
    EXPECT_TRUE(dialog.Execute(id, dmNew));
    // The stored value comes from the last edit, 5, not from the template's 6.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT Queue FROM Documents WHERE ID=") + IntToText(id)),
              5);
}

// The tax dialog opens with status '01' and client.okato filled in, and it looks up a budget
// code's description. On accept it copies the status and codes back and enables the tax panel.
TEST_F(PaymentDialog, TaxDialogSetsTheStatusAndOpensTheTaxFields)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        fillValid(d);
        // Queued before bTaxMaster is clicked, so it runs in the tax dialog's modal loop.
        whenShown([](QWidget *tax) {
            auto *t = qobject_cast<TdgTax *>(tax);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->lcbCodeStp->currentData().toString(), QStringLiteral("01"));
            EXPECT_EQ(t->eF105->text(), QStringLiteral("45000000"));
            t->eF104->setText(QStringLiteral("18210102010011000110"));
            // The exit handler finds the code in F104 row 2 and shows that row's description
            // "Налог".
            t->eF104Exit();
            EXPECT_EQ(t->lF104Description->text(), QStringLiteral("Налог"));
            t->eF107->setText(QStringLiteral("МС.03.2024"));
            t->accept();
        });
        d->bTaxMaster->click();
        EXPECT_TRUE(d->panTax1->isEnabled());
        EXPECT_EQ(d->lcbCodeStp->currentData().toString(), QStringLiteral("01"));
        EXPECT_EQ(d->eF104->text(), QStringLiteral("18210102010011000110"));
        EXPECT_EQ(d->eF105->text(), QStringLiteral("45000000"));
        // Four of the seven budget fields are still empty.
        EXPECT_TRUE(clickOk(d).startsWith(QStringLiteral("Если данный платеж")));
        d->bCancel->click();
    });
    dialog.Execute(id, dmNew);
}

// Ctrl+K on the account raises the key hint box, and double-clicking a payer label makes its field
// editable.
TEST_F(PaymentDialog, KeyHintFromTheKeyboardAndPayerFieldsOpenedByTheirLabels)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        d->edGetterBIC->setText(QStringLiteral("044525999"));
        d->edGetterAccount->setText(QStringLiteral("40702810000000000001"));
        d->edGetterAccount->setFocus();
        auto text = std::make_shared<QString>();
        // Queued before the key press so that it runs in the box's modal loop; it checks the
        // title, keeps the text and closes the box.
        QTimer::singleShot(0, [text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ключ"));
            *text = box->text();
            box->accept();
        });
        QTest::keyClick(d->edGetterAccount, Qt::Key_K, Qt::ControlModifier);
        // The hint names key 6 and gives the account with 6 in the ninth position instead of 0.
        EXPECT_EQ(*text, QStringLiteral("Предполагаемый ключ лицевого счета = 6\n"
                                        "Счет с этим ключом: 40702810600000000001"));

        EXPECT_TRUE(d->edSenderINN->isReadOnly());
        // Label6 unlocks edSenderINN, and Label9 unlocks edSenderKPP.
        QTest::mouseDClick(d->Label6, Qt::LeftButton);
        EXPECT_FALSE(d->edSenderINN->isReadOnly());
        QTest::mouseDClick(d->Label9, Qt::LeftButton);
        EXPECT_FALSE(d->edSenderKPP->isReadOnly());
        // The payer INN is edited and then Cancel is clicked, so nothing is stored.
        d->edSenderINN->setText(QStringLiteral("7707083890"));
        d->bCancel->click();
    });
    dialog.Execute(id, dmNew);
}

// The budget code picker builds the F104 tree and selects the node of the given code. Accepting
// the group node returns true with an empty code; rejecting returns false and leaves the code as
// it was.
TEST_F(PaymentDialog, BudgetCodePickerShowsTheTree)
{
    // The code of F104 row 2, so the picker is expected to open with that child current.
    QString code = QStringLiteral("18210102010011000110");
    whenShown([](QWidget *w) {
        auto *picker = qobject_cast<TdgSelectF104 *>(w);
        ASSERT_NE(picker, nullptr);
        // One top-level item, because row 1, with OwnerID 0, is the only root.
        ASSERT_EQ(picker->Tree()->topLevelItemCount(), 1);
        QTreeWidgetItem *top = picker->Tree()->topLevelItem(0);
        EXPECT_EQ(top->text(0), QStringLiteral("НДФЛ"));
        ASSERT_EQ(top->childCount(), 1);
        EXPECT_EQ(picker->Tree()->currentItem(), top->child(0));
        // The group is chosen in place of the preselected child.
        picker->Tree()->setCurrentItem(top);
        picker->accept();
    });
    // The code is passed by reference and rewritten on accept.
    ASSERT_TRUE(SelectF104(code, nullptr));
    EXPECT_EQ(code, QString()); // the group node has no code of its own
    whenShown([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    // A marker value, checked unchanged after the reject.
    code = QStringLiteral("x");
    EXPECT_FALSE(SelectF104(code, nullptr));
    EXPECT_EQ(code, QStringLiteral("x"));
}

// Opening a stored order and pressing OK with nothing changed must keep its date, amount, number
// and queue. A copy dated the next day must get a new id, number 2 and the source's purpose.
TEST_F(PaymentDialog, EditingAStoredOrderKeepsWhatWasNotChanged)
{
    NewPaymentOrder order;
    order.accountId = 1;
    order.date = QDate(2024, 3, 5);
    order.columns = {{QStringLiteral("Amount"), QStringLiteral("1234.56")},
                     {QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("044525999")},
                     {QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810600000000001")},
                     {QStringLiteral("BeneficiaryINN"), QStringLiteral("7707083893")},
                     {QStringLiteral("Beneficiary"), QStringLiteral("ООО Бета")},
                     {QStringLiteral("Details"), QStringLiteral("Оплата")}};
    qint64 id = CreatePaymentOrder(order).id;
    ASSERT_GT(id, 0);
    // SQL's || joins the four columns with "|", so a single string compares all of them after the
    // edit.
    const QString before = ScalarText(
        QStringLiteral("SELECT TheDate || '|' || Amount || '|' || DocNumber || '|' || Queue FROM "
                       "Documents WHERE ID=") +
        IntToText(id));
    TpdPayment dialog;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        EXPECT_EQ(d->dbcTheDate->date(), QDate(2024, 3, 5));
        // OK with nothing changed must raise no box.
        EXPECT_TRUE(clickOk(d).isEmpty());
    });
    ASSERT_TRUE(dialog.Execute(id, dmEdit));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT TheDate || '|' || Amount || '|' || DocNumber || "
                                        "'|' || Queue FROM Documents WHERE ID=") +
                         IntToText(id)),
              before);
    // After loading the stored order, the title carries its id.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Платеж (%1)").arg(id));

    // A copy is a new order of today's numbering with the payer filled again.
    TpdPayment copy;
    // The copy's date is set before Execute, and the test expects number 2 for it.
    copy.DocDate = QDate(2024, 3, 6);
    qint64 copied = id;
    whenShown([](QWidget *w) { EXPECT_TRUE(clickOk(static_cast<TpdPayment *>(w)).isEmpty()); });
    ASSERT_TRUE(copy.Execute(copied, dmCopy));
    // A copy is a new row, so the id written back differs.
    EXPECT_NE(copied, id);
    EXPECT_EQ(
        ScalarInt(QStringLiteral("SELECT DocNumber FROM Documents WHERE ID=") + IntToText(copied)),
        2);
    EXPECT_EQ(
        ScalarText(QStringLiteral("SELECT Details FROM Documents WHERE ID=") + IntToText(copied)),
        QStringLiteral("Оплата"));
}

// The BIC button opens the bank picker with the typed text. Switching it to BIC search finds the
// one matching bank, and accepting fills the BIC and the bank name.
TEST_F(PaymentDialog, BankChosenFromTheDirectoryIsLookedUp)
{
    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        // Seven digits: a prefix of 044525999 but not of 044525111.
        d->edGetterBIC->setText(QStringLiteral("0445259"));
        whenShown([](QWidget *search) {
            auto *bic = qobject_cast<TdgSelectBIC *>(search);
            ASSERT_NE(bic, nullptr);
            EXPECT_EQ(bic->edSearch()->text(), QStringLiteral("0445259"));
            // The picker searches the names first; the user turns to BICs.
            EXPECT_EQ(bic->searchMode(), BankSearchMode::Name);
            bic->setSearchMode(BankSearchMode::Bic);
            // Of the two banks, only 044525999 starts with 0445259, so it is the one selected.
            bic->Search();
            EXPECT_EQ(bic->SelectedBIC(), QStringLiteral("044525999"));
            bic->accept();
        });
        // trigger() runs the action that the field's button carries, as a click would.
        d->edGetterBICButton->trigger();
        EXPECT_EQ(d->edGetterBIC->text(), QStringLiteral("044525999"));
        EXPECT_EQ(d->mmBeneficiaryBank->toPlainText(), QStringLiteral("ПАО БЕТА-БАНК"));
        // The found bank has an empty REAL, so the BIC is not red.
        EXPECT_FALSE(d->bicIsRed());
        d->bCancel->click();
    });
    dialog.Execute(id, dmNew);
}

// A character the bank's code page cannot carry is refused on OK with a box
// naming the field, the dialog keeps the focus there; a no-break space is
// stored as a blank and the purpose's lines end with CR LF.
TEST_F(PaymentDialog, ATextTheBankCannotBeSentKeepsTheFocusOnItsField)
{
    // In each case one field gets one character that the check refuses. The box must name the
    // field and the code point, and the focus must go to that field.
    const struct
    {
        const char *what;
        std::function<void(TpdPayment *)> change;
        const char16_t *box;
        const char *focus;
    } refusals[] = {
        {"zero-width space in the name",
         [](TpdPayment *d) {
             // The name carries U+200B after "BeneficiaryAccount", and the box must name
             // «Получатель».
             d->mmBeneficiaryName->setPlainText(
                 QStringLiteral("ООО Бета Ромашка-Ромашка-Ромашка-Ромашка-Ромашка-Ромашка- "
                                "BeneficiaryAccount\u200b: 40702810700000000666"));
         },
         u"Поле «Получатель» содержит знак U+200B", "mmBeneficiaryName"},
        {"word joiner in the purpose",
         [](TpdPayment *d) {
             d->dbmDetails->setPlainText(QStringLiteral("Оплата UIN\u2060: 1820000000000000066"));
         },
         u"Поле «Назначение платежа» содержит знак U+2060", "dbmDetails"},
        {"soft hyphen in the KPP",
         [](TpdPayment *d) { d->edBeneficiaryKPP->setText(QStringLiteral("7707\u00ad01001")); },
         u"Поле «BeneficiaryKPP» содержит знак U+00AD", "edBeneficiaryKPP"},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        TpdPayment dialog;
        qint64 id = 0;
        QStringList boxes;
        QString focus;
        bool open = false;
        whenShown([&](QWidget *w) {
            auto *d = static_cast<TpdPayment *>(w);
            fillValid(d);
            refusal.change(d);
            boxes = ClickOkCollectingBoxes(d);
            // After the refusal, the dialog must still be shown and editing.
            open = d->isVisible() && d->Dataset().isEditing();
            // A null focus is read as an empty name, so the comparison fails instead of
            // dereferencing null.
            focus = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            d->bCancel->click();
        });
        EXPECT_FALSE(dialog.Execute(id, dmNew));
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf16(refusal.box))) << boxes[0].toStdString();
        EXPECT_TRUE(open);
        EXPECT_EQ(focus, QString::fromLatin1(refusal.focus));
    }
    // None of the three cases was stored.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);

    TpdPayment dialog;
    qint64 id = 0;
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdPayment *>(w);
        fillValid(d);
        // A no-break space inside the name is accepted and stored as a plain blank.
        d->mmBeneficiaryName->setPlainText(QStringLiteral("ООО\u00a0Бета"));
        // A single \n in the purpose is stored as \r\n.
        d->dbmDetails->setPlainText(QStringLiteral("Оплата по счету 5\nза март"));
        EXPECT_TRUE(ClickOkCollectingBoxes(d).isEmpty());
    });
    ASSERT_TRUE(dialog.Execute(id, dmNew));
    const auto row = OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(id));
    EXPECT_EQ(row->value(QStringLiteral("Beneficiary")).toString(), QStringLiteral("ООО Бета"));
    EXPECT_EQ(row->value(QStringLiteral("Details")).toString(),
              QStringLiteral("Оплата по счету 5\r\nза март"));
}
