#pragma once

#include "documents/Certificates.h"
#include "documents/ui/CustDDlg.h"

#include <QAbstractTableModel>

class QTableView;
class QToolBar;

// The rows or notes of a certificate while its editor is open: a table in
// memory, edited in place and kept sorted by the row number the user types.
// A row being appended or edited can be posted or cancelled.
class TCertificateDetailModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TCertificateDetailModel(const QList<CertificateColumn> &columns,
                                     QObject *parent = nullptr);

    const QList<CertificateColumn> &columns() const { return m_columns; }
    const CertificateDetails &details() const { return m_details; }
    void setDetails(const CertificateDetails &details);
    // Columns shown but not editable (those the detail table does not keep).
    void setReadOnlyColumns(const QStringList &names) { m_readOnly = names; }

    // A blank row at the end, being appended; returns its row.
    int appendRow();
    void removeDetail(int row);
    // Starts editing a row: cancel() puts its values back.
    void beginEdit(int row);
    // Ends the append or edit and sorts the rows by number.
    void post();
    // Drops the appended row or restores the edited one.
    void cancel();
    bool isEditing() const { return m_editRow >= 0; }
    int editRow() const { return m_editRow; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<CertificateColumn> m_columns;
    CertificateDetails m_details;
    int m_editRow = -1;
    bool m_appending = false;
    CertificateDetail m_saved;
    QStringList m_readOnly;
};

// ",0.00;-,0.00": grouped, two decimals, a minus before a negative amount.
QString CertificateMoneyText(double value);

// A grid of certificate details with its navigator (append, delete without
// a question, edit, post, cancel) and the caption bands over its columns.
class TCertificateGrid : public QWidget
{
    Q_OBJECT
public:
    TCertificateGrid(const QString &name, const QList<CertificateColumn> &columns,
                     QWidget *parent = nullptr);

    TCertificateDetailModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QToolBar *navigator() const { return m_navigator; }
    // Posts an open editor's value and the row being changed.
    void postPending();
    void setReadOnly(bool readOnly);

    void appendRow();
    void deleteRow();
    void editRow();
    void postRow();
    void cancelRow();

    // The grid asks for room for this many rows (more scroll).
    void setVisibleRows(int rows) { m_visibleRows = rows; updateGeometry(); }
    QSize sizeHint() const override;

private:
    int m_visibleRows = 5;
    TCertificateDetailModel *m_model;
    QTableView *m_view;
    QToolBar *m_navigator;
};

// The editor of a certificate: header fields, the rows grid, the notes grid
// and the bank's marks. Rows and notes stay in memory until OK writes them
// with the header in one transaction; Cancel leaves the stored ones alone.
class TpdV138 : public TCustomDataDlg
{
    Q_OBJECT
public:
    TpdV138(CertificateKind kind, QWidget *parent = nullptr);

    void InitNewRecord() override;
    void RecordLoaded() override;
    void CopyRecord() override;
    void AfterSave() override;
    void DisableControls() override;

    CertificateKind kind() const { return m_kind; }
    TCertificateGrid *rowsGrid() const { return m_rows; }
    TCertificateGrid *notesGrid() const { return m_notes; }

protected:
    // Writes the header with the rows and notes in one transaction.
    qint64 postRecord() override;

private:
    CertificateKind m_kind;
    TCertificateGrid *m_rows;
    TCertificateGrid *m_notes;
};

// The certificate of supporting documents.
class TpdV138_spd : public TpdV138
{
    Q_OBJECT
public:
    explicit TpdV138_spd(QWidget *parent = nullptr);
};

// The certificate of currency operations.
class TpdV138_svo : public TpdV138
{
    Q_OBJECT
public:
    explicit TpdV138_svo(QWidget *parent = nullptr);
};

// Opens the editor of the kind for the id (<= 0: a new certificate) in the
// mode; true when the user confirmed. id holds the certificate's id on return.
bool OpenCertificateDialog(CertificateKind kind, qint64 &id, DialogMode mode,
                           QWidget *parent = nullptr);
