#pragma once

#include <QDialog>

class QNetworkAccessManager;
class QTextBrowser;

// The server check window: connect or disconnect the VPN, and fetch the
// bank server's page to see that it answers.
class TdgIe : public QDialog
{
    Q_OBJECT
public:
    explicit TdgIe(QWidget *parent = nullptr);

    // Fetches "http://" + the server host and shows the answer (or the error).
    void Check();
    QTextBrowser *browser() const { return m_browser; }

signals:
    void checked();

private:
    QTextBrowser *m_browser;
    QNetworkAccessManager *m_network;
};

// A window that shows the live output of the system's ping to the server;
// the ping ends with the window.
void PingServerConsole(QWidget *parent = nullptr);
