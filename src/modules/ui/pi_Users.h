#pragma once

#include "modules/ui/CustDBPlug.h"

// The program's users; each is edited in TpdUsers.
class TpiUsers : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TpiUsers(QObject *parent = nullptr);

    bool HasRecordDialog() const override { return true; }

    bool ExecuteRecordDialog(qint64 id, int mode) override;
};
