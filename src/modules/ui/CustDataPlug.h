#pragma once

#include "modules/ModuleSql.h"
#include "modules/PluginSet.h"
#include "modules/RowModel.h"
#include "modules/ui/CustPlug.h"

#include <QDate>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QWidget;

// A module that lists database rows: the period filter, the query built from
// Props, refresh, the record commands and the record count.
class TCustomDataPlugin : public TCustomPlugin
{
    Q_OBJECT
public:
    explicit TCustomDataPlugin(QObject *parent = nullptr);

    TPluginSet Props;
    // The rows listed (the module's data set).
    RowModel *Dataset() const { return m_dataset; }
    qint64 SelectedID = 0;
    bool SelectionMode = false;

    void RefreshData() override;
    void PrepareModule() override;
    void UpdateCommands() override;
    void ReadSettings(QSettings &settings) override;
    void WriteSettings(QSettings &settings) override;
    void StartModule() override { RefreshData(); }

    virtual QString PeriodCondition();
    QString PeriodConditionWholeDays();
    virtual QString OrderClause() { return QString(); }
    virtual bool HasCurrentRecord() { return SelectedID > 0; }
    virtual void OpenData();
    virtual void AfterOpen() {}
    virtual QString FilterCondition() { return QString(); }
    using RowCallback = std::function<void(qint64 id)>;
    virtual void ForEachSelected(const RowCallback &callback);
    virtual bool AddRecord() { return ExecuteRecordDialog(0, 0); }
    virtual bool EditRecord();
    virtual bool ViewRecord();
    virtual bool DuplicateRecord();
    virtual bool DeleteRecords();
    virtual bool ConfirmDelete();
    virtual void DeleteRecord();
    virtual bool ExecuteRecordDialog(qint64 id, int mode);

    // " WHERE " or " AND " while the query is being built.
    QString WhereOrAnd();
    // Empty for the first filter part, " AND " afterwards.
    QString AndPrefix();
    QDate PeriodStart() const;
    QDate PeriodEnd() const;
    void ShowRecordCount();
    // The row whose commands apply (-1 for none); the grid keeps it current.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    QCheckBox *chDateBeg() const { return m_chDateBeg; }
    QDateEdit *calDateBeg() const { return m_calDateBeg; }
    QDateEdit *calDateEnd() const { return m_calDateEnd; }
    QWidget *panDateBeg() const { return m_panDateBeg; }
    QAction *action(const char *name) const;

protected:
    // Runs a command handler: a database error goes to the error box.
    void runCommand(const std::function<void()> &command);
    QWidget *m_body; // below the toolbar; the grid classes fill it

private:
    void dateChanged();

    RowModel *m_dataset;
    std::unique_ptr<ModuleSqlBuilder> m_builder;
    int m_currentRow = -1;
    bool m_hasPeriod = true; // the period controls are offered
    QWidget *m_panDateBeg;
    QCheckBox *m_chDateBeg;
    QDateEdit *m_calDateBeg;
    QDateEdit *m_calDateEnd;
    QMenu *m_editMenu;
    QMenu *m_listMenu;
    QMenu *m_printMenu;
};

// The delete warning; true for "Да".
bool AskEraseSelected(QWidget *parent);
