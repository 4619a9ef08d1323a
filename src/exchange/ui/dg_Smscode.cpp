/*
 * Builds the modal entry of the SMS code: the description, the attempt shown as N/3, and an
 * enlarged bold code field above OK and Cancel. Ask creates the dialog on the stack, runs it and
 * hands back the typed text.
 */
#include "exchange/ui/dg_Smscode.h"
#include "widgets/dg_Tablo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdgSmscode::TdgSmscode(const QString &description, int attempt, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgSmscode"));
    setWindowTitle(QStringLiteral("код из SMS-сообщения "));
    m_description = new QLabel(description, this);
    m_description->setObjectName(QStringLiteral("lDescription"));
    m_description->setWordWrap(true);
    // The "/3" is fixed text. Attempt 2 shows "2/3" whatever limit the caller counts to.
    m_attempt = new QLabel(QStringLiteral("%1/3").arg(attempt), this);
    m_attempt->setObjectName(QStringLiteral("lAttempt"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("eCode"));
    QFont heavy = m_code->font();
    heavy.setBold(true);
    heavy.setPointSizeF(heavy.pointSizeF() * 1.6);
    m_code->setFont(heavy);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addWidget(m_attempt);
    layout->addWidget(m_code);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

QString TdgSmscode::code() const
{
    return m_code->text();
}

bool TdgSmscode::Ask(const QString &description, int attempt, QString &code, QWidget *parent)
{
    TdgSmscode dialog(description, attempt, parent);
    // On cancel, code is left untouched. On OK it receives the field's text as typed: untrimmed,
    // unchecked, possibly empty.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    code = dialog.code();
    return true;
}
