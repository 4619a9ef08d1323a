#pragma once

#include "modules/ui/CustDBPlug.h"

// The in-box module (catalogue code 21): the messages received from the bank.
class TpiInBox : public TCustomDB1Plugin
{
    Q_OBJECT
public:
    explicit TpiInBox(QObject *parent = nullptr);

    // The in-box keeps times of day.
    QString PeriodCondition() override { return PeriodConditionWholeDays(); }
    bool HasRecordDialog() const override { return true; }
    // The rows print as plain text, without a print template.
    bool HasPrintCommand() const override { return true; }
    bool ExecuteRecordDialog(qint64 id, int mode) override;
    // Prints the text of each selected message, titled with its subject.
    void PrintMessages();
    void PrintMessage(qint64 id, class QPagedPaintDevice &device);
};
