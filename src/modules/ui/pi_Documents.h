#pragma once

#include "modules/ui/CustDBPlug.h"

#include <QList>
#include <functional>

class DocumentsQrCommands;
class QComboBox;
class QLabel;
class QLineEdit;

// The documents of one account with every command on them: new documents of
// the kinds the account allows, the send queue (send, take back, stop
// payment), history, the read-only flag, printing documents and the list,
// the direction and sign filters and the balance under the list.
class TpiDocuments : public TCustomDBAPlugin
{
    Q_OBJECT
public:
    explicit TpiDocuments(QObject *parent = nullptr);

    QString FilterCondition() override;
    QString OrderClause() override;
    void ReadSettings(QSettings &settings) override;
    void RefreshData() override;
    // The list's amount from the per-day sums of the documents.
    QList<double> ListTotals() override;
    void UpdateCommands() override;
    bool HasRecordDialog() const override { return true; }
    bool ExecuteRecordDialog(qint64 id, int mode) override;

    // The commands, each over the selected rows (or the current one).
    void SendDocuments();
    void RestartDocuments();
    void StopPayment();
    void ShowEvents();
    void DropReadOnly();
    void PrintDocuments();
    // A document prints on the form of its class.
    void PrintRecord(qint64 id, QPagedPaintDevice &device) override;
    void PrintList();
    // Recomputes the balance panel for the account and the period end.
    void UpdateBalances();

    QComboBox *cbFilter1() const { return m_filter1; }
    QComboBox *cbFilter2() const { return m_filter2; }
    // The New button's drop-down: its items follow the account's currency.
    QMenu *newRecordMenu() const { return m_newMenu; }
    // "Создать по QR-коду…", the clipboard and the files dropped on the list.
    DocumentsQrCommands *qrCommands() const { return m_qr; }

private:
    void buildNewMenu();
    void addEditMenuItems();
    QWidget *createFilterBar();
    QWidget *createBalancePanel();
    // The rows a command runs on, in selection order.
    QList<qint64> selectedIds();
    // Runs the command for each of them, then reloads the list.
    void forEachDocument(const std::function<void(qint64)> &command);
    bool rowIsReceived() const;
    // Opens the dialog of a document class for a new document; refreshes
    // the list when it reports a change.
    void newDocumentOfClass(int docClass);

    QComboBox *m_filter1;
    QComboBox *m_filter2;
    QMenu *m_newMenu;
    DocumentsQrCommands *m_qr;
    QLabel *m_tabNeBalance;
    QLineEdit *m_neBalance;
    QLineEdit *m_neBalanceVirtual;
    bool m_currencyMenu = false;
};
