#pragma once

#include "modules/ui/CustDBPlug.h"

// The bank directory module (catalogue code 90): the read-only list of
// v_BNKSEEK standing on the client's own bank, with one command that empties
// the directory.
class TpiBnkSeek : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TpiBnkSeek(QObject *parent = nullptr);

    void UpdateCommands() override;
    // Loads the list and makes the client's own bank the current row.
    void RefreshData() override;

    // "Очистить справочник": asks, and on Yes deletes every row and reloads.
    void ClearDirectory();
    // The row whose BIC is the bank.bic setting (any case); -1 when none.
    int OwnBankRow();

    // Reloads every directory list that is open (after an import).
    static void RefreshOpenLists();
};
