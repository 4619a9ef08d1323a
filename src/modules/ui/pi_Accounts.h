#pragma once

#include "modules/ui/CustDBPlug.h"

// The client's accounts: numbers typed into a prompt, the statement request.
class TpiAccounts : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TpiAccounts(QObject *parent = nullptr);

    void ReadSettings(QSettings &settings) override;
    void UpdateCommands() override;
    // New (mode 0) and edit (mode 1) ask for the number; the list is always
    // refreshed afterwards.
    bool HasRecordDialog() const override { return true; }
    bool ExecuteRecordDialog(qint64 id, int mode) override;
};
