#pragma once

#include "modules/ui/CustDBPlug.h"

// The bank letters module (catalogue code 22).
class TpiMail : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TpiMail(QObject *parent = nullptr);

    // A letter's time of receipt has a time of day.
    QString PeriodCondition() override { return PeriodConditionWholeDays(); }
    bool HasRecordDialog() const override { return true; }
    bool ExecuteRecordDialog(qint64 id, int mode) override;
    void PrintLetters();
};
