/*
 * Shows the VAT contained in an amount: the amount as grouped text, a spin box for the rate, and
 * the sentence built by VatSentence. The rate starts at the stored value. Each change stores the
 * new rate and rewrites the sentence.
 */
#include "documents/ui/dg_Nds.h"

#include "data/AmountWords.h"
#include "data/TextUtils.h"
#include "documents/PaymentOrder.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TdgNds::TdgNds(double amount, QWidget *parent) : QDialog(parent), m_amount(amount)
{
    setObjectName(QStringLiteral("TdgNds"));
    setWindowTitle(QStringLiteral("Расчет НДС"));
    lAmount = new QLabel(GroupedAmountText(amount), this);
    lAmount->setObjectName(QStringLiteral("lAmount"));
    edRate = new QSpinBox(this);
    edRate->setObjectName(QStringLiteral("edRate"));
    edRate->setRange(kMinVatRate, kMaxVatRate);
    edRate->setSuffix(QStringLiteral(" %"));
    edRate->setValue(StoredVatRate());
    lNds = new QLabel(this);
    lNds->setObjectName(QStringLiteral("lNds"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Сумма"), lAmount);
    form->addRow(QStringLiteral("Ставка НДС"), edRate);
    form->addRow(QStringLiteral("НДС"), lNds);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected only after the stored rate is set, so loading it does not store it back. The
    // sentence is therefore filled once by hand.
    connect(edRate, &QSpinBox::valueChanged, this, &TdgNds::rateChanged);
    lNds->setText(Sentence());
}

int TdgNds::Rate() const
{
    return edRate->value();
}

QString TdgNds::Sentence() const
{
    return VatSentence(m_amount, Rate());
}

void TdgNds::rateChanged()
{
    // The rate is stored first, so it is kept even if the dialog is then cancelled.
    StoreVatRate(Rate());
    lNds->setText(Sentence());
}
