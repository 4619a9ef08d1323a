#pragma once

#include "modules/ui/CustDBPlug.h"

// The payment templates; each is edited in TpdDocTemplates.
class TpiDocTemplates : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TpiDocTemplates(QObject *parent = nullptr);

    bool HasRecordDialog() const override { return true; }

    bool ExecuteRecordDialog(qint64 id, int mode) override;
};
