#pragma once

#include "documents/DataRecord.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

// Makes the entry whose item data is the value current in a code list; a
// value the list lacks is added, an empty one shows the first entry.
void selectListValue(QComboBox *list, const QString &value);

// The client height a dialog may take on the screen it is on: at most 700
// pixels (a 1366x768 screen with its title bar and a panel), less on a smaller
// screen. A record dialog's form scrolls when it needs more.
int DialogFitHeight(const QWidget *dialog);

// The modes a record dialog runs in.
enum DialogMode : quint8 { dmNew = 0, dmEdit = 1, dmCopy = 3, dmView = 4 };

// The dialog over one record of one table: open, edit, create, copy, view.
// Controls are bound to columns with bind(); the record is read into them when
// it is loaded and written back from them before it is saved, so a dialog
// never copies fields by hand. Subclasses give the query text (with :ID) and
// override the operations below.
//
// OK saves while the dialog is open: the dialog's checks, then the controls
// stored, BeforeSave and the post in one transaction. The dialog closes only
// when the record is written; a failure shows one error box and leaves the
// dialog open with what the user typed and the record still being edited, so
// a second OK can save it. Cancel, Esc and closing the window write nothing.
class TCustomDataDlg : public QDialog
{
    Q_OBJECT
public:
    TCustomDataDlg(const QString &querySql, QWidget *parent = nullptr);

    // Shows the dialog modally for the record id (<= 0: a new record) in the
    // mode; true when the record was saved with OK. id holds CurrentID on
    // return: the id the post gave for a new record. Errors reading the record
    // propagate after the cursor is restored; errors saving it are shown while
    // the dialog stays open.
    virtual bool Execute(qint64 &id, DialogMode mode);
    virtual void UpdateButtons();
    virtual void DisableControls();
    virtual void ReservedHook() {}
    virtual void OpenRecord();
    virtual void CloseRecord(bool save);
    virtual void InitNewRecord() {}
    virtual void RecordLoaded() {}
    virtual void BeforeSave() {}
    // Saves the record (CloseRecord(true)): controls stored, BeforeSave, the
    // post, in one transaction. On failure the record is as it was before the
    // attempt (still being edited, no id of a row rolled back) and the error
    // propagates.
    virtual void SaveRecord();
    virtual void SaveAndEdit();
    virtual void CancelAndEdit();
    virtual void CopyRecord();
    // After a successful save, before the dialog closes.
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

    // OK: saves the record while the dialog is open and closes it only when
    // saved (in view mode it only closes).
    void accept() override;

    // The field a user fills first, where the dialog opens: the first
    // editable field of the form unless a dialog names another.
    virtual QWidget *FirstField();
    // Tab passes over the read-only fields, which look read-only; run again
    // after a field is opened for typing or closed.
    void UpdateFieldFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The dialog's own checks of OK, run before the save: false keeps the
    // dialog open (the check has told the user why and put the focus on the
    // field). A check may throw; the error box shows it.
    virtual bool CheckBeforeSave() { return true; }
    // Record -> controls and controls -> record.
    void loadControls();
    void storeControls();
    // Writes the record; the document dialog adds its history row.
    virtual qint64 postRecord() { return m_record.post(); }
    // Told to the user once the save is committed (a number that was taken).
    QString m_savedNotice;

private:
    DataRecord m_record;
    QList<QPair<QWidget *, QString>> m_bindings;
    bool m_loading = false;
    bool m_saved = false; // OK wrote the record in this Execute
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

    void InitNewRecord() override;
    void RecordLoaded() override;
    void CopyRecord() override;
    virtual int NextDocNumber();

protected:
    // An edited document leaves the send queue in the transaction that stores
    // it: a save that fails leaves the document queued with its message.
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
