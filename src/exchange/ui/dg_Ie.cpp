/*
 * Holds the server check window and a ping console. TdgIe wires its three buttons through
 * CommandSlot: two call the VPN functions and the third runs Check, which posts fetch to the event
 * loop. fetch runs fetchPage under RunCommand, then clears the busy flag and emits checked.
 * fetchPage makes one GET of the bank host and puts either the reply or the transport error into
 * the browser. PingServerConsole opens a self-deleting window that streams the system ping's
 * output.
 */
#include "exchange/ui/dg_Ie.h"

#include "exchange/Connectivity.h"
#include "exchange/HttpClient.h"
#include "widgets/CommandRunner.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

// The dialog owns one HTTP client for its whole life, and every check reuses it.
TdgIe::TdgIe(QWidget *parent) : QDialog(parent), m_http(std::make_unique<HttpClient>())
{
    setObjectName(QStringLiteral("TdgIe"));
    setWindowTitle(QStringLiteral("проверка доступности сервера"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    // The answer is shown as it came; nothing it names is loaded or followed.
    m_browser->setOpenLinks(false);
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *connectButton = buttons->addButton(QStringLiteral("подключение"), QDialogButtonBox::ActionRole);
    connectButton->setObjectName(QStringLiteral("bConnect"));
    QPushButton *disconnectButton =
        buttons->addButton(QStringLiteral("отключение"), QDialogButtonBox::ActionRole);
    disconnectButton->setObjectName(QStringLiteral("bDisconnect"));
    QPushButton *check = buttons->addButton(QStringLiteral("проверка"), QDialogButtonBox::ActionRole);
    check->setObjectName(QStringLiteral("bCheck"));
    connect(connectButton, &QPushButton::clicked, this, CommandSlot(this, [] { VpnConnect(); }));
    connect(disconnectButton, &QPushButton::clicked, this,
            CommandSlot(this, [] { VpnDisconnect(); }));
    connect(check, &QPushButton::clicked, this, CommandSlot(this, &TdgIe::Check));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
    resize(720, 520);
}

TdgIe::~TdgIe() = default;

void TdgIe::Check()
{
    // While a check is under way a further click does nothing. Only fetch clears the flag.
    if (m_checking)
        return;
    const QString host = BankServerHost();
    // With no host set, the check ends at once and checked() is still emitted, without the flag
    // ever being set.
    if (host.isEmpty()) {
        m_browser->setPlainText(QStringLiteral("Адрес сервера банка не задан в настройках."));
        emit checked();
        return;
    }
    m_checking = true;
    m_browser->setPlainText(QStringLiteral("Соединение с http://") + host + QStringLiteral(" ..."));
    // The zero timer hands control back to the event loop first, so the connecting text can be
    // drawn before get blocks until its reply.
    QTimer::singleShot(0, this, &TdgIe::fetch);
}

void TdgIe::fetch()
{
    RunCommand(this, [this] { fetchPage(); });
    // The flag is cleared and checked() emitted whatever RunCommand returns, so a failed fetch
    // does not lock out the next click.
    m_checking = false;
    emit checked();
}

void TdgIe::fetchPage()
{
    const QUrl url(QStringLiteral("http://") + BankServerHost());
    // 30 s overall, 30 s with no data, and at most 1048576 bytes of body.
    TransportLimits limits;
    limits.totalMs = 30000;
    limits.idleMs = 30000;
    limits.maxBytes = 1024 * 1024;
    limits.cancelled = [] { return false; }; // the window takes clicks meanwhile
    try {
        const HttpReply reply = m_http->get(url, limits);
        // A type such as "text/html; charset=utf-8" contains html and is rendered. Any other type
        // is shown as text: the URL, the status and at most the first 20000 bytes of the body.
        if (reply.contentType.toLower().contains("html"))
            m_browser->setHtml(QString::fromUtf8(reply.body));
        else
            m_browser->setPlainText(QStringLiteral("%1\nHTTP %2\n\n%3")
                                        .arg(url.toString())
                                        .arg(reply.status)
                                        .arg(QString::fromUtf8(reply.body.left(20000))));
    } catch (const TransportError &error) {
        // Only TransportError is caught here. Any other exception goes on to RunCommand in fetch.
        m_browser->setPlainText(url.toString() + QStringLiteral("\n") + error.message());
    }
}

void PingServerConsole(QWidget *parent)
{
    // With no parent given, the active window becomes the parent. WA_DeleteOnClose frees the
    // window on close, and with it the output view and the process it owns.
    auto *window = new QDialog(parent ? parent : QApplication::activeWindow());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("PingConsole"));
    const QString host = BankServerHost();
    window->setWindowTitle(QStringLiteral("ping ") + host);
    auto *output = new QPlainTextEdit(window);
    output->setReadOnly(true);
    output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(output);
    window->resize(640, 360);
    auto *process = new QProcess(window);
    // Merged channels put ping's error text into the same view. Each chunk read is trimmed and
    // appended as a line of its own.
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::readyRead, output,
                     [process, output] { output->appendPlainText(QString::fromLocal8Bit(process->readAll()).trimmed()); });
    // The ping we started ends with its window.
    QObject::connect(window, &QObject::destroyed, process, [process] { process->kill(); });
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    // If the host is empty or ping is not found, the window shows the reason instead of starting a
    // process. An empty host is reported first.
    if (host.isEmpty() || ping.isEmpty()) {
        output->setPlainText(host.isEmpty() ? QStringLiteral("Адрес сервера банка не задан в настройках.")
                                            : QStringLiteral("Программа ping не найдена."));
    } else {
        // The host without a port, as ping expects.
        process->start(ping, {host.section(QLatin1Char(':'), 0, 0)});
    }
    window->show();
}
