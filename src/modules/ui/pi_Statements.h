#pragma once

#include "modules/ui/CustDBPlug.h"

// The statements module (catalogue code 11): the statements of one account.
class TpiStatements : public TCustomDBAPlugin
{
    Q_OBJECT
public:
    explicit TpiStatements(QObject *parent = nullptr);

    bool HasRecordDialog() const override { return true; }
    // The rows print as plain text, without a print template.
    bool HasPrintCommand() const override { return true; }

    bool ExecuteRecordDialog(qint64 id, int mode) override;
    // Prints each selected statement, in landscape when a line is wider
    // than 118 characters.
    void PrintStatements();
    void PrintStatement(qint64 id, class QPagedPaintDevice &device);
    // Writes the account's statement for the accounting program: the period
    // of the selected statements, or the module's period without one.
    void ExportStatementOneC();
};
