#pragma once

#include <QObject>
#include <functional>

struct PaymentQrScan;
class QAction;
class QImage;
class QWidget;

// "Создать по QR-коду…" of the documents module: an invoice's picture or PDF
// chosen in a file dialog, a picture pasted from the clipboard
// (Ctrl+Shift+V) or a file dropped on the list becomes a payment order of
// the module's account, shown filled in its dialog before anything is stored.
class DocumentsQrCommands : public QObject
{
    Q_OBJECT
public:
    // list: the documents' list (files are dropped on it; the owner of the
    // commands' boxes); accountId: the module's account; saved: run after
    // the user saved an order.
    DocumentsQrCommands(QWidget *list, std::function<qint64()> accountId,
                        std::function<void()> saved, QObject *parent);

    QAction *openAction() const { return m_open; }
    QAction *pasteAction() const { return m_paste; }
    // Both commands follow the account: a payment order needs a rouble one.
    void setEnabled(bool enabled);

    void openFile();
    void pasteFromClipboard();
    void payFromFile(const QString &path);
    void payFromImage(const QImage &image);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads the codes (read throws PaymentQrError), lets the user pick one
    // and opens the order dialog.
    void pay(const std::function<PaymentQrScan()> &read);

    QWidget *m_list;
    std::function<qint64()> m_accountId;
    std::function<void()> m_saved;
    QAction *m_open;
    QAction *m_paste;
};
