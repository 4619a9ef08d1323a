#pragma once

#include <QDialog>
#include <memory>

class HttpClient;
class QTextBrowser;

// The server check window: connect or disconnect the VPN, and fetch the
// bank server's page to see that it answers.
class TdgIe : public QDialog
{
    Q_OBJECT
public:
    explicit TdgIe(QWidget *parent = nullptr);
    ~TdgIe() override;

    // Fetches "http://" + the server host, with the exchange's HTTP client,
    // and shows the answer (or the error); checked() follows. The fetch starts
    // from the event loop, and a click while one runs is ignored.
    void Check();
    QTextBrowser *browser() const { return m_browser; }

signals:
    void checked();

private:
    void fetch();
    void fetchPage();

    QTextBrowser *m_browser;
    std::unique_ptr<HttpClient> m_http;
    bool m_checking = false;
};

// A window that shows the live output of the system's ping to the server;
// the ping ends with the window.
void PingServerConsole(QWidget *parent = nullptr);
