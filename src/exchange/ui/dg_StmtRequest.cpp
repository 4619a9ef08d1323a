/*
 * Builds the statement request dialog. It fills the account list from the database and proposes a
 * period through StatementRequestPeriod. On OK it checks the input and queues the request with
 * QueueStatementRequest. Proposing dates after an account change runs under RunCommand.
 * RequestStatementDialog also constructs the dialog under RunCommand, because the constructor
 * itself reads the database, and only then shows it modally.
 */
#include "exchange/ui/dg_StmtRequest.h"
#include "widgets/dg_Tablo.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "exchange/MailboxActions.h"
#include "widgets/CommandRunner.h"
#include "widgets/DateField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TdgStmtRequest::TdgStmtRequest(qint64 accountId, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdgStmtRequest"));
    setWindowTitle(QStringLiteral("Запрос выписки по л.счету"));
    auto *group = new QGroupBox(QStringLiteral("Запрос  данных по лицевому счету"), this);
    m_account = new QComboBox(group);
    m_account->setObjectName(QStringLiteral("cbAccount"));
    m_from = new TDateField(group);
    m_from->setObjectName(QStringLiteral("dtFrom"));
    m_to = new TDateField(group);
    m_to->setObjectName(QStringLiteral("dtTo"));
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    m_statement = new QCheckBox(QStringLiteral("Запрос выписки"), group);
    m_statement->setObjectName(QStringLiteral("chStatement"));
    m_statement->setChecked(true);
    m_documents = new QCheckBox(QStringLiteral("Запрос документов"), group);
    m_documents->setObjectName(QStringLiteral("chDocuments"));

    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Лицевой счет"), m_account);
    form->addRow(new QLabel(QStringLiteral("за диапазон дат:"), group));
    form->addRow(QStringLiteral("с"), m_from);
    form->addRow(QStringLiteral("по"), m_to);
    form->addRow(m_statement);
    form->addRow(m_documents);

    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // A given ID becomes the only entry, disabled, with its Designation read by ID. With 0, every
    // account is listed, sorted by Designation. In both cases the item data holds the account ID
    // that selectedAccount reads.
    if (accountId != 0) {
        m_account->addItem(
            ScalarText(QStringLiteral("SELECT [Designation] FROM [Accounts] WHERE [ID]=") +
                       IntToText(accountId)),
            accountId);
        m_account->setEnabled(false);
    } else {
        QList<IdListItem> accounts;
        FillIdList(accounts, QStringLiteral("SELECT [ID],[Designation] FROM [Accounts] "
                                            "ORDER BY [Designation]"));
        for (const IdListItem &item : std::as_const(accounts))
            m_account->addItem(item.text, item.id);
    }
    if (m_account->count() > 0)
        m_account->setCurrentIndex(0);
    proposeDates();
    // This is connected only after the list is filled and the first dates are proposed, so filling
    // the combo does not propose them a second time.
    connect(m_account, &QComboBox::currentIndexChanged, this, [this] {
        RunCommand(this, [this] { proposeDates(); }, {}, windowTitle());
    });
}

qint64 TdgStmtRequest::selectedAccount() const
{
    // With no current item, as when no accounts exist, the result is 0.
    return m_account->currentIndex() < 0 ? 0 : m_account->currentData().toLongLong();
}

void TdgStmtRequest::proposeDates()
{
    const RequestPeriod period = StatementRequestPeriod(selectedAccount());
    m_from->setDate(period.first);
    m_to->setDate(period.last);
}

void TdgStmtRequest::accept()
{
    const qint64 account = selectedAccount();
    // With no account, OK does nothing and the dialog stays open, with no message.
    if (account == 0)
        return;
    // Equal dates pass, so a one-day period is allowed.
    if (m_to->date() < m_from->date()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Дата начала периода позже даты его конца"));
        m_from->setFocus();
        return;
    }
    if (!m_statement->isChecked() && !m_documents->isChecked()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Отметьте, что запросить: выписку или документы"));
        m_statement->setFocus();
        return;
    }
    // If queueing fails, its message is shown and the dialog stays open for another try. Only a
    // successful queueing closes it.
    const bool queued = RunCommand(
        this,
        [this, account] {
            QueueStatementRequest(account, m_from->date(), m_to->date(), m_statement->isChecked(),
                                  m_documents->isChecked());
        },
        QStringLiteral("Запрос не поставлен в очередь."), windowTitle());
    if (queued)
        QDialog::accept();
}

bool RequestStatementDialog(qint64 accountId, QWidget *parent)
{
    // The dialog reads the accounts and the last statement as it opens.
    std::unique_ptr<TdgStmtRequest> dialog;
    // If construction fails, no dialog is shown and the result is false. The unique_ptr deletes
    // the dialog when the function returns.
    if (!RunCommand(
            parent, [&] { dialog = std::make_unique<TdgStmtRequest>(accountId, parent); }, {},
            QStringLiteral("Запрос выписки по л.счету")))
        return false;
    return dialog->exec() == QDialog::Accepted;
}
