/*
 * Adds the client's accounts list to the database plugin frame, reading the v_Accounts view over
 * the Accounts table, with printing and duplication hidden and a statement-request command added.
 * Accounts are not edited in a form: a text prompt adds a new account or renames the current one,
 * and it comes back while the write is refused.
 */
#include "modules/ui/pi_Accounts.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/Accounts.h"
#include "exchange/ui/dg_StmtRequest.h"
#include "widgets/CommandRunner.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

TpiAccounts::TpiAccounts(QObject *parent) : TCustomDBPlugin(parent)
{
    setObjectName(QStringLiteral("TpiAccounts"));
    Props.ViewDataObject = QStringLiteral("v_Accounts");
    Props.MasterDataObject = QStringLiteral("Accounts");
    Props.FieldDate.clear();
    action("bPrint")->setVisible(false);
    action("bDuplicateRecord")->setVisible(false);

    auto *send = new QAction(m_panel->style()->standardIcon(QStyle::SP_ArrowDown),
                             QStringLiteral("Запросить выписку"), this);
    send->setObjectName(QStringLiteral("bSend"));
    send->setToolTip(QStringLiteral("Запросить выписку по текущему счету"));
    ControlHolder()->addAction(send);
    QMenu *statement = addModuleMenu(QStringLiteral("Выписка"));
    statement->addAction(send);
    // The request is for the current account; with none, for any account.
    connect(send, &QAction::triggered, this, [this] {
        runCommand([this] {
            // Only a request that the dialog reports as done asks the other modules to refresh; a
            // cancelled one leaves them as they are.
            if (RequestStatementDialog(HasCurrentRecord() ? SelectedID : 0, m_panel))
                emit refreshModulesRequested();
        });
    });
}

void TpiAccounts::ReadSettings(QSettings &settings)
{
    TCustomDBPlugin::ReadSettings(settings);
    SetModuleTitle(QStringLiteral("Лицевые счета"));
}

void TpiAccounts::UpdateCommands()
{
    TCustomDBPlugin::UpdateCommands();
    // Switched off after the base class has set its commands, so duplication stays off whatever
    // state the base gave it.
    action("bDuplicateRecord")->setEnabled(false);
}

bool TpiAccounts::ExecuteRecordDialog(qint64 id, int mode)
{
    // Only new (0) and edit (1) open the prompt; any other mode returns false without asking.
    if (mode != 0 && mode != 1)
        return false;
    // The starting text for a new account; an edit starts from the stored Designation instead.
    QString number = QStringLiteral("40702810...");
    if (mode == 1) {
        number = ScalarText(QStringLiteral("SELECT [Designation] FROM [Accounts] WHERE [ID]=") +
                            IntToText(id));
    }
    // A refused write is shown and the prompt comes back with what was typed.
    for (;;) {
        bool ok = false;
        const QString typed = QInputDialog::getText(m_panel, QStringLiteral("Лицевой счет"),
                                                    QStringLiteral("Введите номер лицевого счета"),
                                                    QLineEdit::Normal, number, &ok);
        if (!ok)
            break;
        // The number is stored as typed.
        const bool stored = RunCommand(m_panel, [&] {
            if (mode == 0)
                AddAccount(typed);
            else
                RenameAccount(id, typed);
        });
        if (stored)
            break;
        // The next prompt starts from the refused text, so the user corrects it instead of
        // retyping it.
        number = typed;
    }
    // True comes back also after a cancel, not only after a stored number.
    return true;
}
