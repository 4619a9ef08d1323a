#pragma once

#include "modules/ui/CustGridPlug.h"

class QPagedPaintDevice;

// A grid module over a database query that prints selected rows through a
// print template.
class TCustomDBPlugin : public TCustomGridPlugin
{
    Q_OBJECT
public:
    explicit TCustomDBPlugin(QObject *parent = nullptr);

    // The name of the print template (a Fishes row); empty: printing does nothing.
    QString PrintTemplateName;
    // True when the print command prints something: a print template is
    // named, or the module prints its rows its own way.
    virtual bool HasPrintCommand() const { return !PrintTemplateName.isEmpty(); }

    // Prints one row of the wide view on the device.
    virtual void PrintRecord(qint64 id, QPagedPaintDevice &device);
    virtual QString PrintSectionName() { return QStringLiteral("BODY"); }
    virtual QString StampText() { return QString(); }
    // True when the row has no status icon yet (id > 0 when the query fails).
    bool CanModifyRecord(qint64 id);

    // The print command: the printer dialog, then every selected row.
    void PrintSelected();
    // Prints every selected row (the current one when none is) on the device
    // as one job, each row's document on pages of its own, with the progress
    // of several ("Печать документов: N из M") and its cancel between them.
    // Throws PrintCancelled, DbError, PrintFormError (no print form) and other std::exception;
    // a job that stops early is aborted and its file removed.
    void PrintSelectedOn(QPagedPaintDevice &device);
    void UpdateCommands() override;
};

// A database module with the statement request menu.
class TCustomDB1Plugin : public TCustomDBPlugin
{
    Q_OBJECT
public:
    explicit TCustomDB1Plugin(QObject *parent = nullptr);

signals:
    // The statement request dialog for the module's account.
    void statementRequested(qint64 accountId);
};

// A database module bound to one account.
class TCustomDBAPlugin : public TCustomDB1Plugin
{
    Q_OBJECT
public:
    explicit TCustomDBAPlugin(QObject *parent = nullptr);

    QString AccountNumber;
    QString AccountCurrency;
    bool RoubleAccount = false;

    void ReadSettings(QSettings &settings) override;
    QString FilterCondition() override;

private:
    class QLabel *m_title;
};
