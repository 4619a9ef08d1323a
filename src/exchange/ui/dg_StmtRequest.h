#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;

// The statement request dialog: an account (fixed, or chosen from all), a
// period, and whether to ask for the statement, the account's documents or
// both. OK queues the requests.
class TdgStmtRequest : public QDialog
{
    Q_OBJECT
public:
    // accountId 0: every account is offered.
    explicit TdgStmtRequest(qint64 accountId, QWidget *parent = nullptr);

    qint64 selectedAccount() const;
    // The period proposed for the selected account (last statement + 1 day
    // or 1 January, to today).
    void proposeDates();

    void accept() override;

private:
    QComboBox *m_account;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QCheckBox *m_statement;
    QCheckBox *m_documents;
};

// Shows the dialog modally; true when requests were queued (the caller then
// refreshes the modules). Database errors are shown in an error box.
bool RequestStatementDialog(qint64 accountId, QWidget *parent = nullptr);
