#pragma once

#include "documents/DataRecord.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QLabel;
class QPushButton;

// Makes the entry whose item data is the value current in a code list; a
// value the list lacks is added, an empty one shows the first entry.
void selectListValue(QComboBox *list, const QString &value);

// The modes a record dialog runs in.
enum DialogMode : quint8 { dmNew = 0, dmEdit = 1, dmCopy = 3, dmView = 4 };

// The dialog over one record of one table: open, edit, create, copy, view.
// Controls are bound to columns with bind(); the record is read into them when
// it is loaded and written back from them before it is saved, so a dialog
// never copies fields by hand. Subclasses give the query text (with :ID) and
// override the operations below.
class TCustomDataDlg : public QDialog
{
    Q_OBJECT
public:
    TCustomDataDlg(const QString &querySql, QWidget *parent = nullptr);

    // Shows the dialog modally for the record id (<= 0: a new record) in the
    // mode; true when closed with OK. id holds CurrentID on return. Database
    // errors propagate after the cursor is restored.
    virtual bool Execute(qint64 &id, DialogMode mode);
    virtual void UpdateButtons();
    virtual void DisableControls();
    virtual void ReservedHook() {}
    virtual void OpenRecord();
    virtual void CloseRecord(bool save);
    virtual void InitNewRecord() {}
    virtual void RecordLoaded() {}
    virtual void BeforeSave() {}
    virtual void SaveAndEdit();
    virtual void CancelAndEdit();
    virtual void CopyRecord();
    virtual void AfterSave() {}

    // Binds a control (line edit, text edit, label, spin box, date edit,
    // check box, code list) to a column of the record. A code list
    // (QComboBox) keeps the code of each entry as its item data.
    void bind(QWidget *control, const QString &column);
    DataRecord &Dataset() { return m_record; }

    QWidget *panControls;
    QWidget *panButtons;
    QPushButton *bOK;
    QPushButton *bCancel;
    QPushButton *bHelp;
    qint32 CurrentID = 0;
    qint32 SourceID = 0;
    DialogMode Mode = dmNew;
    bool Shown = false;
    bool HasDetailRows = false;

protected:
    // Record -> controls and controls -> record.
    void loadControls();
    void storeControls();
    // Writes the record; the document dialog adds its history row.
    virtual qint64 postRecord() { return m_record.post(); }

private:
    DataRecord m_record;
    QList<QPair<QWidget *, QString>> m_bindings;
    bool m_loading = false;
};

// The dialog over a row of Documents: header of new documents, copy rules,
// numbering, withdrawal from the send queue and the first history row.
class TCustomDataDocDlg : public TCustomDataDlg
{
    Q_OBJECT
public:
    explicit TCustomDataDocDlg(QWidget *parent = nullptr);

    QLabel *dbStatus;
    QDate DocDate;
    qint32 DocClassCode = 0;
    qint32 DocAccountID = 0;

    void CloseRecord(bool save) override;
    void InitNewRecord() override;
    void RecordLoaded() override;
    void CopyRecord() override;
    virtual int NextDocNumber();

protected:
    qint64 postRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_formCaption;
};

// Shows any document read-only.
class TpdAbstractDocument : public TCustomDataDlg
{
    Q_OBJECT
public:
    explicit TpdAbstractDocument(QWidget *parent = nullptr);
};

// The read-only viewer for a document; always false.
bool ShowAbstractDocument(qint64 id, QWidget *parent = nullptr);
// The history of a document (TdgDocEvents).
void ShowDocumentHistory(qint64 documentId, QWidget *parent = nullptr);

// Entry points of the document dialogs (record id, mode, account, date). The
// document kinds fill them in; until then an existing document is shown in
// the viewer and nothing is created.
bool OpenPaymentDialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date);
bool OpenMT100Dialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date);
bool OpenVBuyDialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date);
bool OpenVSell1Dialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date);
bool OpenValmoveDialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date);
