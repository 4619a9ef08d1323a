// The currency document dialogs run offscreen on a real installation: the
// SWIFT-text fields of the transfer order, its check on OK, the amount modes
// of the purchase order, the account lists, and saved orders turned into
// their messages and printed forms.
#include "app/Installation.h"
#include "app/MainData.h"
#include "common/PdfFiles.h"
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DocumentQueue.h"
#include "documents/DocumentRules.h"
#include "documents/CurrencyDocuments.h"
#include "documents/ui/pd_Currency.h"
#include "widgets/dg_Tablo.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs a step on the next modal dialog once it shows.
void whenShown(const std::function<void(QDialog *)> &step)
{
    // Unlike the certificate helper, this accepts any modal QDialog; each test casts it to the
    // class it expects.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

// One key typed as the keyboard sends it: its key code (none for letters
// outside ASCII) and its text.
void typeKey(QWidget *widget, QChar c)
{
    // For ASCII the upper-case code matches Qt's key code: 'a' gives 0x41, Qt::Key_A. Cyrillic or
    // accented letters send 0 with the text only, as a keyboard layout does.
    const int key = c.unicode() < 128 ? c.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
}

// A '|' after each label lets a test check that a label ends with given text, e.g. "Недопустимый
// символ|".
QString boardText(QDialog *board)
{
    QString text;
    for (QLabel *label : board->findChildren<QLabel *>())
        text += label->text() + QLatin1Char('|');
    return text;
}

// Each case types into a fresh, shown memo: '\r' stands for the Return key and '\b' for Backspace,
// and all other characters go through typeKey.
TEST(SwiftMemo, TypingFilterAndLineCut)
{
    struct Case
    {
        const char *what;
        QString keys;
        QString expected;
    };
    // 34 'A' plus one more character make 35, the longest line a case below keeps.
    const QString a34(34, u'A');
    const Case cases[] = {
        {"small letters become capitals", QStringLiteral("abc xyz"), QStringLiteral("ABC XYZ")},
        {"Cyrillic is dropped", QStringLiteral("AЖБB"), QStringLiteral("AB")},
        {"accented Latin is dropped", QStringLiteral("éAü"), QStringLiteral("A")},
        {"punctuation outside the list is dropped", QStringLiteral("A\"B:C;D_E?F!G"),
         QStringLiteral("ABCDEFG")},
        {"allowed punctuation stays", QStringLiteral("1.2,3-4/5'6(7)"),
         QStringLiteral("1.2,3-4/5'6(7)")},
        {"35 characters stay", a34 + u'B', a34 + u'B'},
        {"the 36th is removed", a34 + QStringLiteral("BC"), a34 + u'B'},
        {"a new line starts again", a34 + QStringLiteral("B\rCD"), a34 + QStringLiteral("B\nCD")},
        {"backspace", QStringLiteral("AB\bC"), QStringLiteral("AC")},
    };
    for (const Case &c : cases) {
        TSwiftMemo memo(QStringLiteral("Details"));
        memo.show();
        for (const QChar key : c.keys) {
            if (key == u'\r')
                QTest::keyClick(&memo, Qt::Key_Return);
            else if (key == u'\b')
                QTest::keyClick(&memo, Qt::Key_Backspace);
            else
                typeKey(&memo, key);
        }
        EXPECT_EQ(memo.toPlainText(), c.expected) << c.what;
    }
    TSwiftMemo memo(QStringLiteral("Details"));
    // Pasted text bypasses the key filter: 250 'A' with a line break at index 35 must still come
    // out no longer than SwiftTextLength.
    memo.insertPlainText(QString(250, u'A').replace(35, 1, u'\n'));
    EXPECT_LE(memo.toPlainText().size(), SwiftTextLength);
}

class CurrencyDialogs : public ::testing::Test
{
protected:
    // usd holds what setUpCurrencyClient returns; every dialog is opened with it as its account.
    void SetUp() override { usd = setUpCurrencyClient(); }
    static qint64 addAccount(const QString &designation) { return addClientAccount(designation); }
    // One column of a Documents row, or a null QVariant when no row has that ID.
    static QVariant column(qint64 id, const QString &name)
    {
        const auto row = OpenQuery(QStringLiteral("SELECT [") + name +
                                   QStringLiteral("] FROM Documents WHERE ID=") + IntToText(id));
        return row->eof() ? QVariant() : row->value(0);
    }
    // The message the send queue builds and the text of the printed form.
    void expectMessageAndPrint(qint64 id, const QStringList &inMessage, const QStringList &inPdf)
    {
        // SendDocument queues the saved order into OutBox; the message text is read back by the
        // outBoxId it returns.
        const SendResult sent = SendDocument(id);
        ASSERT_TRUE(sent.queued) << sent.reason.toStdString();
        const QString message = ScalarText(
            QStringLiteral("SELECT [Message] FROM [OutBox] WHERE [ID]=") + IntToText(sent.outBoxId));
        for (const QString &part : inMessage)
            EXPECT_TRUE(message.contains(part)) << part.toStdString() << "\n" << message.toStdString();
        const QString pdf = pdfDir.filePath(QStringLiteral("doc%1.pdf").arg(id));
        {
            const auto printer = CreatePdfPrinter(pdf, QStringLiteral("ДОКУМЕНТ"));
            PrintDocument(id, *printer);
        }
        const QString text = PdfText(pdf);
        for (const QString &part : inPdf)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    }

    TestInstallation installation{DefaultSeedFolders()};
    QTemporaryDir pdfDir;
    qint64 usd = 0;
};

TEST_F(CurrencyDialogs, TransferOrderRefusesPastedCyrillicThenSaves)
{
    addAccount(QStringLiteral("40702810600000000001"));
    QString board;
    int caretBlock = -1, caretColumn = -1;
    // The dialog opens with OUR fees, USD and the originator from the client settings; Details
    // receives pasted text with a Cyrillic word, which the key filter does not see.
    whenShown([&](QDialog *dialog) {
        auto *mt = qobject_cast<TpdMT100 *>(dialog);
        ASSERT_NE(mt, nullptr);
        EXPECT_EQ(mt->cbFees->currentText(), QStringLiteral("OUR"));
        EXPECT_EQ(mt->lbFees->text(), QStringLiteral("за счет перевододателя"));
        EXPECT_EQ(mt->cbCurrency->currentText(), QStringLiteral("USD"));
        EXPECT_EQ(mt->mmOriginator->toPlainText(),
                  QStringLiteral("OOO ROMASHKA\n7701234560\nMOSKVA UL SADOVAYA D 17"));
        mt->findChild<QDoubleSpinBox *>(QStringLiteral("Amount"))->setValue(1234.56);
        mt->mmBeneficiary->setPlainText(QStringLiteral("NORTHERN TECH GMBH\nHAMBURG"));
        mt->mmDetails->insertPlainText(QStringLiteral("INVOICE 7\nPAY FOR ТОВАР NOW"));
        mt->cbFees->setCurrentText(QStringLiteral("SHA"));
        EXPECT_EQ(mt->lbFees->text(), QStringLiteral("комисс банка - OUR, инобанков - BEN"));
        mt->RzDBEdit3->click();
        // Clicking RzDBEdit3 fills the charges account with 40702840900000000002.
        EXPECT_EQ(mt->cbChargesAccount->currentText(), QStringLiteral("40702840900000000002"));
        mt->cbCountry->setCurrentIndex(mt->cbCountry->findText(QStringLiteral("276")));
        // Armed before OK: the STOP board is modal and opens inside the click, so its step must
        // already be queued.
        whenShown([&](QDialog *shown) {
            EXPECT_NE(qobject_cast<TdgTablo *>(shown), nullptr);
            EXPECT_EQ(shown->windowTitle(), QStringLiteral("STOP"));
            board = boardText(shown);
            shown->accept();
        });
        mt->bOK->click();
        // The refused check leaves the order open; the caret is read to see where it was moved.
        EXPECT_TRUE(mt->isVisible());
        caretBlock = mt->mmDetails->textCursor().block().blockNumber();
        // Anchor minus the block's start gives the column within the line. In "PAY FOR ТОВАР" the
        // Т is at index 8, and the board's one-based position is 9.
        caretColumn = mt->mmDetails->textCursor().anchor() - mt->mmDetails->textCursor().block().position();
        // Latin text in place of the Cyrillic word passes the check, and the second OK saves the
        // order.
        mt->mmDetails->setPlainText(QStringLiteral("INVOICE 7\nPAY FOR GOODS NOW"));
        mt->bOK->click();
    });
    qint64 id = 0;
    ASSERT_TRUE(OpenMT100Dialog(id, dmNew, usd, QDate(2024, 3, 5)));
    EXPECT_TRUE(board.contains(QStringLiteral("Недопустимый символ <Т>\n в слове \"ТОВАР\"\n"
                                              "Поле: \"Details\"; Строка: 2; Позиция: 9")))
        << board.toStdString();
    EXPECT_TRUE(board.contains(QStringLiteral("Недопустимый символ|"))) << board.toStdString();
    EXPECT_EQ(caretBlock, 1);
    EXPECT_EQ(caretColumn, 8);
    // Line breaks are stored as CRLF, both in Details and in the MT100.ORIGINATOR setting the
    // dialog writes.
    EXPECT_EQ(column(id, QStringLiteral("Details")).toString(),
              QStringLiteral("INVOICE 7\r\nPAY FOR GOODS NOW"));
    EXPECT_EQ(column(id, QStringLiteral("charges")).toString(), QStringLiteral("SHA"));
    EXPECT_EQ(column(id, QStringLiteral("chargesaccount")).toString(),
              QStringLiteral("40702840900000000002"));
    EXPECT_EQ(column(id, QStringLiteral("beneficiarycountrycode")).toString(), QStringLiteral("276"));
    EXPECT_EQ(column(id, QStringLiteral("Caption")).toString(), QStringLiteral("PAYMENT ORDER"));
    EXPECT_EQ(GetSetting(QStringLiteral("MT100.ORIGINATOR")),
              QStringLiteral("OOO ROMASHKA\r\n7701234560\r\nMOSKVA UL SADOVAYA D 17"));
    // The message must carry the amount 1234.56, the beneficiary and the currency; the printed
    // form must show the amount, the currency, the beneficiary and the originator.
    expectMessageAndPrint(id,
                          {QStringLiteral("SUBJECT: PAYMENT.MT100"), QStringLiteral("1234.56"),
                           QStringLiteral("NORTHERN TECH GMBH"), QStringLiteral("USD")},
                          {QStringLiteral("1234"), QStringLiteral("USD"),
                           QStringLiteral("NORTHERN TECH GMBH"), QStringLiteral("ROMASHKA")});
}

TEST_F(CurrencyDialogs, PurchaseModeSwitchClearsAmountAndIsRestored)
{
    addAccount(QStringLiteral("40702810600000000001"));
    whenShown([](QDialog *dialog) {
        auto *buy = qobject_cast<TpdDocVBuy *>(dialog);
        ASSERT_NE(buy, nullptr);
        EXPECT_EQ(buy->cbRoubleAccount->currentText(), QStringLiteral("40702810600000000001"));
        EXPECT_EQ(buy->cbRoubleAccount->itemText(buy->cbRoubleAccount->count() - 1),
                  QStringLiteral("нет"));
        EXPECT_EQ(buy->edCurrency->text(), QStringLiteral("USD"));
        // RzRadioButton1 is the mode with the currency amount; in it, the rouble amount is
        // disabled.
        EXPECT_TRUE(buy->RzRadioButton1->isChecked());
        EXPECT_FALSE(buy->edAmountRub->isEnabled());
        buy->RzDBEdit1->setValue(100);
        // Switching to the rouble mode disables the currency amount; the 100 typed before is
        // cleared, so Amount is stored as NULL.
        buy->RzRadioButton2->click();
        EXPECT_FALSE(buy->RzDBEdit1->isEnabled());
        EXPECT_TRUE(buy->edAmountRub->isEnabled());
        buy->edAmountRub->setValue(9150.75);
        buy->findChild<QLineEdit *>(QStringLiteral("contractnumber"))->setText(QStringLiteral("K-17"));
        buy->findChild<QLineEdit *>(QStringLiteral("gtdnumber2"))->setText(QStringLiteral("10702020/010224/0001234"));
        buy->bOK->click();
    });
    qint64 id = 0;
    ASSERT_TRUE(OpenVBuyDialog(id, dmNew, usd, QDate(2024, 3, 5)));
    EXPECT_TRUE(column(id, QStringLiteral("Amount")).isNull());
    EXPECT_EQ(column(id, QStringLiteral("AmountRub")).toDouble(), 9150.75);
    // OperType 1 records the rouble-amount mode; Sign is 1 for a purchase.
    EXPECT_EQ(column(id, QStringLiteral("OperType")).toInt(), 1);
    EXPECT_EQ(column(id, QStringLiteral("Sign")).toInt(), 1);
    EXPECT_EQ(column(id, QStringLiteral("Caption")).toString(), QStringLiteral("ПОКУПКА ВАЛЮТЫ"));
    EXPECT_EQ(column(id, QStringLiteral("gtdnumber2")).toString(),
              QStringLiteral("10702020/010224/0001234"));

    bool restored = false;
    whenShown([&](QDialog *dialog) {
        auto *buy = qobject_cast<TpdDocVBuy *>(dialog);
        // Reopened for editing, the order must come back in the rouble mode with its amount.
        restored = buy->RzRadioButton2->isChecked() && !buy->RzDBEdit1->isEnabled() &&
                   buy->edAmountRub->value() == 9150.75;
        buy->bCancel->click();
    });
    qint64 again = id;
    // Cancel makes the dialog return false and leaves the saved order as it was.
    EXPECT_FALSE(OpenVBuyDialog(again, dmEdit, usd, QDate(2024, 3, 5)));
    EXPECT_TRUE(restored);
    // The message writes 9150.75, while the printed form groups thousands: "9 150.75".
    expectMessageAndPrint(id, {QStringLiteral("SUBJECT: V/BUY"), QStringLiteral("9150.75")},
                          {QStringLiteral("9 150.75"), QStringLiteral("USD"),
                           QStringLiteral("Ромашка")});
}

TEST_F(CurrencyDialogs, SaleWithoutRoubleAccountsSaysNo)
{
    // No client account is added, so «нет» is the only rouble account offered and is stored as the
    // originator account.
    whenShown([](QDialog *dialog) {
        auto *sell = qobject_cast<TpdDocVSell1 *>(dialog);
        ASSERT_NE(sell, nullptr);
        EXPECT_EQ(sell->cbRoubleAccount->currentText(), QStringLiteral("нет"));
        EXPECT_EQ(sell->RzRadioButton2->text(), QStringLiteral("продажа на"));
        sell->RzDBEdit1->setValue(500);
        sell->bOK->click();
    });
    qint64 id = 0;
    ASSERT_TRUE(OpenVSell1Dialog(id, dmNew, usd, QDate(2024, 3, 5)));
    EXPECT_EQ(column(id, QStringLiteral("OriginatorAccount")).toString(), QStringLiteral("нет"));
    // A sale is stored with Sign -1, against 1 for the purchase above.
    EXPECT_EQ(column(id, QStringLiteral("Sign")).toInt(), -1);
    EXPECT_EQ(column(id, QStringLiteral("Amount")).toDouble(), 500);
    expectMessageAndPrint(id, {QStringLiteral("500.00")},
                          {QStringLiteral("500"), QStringLiteral("USD"), QStringLiteral("Ромашка")});
}

TEST_F(CurrencyDialogs, SaleTakesTheCurrencyOfTheCurrentAccountChosen)
{
    addAccount(QStringLiteral("40702978500000000003"));
    whenShown([](QDialog *dialog) {
        auto *sell = qobject_cast<TpdDocVSell1 *>(dialog);
        ASSERT_NE(sell, nullptr);
        EXPECT_EQ(sell->edCurrency->text(), QStringLiteral("USD"));
        // The euro account added above must be offered among the current accounts.
        const int euro = sell->cbCurrentAccount->findText(QStringLiteral("40702978500000000003"));
        ASSERT_GE(euro, 0);
        sell->cbCurrentAccount->setCurrentIndex(euro);
        // Choosing the account switches the currency field from USD to EUR; both are stored with
        // the order.
        EXPECT_EQ(sell->edCurrency->text(), QStringLiteral("EUR"));
        sell->RzDBEdit1->setValue(75);
        sell->bOK->click();
    });
    qint64 id = 0;
    ASSERT_TRUE(OpenVSell1Dialog(id, dmNew, usd, QDate(2024, 3, 5)));
    EXPECT_EQ(column(id, QStringLiteral("BeneficiaryAccount")).toString(),
              QStringLiteral("40702978500000000003"));
    EXPECT_EQ(column(id, QStringLiteral("Currency")).toString(), QStringLiteral("EUR"));
}

TEST_F(CurrencyDialogs, TransitDebitSavesTransitAccountAndCurrency)
{
    addAccount(QStringLiteral("40702810600000000001"));
    // The transit account's id is the account the dialog is opened with.
    const qint64 transit = addAccount(QStringLiteral("40702840200000000009"));
    whenShown([](QDialog *dialog) {
        auto *move = qobject_cast<TpdDocValmove *>(dialog);
        ASSERT_NE(move, nullptr);
        bool bankLine = false;
        for (QLabel *label : move->findChildren<QLabel *>())
            bankLine = bankLine || (label->text().contains(QStringLiteral("044525999")) &&
                                    label->text().contains(QStringLiteral("{VO01010}")));
        EXPECT_TRUE(bankLine);
        EXPECT_EQ(move->cbTransit->currentText(), QStringLiteral("40702840200000000009"));
        EXPECT_EQ(move->cbAccountRub->currentText(), QStringLiteral("40702810600000000001"));
        move->findChild<QDoubleSpinBox *>(QStringLiteral("amountsell"))->setValue(700);
        move->findChild<QDoubleSpinBox *>(QStringLiteral("amountmove"))->setValue(300);
        move->findChild<QLineEdit *>(QStringLiteral("SubDocNumber"))->setText(QStringLiteral("55"));
        move->findChild<QDateEdit *>(QStringLiteral("SubDocDate"))->setDate(QDate(2024, 2, 28));
        move->bOK->click();
    });
    qint64 id = 0;
    ASSERT_TRUE(OpenValmoveDialog(id, dmNew, transit, QDate(2024, 3, 5)));
    EXPECT_EQ(column(id, QStringLiteral("AccountTRA")).toString(),
              QStringLiteral("40702840200000000009"));
    EXPECT_EQ(column(id, QStringLiteral("Currency")).toString(), QStringLiteral("USD"));
    // contractDate was never set and stays NULL, while the SubDocDate typed in is stored.
    EXPECT_TRUE(column(id, QStringLiteral("contractDate")).isNull());
    EXPECT_EQ(column(id, QStringLiteral("SubDocDate")).toDate(), QDate(2024, 2, 28));
    EXPECT_EQ(column(id, QStringLiteral("accountRub")).toString(),
              QStringLiteral("40702810600000000001"));
    // The first currency account of the list.
    EXPECT_EQ(column(id, QStringLiteral("accountVal")).toString(),
              QStringLiteral("40702840200000000009"));
    EXPECT_EQ(column(id, QStringLiteral("Caption")).toString(),
              QStringLiteral("СПИСАНИЕ С ТРАНЗИТНОГО СЧЕТА"));
    // The message carries the 700 entered as amountsell, not the 300 of amountmove.
    expectMessageAndPrint(id, {QStringLiteral("700.00")},
                          {QStringLiteral("700"), QStringLiteral("USD"), QStringLiteral("Ромашка")});
}

} // namespace

