/*
 * Turns a scanned invoice's payment QR codes into a new payment order in the window.
 * PayFromPaymentQrScan runs the steps in order: ChoosePaymentQrCode returns an index into
 * scan.codes, a copy of that code gets notes that compare it with the pooled "client.inn" value,
 * and OpenPaymentDialogFromQr opens the payment dialog in new mode with the code's columns filled
 * and all notes shown above the form.
 */
#include "documents/ui/pd_PaymentQr.h"

#include "data/Settings.h"
#include "documents/DataRecord.h"
#include "documents/ui/pd_Payment.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

int ChoosePaymentQrCode(const PaymentQrScan &scan, QWidget *parent)
{
    // A single code gives index 0 with no dialog. With no codes at all, the dialog still opens
    // with an empty list, and OK then returns currentRow, which is -1.
    if (scan.codes.size() == 1)
        return 0;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dgChooseQrCode"));
    dialog.setWindowTitle(QStringLiteral("Выбор QR-кода"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("В файле несколько платежных QR-кодов. Выберите, "
                                                "по какому создать платежное поручение:"),
                                 &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lbCodes"));
    for (const PaymentQrCode &code : scan.codes) {
        const QString amount = code.amountText();
        // Each row reads payee, a dash, then the amount or a fixed note when amountText is empty.
        // For example, amount text 1500 shows "<payee> — 1500 руб.".
        list->addItem(code.payee() + QStringLiteral(" — ") +
                      (amount.isEmpty() ? QStringLiteral("сумма не указана")
                                        : amount + QStringLiteral(" руб.")));
    }
    // Row 0 is preselected, so OK without a click returns the first code.
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double-click on a row accepts the dialog as OK does.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Only an accepted dialog yields a row index; Cancel or closing the window yields -1, which
    // the caller treats as giving up.
    return dialog.exec() == QDialog::Accepted ? list->currentRow() : -1;
}

bool OpenPaymentDialogFromQr(qint64 &id, qint64 accountId, const QDate &date,
                             const PaymentQrCode &code, const QStringList &notes)
{
    TpdPayment dialog;
    dialog.DocDate = date;
    dialog.DocAccountID = qint32(accountId);
    // The lambda keeps a reference to code. It is called while Execute runs below, within this
    // call, so code is still alive then.
    dialog.FillNewRecord = [&code](DataRecord &record) { ApplyPaymentQrColumns(record, code); };
    // Without notes no label is added, and the form looks as it does for a manual order.
    if (!notes.isEmpty()) {
        auto *label = new QLabel(QStringLiteral("По QR-коду заполнено не всё:\n• ") +
                                     notes.join(QStringLiteral("\n• ")),
                                 &dialog);
        label->setObjectName(QStringLiteral("lblQrNotes"));
        label->setWordWrap(true);
        // Plain text keeps notes that contain angle brackets from being read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("QLabel { color: #8a3b00; }"));
        // The label is placed on top only when the dialog's layout is a QVBoxLayout; otherwise it
        // is not inserted into any layout.
        if (auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout()))
            layout->insertWidget(0, label);
    }
    // In dmNew mode the dialog creates a record; id receives it when Execute returns true.
    return dialog.Execute(id, dmNew);
}

bool PayFromPaymentQrScan(const PaymentQrScan &scan, qint64 accountId, QWidget *parent)
{
    const int chosen = ChoosePaymentQrCode(scan, parent);
    if (chosen < 0)
        return false;
    // A copy, so AddPaymentQrNotes can add to its notes without changing the scan.
    PaymentQrCode code = scan.codes.at(chosen);
    AddPaymentQrNotes(code, PoolValue(QStringLiteral("client.inn")));
    qint64 id = 0;
    // The scan's own notes come first, then the chosen code's.
    return OpenPaymentDialogFromQr(id, accountId, QDate::currentDate(), code,
                                   scan.notes + code.notes);
}
