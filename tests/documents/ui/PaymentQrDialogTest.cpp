// The payment order dialog opened from an invoice's QR code (made by
// qrencode): filled, its notes shown, nothing stored before OK, and OK
// running the order's checks; the list to pick one of several codes.
#include "app/MainData.h"
#include "common/QrFixtures.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "documents/ui/pd_Payment.h"
#include "documents/ui/pd_PaymentQr.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Sum is given in kopecks: 1234567 is expected as 12345.67 in the amount field. BankName differs
// from the directory's name for this BIC, and LastName is expected to be reported in the dialog's
// notes.
const QByteArray kInvoice =
    "ST00012|Name=ООО Бета|PersonalAcc=40702810000000000001|BankName=Бета банк"
    "|BIC=044525999|CorrespAcc=30101810400000000999|Sum=1234567"
    "|Purpose=Оплата по счету 15 от 01.12.2026|PayeeINN=7707083893|KPP=770701001"
    "|UIN=18209965161234567890|LastName=Иванов";

class PaymentQrDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The only account, which the dialog is expected to put in edSenderAccount.
        ExecSQL(
            QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
        for (const auto &[key, value] : {std::pair{"client.name", "ООО Альфа"},
                                         {"client.inn", "7707083893"},
                                         {"bank.name", "АО Свой Банк"},
                                         {"bank.bic", "044525225"},
                                         {"bank.cab", "30101810400000000225"}})
            SetSetting(QString::fromUtf8(key), QString::fromUtf8(value));
        // Called after all the writes so the loaded pool holds the values just set.
        LoadSettingsPool();
        // Directory row for the code's BIC, with the same correspondent account but a different
        // name; the notes must quote both names.
        TableRecord bank(QStringLiteral("BNKSEEK"));
        bank.setValue(QStringLiteral("BIC"), QStringLiteral("044525999"));
        bank.setValue(QStringLiteral("NAME"), QStringLiteral("ПАО БЕТА"));
        bank.setValue(QStringLiteral("CORRACC"), QStringLiteral("30101810400000000999"));
        bank.insert();
    }
    // Renders the payload to a PNG with qrencode and scans that file back, so each test goes
    // through the image path and not only the parser. EXPECT rather than ASSERT keeps the hint
    // about the missing tool in the failure and still returns the scan.
    PaymentQrScan scan(const QByteArray &payload)
    {
        const QString png = m_dir.filePath(QStringLiteral("code.png"));
        EXPECT_TRUE(writeQrPng(payload, png)) << "qrencode is needed (install-deps.sh)";
        return ScanPaymentQrFile(png);
    }
    QTemporaryDir m_dir;
    TestInstallation installation;
};

// Clicks OK; returns the text of the message box it raised ("" for none).
QString clickOk(TpdPayment *dialog)
{
    // Shared rather than a reference to a local: if OK raises no box, the timer fires after
    // clickOk has returned and still writes into a live string.
    auto text = std::make_shared<QString>();
    // A zero timer runs inside the message box's own event loop, because the click below blocks
    // while the box is modal.
    QTimer::singleShot(0, [text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    dialog->bOK->click();
    return *text;
}

} // namespace

TEST_F(PaymentQrDialog, OpensFilledAndStoresOnlyWhatPassesOk)
{
    const PaymentQrScan codes = scan(kInvoice);
    ASSERT_EQ(codes.codes.size(), 1);
    // PayFromPaymentQrScan blocks in the modal dialog, so these checks run from the timer inside
    // its event loop.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TpdPayment *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mmBeneficiaryName->toPlainText(), QStringLiteral("ООО Бета"));
        EXPECT_EQ(d->edGetterBIC->text(), QStringLiteral("044525999"));
        EXPECT_EQ(d->edGetterCorAccount->text(), QStringLiteral("30101810400000000999"));
        EXPECT_EQ(d->edBeneficiaryINN->text(), QStringLiteral("7707083893"));
        EXPECT_EQ(d->edBeneficiaryKPP->text(), QStringLiteral("770701001"));
        EXPECT_DOUBLE_EQ(d->dbeAmount->value(), 12345.67);
        EXPECT_EQ(d->dbmDetails->toPlainText(), QStringLiteral("Оплата по счету 15 от 01.12.2026"));
        EXPECT_EQ(d->edUin->text(), QStringLiteral("18209965161234567890"));
        EXPECT_EQ(d->edSenderAccount->text(), QStringLiteral("40702810900000000002"));
        auto *notes = d->findChild<QLabel *>(QStringLiteral("lblQrNotes"));
        ASSERT_NE(notes, nullptr);
        EXPECT_TRUE(notes->text().contains(QStringLiteral("LastName")));
        EXPECT_TRUE(notes->text().contains(QStringLiteral("«ПАО БЕТА» (в QR-коде «Бета банк»)")));
        // Nothing is stored while the dialog is merely open and filled.
        EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
        // The code's account has a wrong key: OK refuses as for a typed order.
        EXPECT_TRUE(clickOk(d).startsWith(QStringLiteral("Ошибка ключевания счета получателя")));
        // A refused OK still leaves the table empty.
        EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
        // Same account with a valid key, so OK raises no box, closes the dialog and stores the
        // order.
        d->edGetterAccount->setText(QStringLiteral("40702810600000000001"));
        EXPECT_EQ(clickOk(d), QString());
    });
    EXPECT_TRUE(PayFromPaymentQrScan(codes, 1, nullptr));
    // The stored row carries the corrected account, not the one from the code.
    const auto row = OpenQuery(QStringLiteral("SELECT * FROM Documents"));
    ASSERT_FALSE(row->eof());
    EXPECT_EQ(row->value(QStringLiteral("Beneficiary")).toString(), QStringLiteral("ООО Бета"));
    EXPECT_EQ(row->value(QStringLiteral("BeneficiaryAccount")).toString(),
              QStringLiteral("40702810600000000001"));
    EXPECT_DOUBLE_EQ(row->value(QStringLiteral("Amount")).toDouble(), 12345.67);
    EXPECT_EQ(row->value(QStringLiteral("Uin")).toString(), QStringLiteral("18209965161234567890"));
}

TEST_F(PaymentQrDialog, SeveralCodesAreOfferedByPayeeAndAmount)
{
    // Two codes that differ only in Sum, parsed directly with no image.
    PaymentQrScan two;
    two.codes << ParsePaymentQr(kInvoice)
              << ParsePaymentQr(QByteArray(kInvoice).replace("Sum=1234567", "Sum=500"));
    QTimer::singleShot(0, [] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        auto *list = modal->findChild<QListWidget *>(QStringLiteral("lbCodes"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        // Amounts use Russian formatting, with a non-breaking space between digit groups and a
        // decimal comma: 1234567 kopecks shows as 12 345,67 and 500 as 5,00.
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("ООО Бета — 12\u00A0345,67 руб."));
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("ООО Бета — 5,00 руб."));
        // Picking the second row and accepting must make ChoosePaymentQrCode return that row's
        // index, 1.
        list->setCurrentRow(1);
        static_cast<QDialog *>(modal)->accept();
    });
    EXPECT_EQ(ChoosePaymentQrCode(two, nullptr), 1);
}
