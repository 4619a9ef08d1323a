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
    // A read-only list offers no Add, Edit, Copy or Delete.
    void SetReadOnly(bool readOnly) override;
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
    // Deletes the row whose key (Props.FieldID) is `id`.
    virtual void DeleteRecord(qint64 id);
    virtual bool ExecuteRecordDialog(qint64 id, int mode);
    // Whether the module has a record dialog: without one, Add, Edit, Copy
    // and the double click stay disabled. A module that overrides
    // ExecuteRecordDialog returns true.
    virtual bool HasRecordDialog() const { return false; }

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

    // Enables a command, or disables it with the hint of a command that is
    // not there yet.
    static void setCommandAvailable(QAction *command, bool available, bool built = true);

private:
    // A date was changed: typed ones wait for the end of the edit.
    void dateChanged(QDateEdit *edit);
    // Reloads when the period differs from the one listed.
    void periodEdited();
    struct Period
    {
        bool range = false;
        QDate begin, end;
        bool operator==(const Period &) const = default;
    };
    Period period() const;

    RowModel *m_dataset;
    std::unique_ptr<ModuleSqlBuilder> m_builder;
    int m_currentRow = -1;
    bool m_hasPeriod = true; // the period controls are offered
    QWidget *m_panDateBeg;
    QCheckBox *m_chDateBeg;
    QDateEdit *m_calDateBeg;
    QDateEdit *m_calDateEnd;
    QList<QAction *> m_periodControls; // the toolbar's date controls
    class QTimer *m_dateTimer;
    Period m_listedPeriod;
    QMenu *m_editMenu;
    QMenu *m_listMenu;
    QMenu *m_printMenu;
};

// The delete warning; true for "Да".
bool AskEraseSelected(QWidget *parent);