namespace {

TEST_F(CurrencyDialogs, CopyKeepsTheOrderButTakesTheClientAnew)
{
    // A source purchase in the rouble mode: OperType 1, AmountRub 7000 and an empty Amount.
    const qint64 source = CreateCurrencyDocument(
        usd, DocClassVBuy,
        {{QStringLiteral("OperType"), QStringLiteral("1")},
         {QStringLiteral("AmountRub"), QStringLiteral("7000")},
         {QStringLiteral("Amount"), QString()},
         {QStringLiteral("contractnumber"), QStringLiteral("K-9")}},
        QDate(2024, 3, 5));
    // The client's OKPO changes after the source was saved, and the copy must take the new value.
    SetSetting(QStringLiteral("client.okpo"), QStringLiteral("87654321"));
    LoadSettingsPool();
    bool modeKept = false;
    whenShown([&modeKept](QDialog *dialog) {
        auto *buy = qobject_cast<TpdDocVBuy *>(dialog);
        modeKept = buy->RzRadioButton2->isChecked() && buy->edAmountRub->value() == 7000;
        buy->bOK->click();
    });
    qint64 id = source;
    // Opened as a copy, with the source id in and a later date; on OK the new order's id comes
    // back in id.
    ASSERT_TRUE(OpenVBuyDialog(id, dmCopy, usd, QDate(2024, 3, 6)));
    EXPECT_NE(id, source);
    EXPECT_TRUE(modeKept);
    EXPECT_EQ(column(id, QStringLiteral("OKPO")).toString(), QStringLiteral("87654321"));
    EXPECT_EQ(column(id, QStringLiteral("contractnumber")).toString(), QStringLiteral("K-9"));
    // The copy gets a number of its own, 2, while contractnumber and the amount mode are carried
    // over.
    EXPECT_EQ(column(id, QStringLiteral("DocNumber")).toInt(), 2);
    EXPECT_EQ(column(id, QStringLiteral("AmountRub")).toDouble(), 7000);
    EXPECT_TRUE(column(id, QStringLiteral("Amount")).isNull());
}

} // namespace
