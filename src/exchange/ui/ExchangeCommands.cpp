/*
 * Wires the bank-exchange commands of the main window to exchange sessions and shows their
 * progress in the status bar, the progress bar, the log and floating tool windows. A
 * TExchangeCommands object, parented to the shell widget, disables the exchange actions when it
 * starts a session and counts running sessions in m_running. Each session's finished signal lowers
 * the count and re-enables the actions, by the user's post right, only when the count reaches
 * zero. Sessions call back through the ExchangeUi methods for status, progress, log lines and
 * notices. ConnectExchangeCommands builds the object, binds the shell's actions through RunCommand
 * and defers the address request until the event loop runs.
 */
#include "exchange/ui/ExchangeCommands.h"

#include "data/LoginState.h"
#include "data/TextUtils.h"
#include "exchange/ui/InboxWindowNotices.h"
#include "exchange/ui/dg_Smscode.h"
#include "widgets/ClickableLabel.h"
#include "widgets/CommandRunner.h"
#include "widgets/MainShell.h"

#include <QAction>
#include <QToolButton>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Pictures of the status pane while a step runs: receiving, sending, processing.
QPixmap glyph(const QWidget *widget, int index)
{
    // Indexes 1 to 3 pick a standard style icon at 16x16. Any other index, such as the -1 that
    // ExchangeFinished passes, gives a null pixmap.
    switch (index) {
    case 1:
        return widget->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(16, 16);
    case 2:
        return widget->style()->standardIcon(QStyle::SP_ArrowUp).pixmap(16, 16);
    case 3:
        return widget->style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16);
    default:
        return {};
    }
}

} // namespace

TExchangeCommands::TExchangeCommands(MainShell &main)
    : QObject(main.shellWidget()), m_main(main), m_window(main.shellWidget()), m_panes(main.panes())
{
    setObjectName(QStringLiteral("ExchangeCommands"));
    // The exchange picture and the status picture go before the status text.
    if (QStatusBar *bar = m_panes.mailBar) {
        m_glyph = new QLabel(bar);
        m_glyph->setObjectName(QStringLiteral("spPostGlyph"));
        m_glyph->hide();
        m_picture = new QLabel(bar);
        m_picture->setObjectName(QStringLiteral("spPostPicture"));
        // Inserting at 0 and then at 1 puts the glyph first and the picture second, both left of
        // the widgets already in the bar.
        bar->insertWidget(0, m_glyph);
        bar->insertWidget(1, m_picture);
        // A running session stops after the message it is on.
        m_stop = new QToolButton(bar);
        m_stop->setObjectName(QStringLiteral("bStopExchange"));
        m_stop->setText(QStringLiteral("Остановить обмен"));
        m_stop->setToolTip(QStringLiteral("Остановить обмен после текущего сообщения; "
                                          "остальное уйдет при следующем обмене"));
        m_stop->setIcon(m_stop->style()->standardIcon(QStyle::SP_BrowserStop));
        m_stop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_stop->setAutoRaise(true);
        m_stop->hide();
        // As a permanent widget the button sits at the right end of the bar.
        bar->addPermanentWidget(m_stop);
        connect(m_stop, &QToolButton::clicked, this, [this] {
            // Entries whose session object is already deleted read null and are skipped.
            for (const QPointer<TPostThread> &session : std::as_const(m_sessions)) {
                if (session)
                    session->stop();
            }
            // Disabled after one click; updateStopButton enables it again only when a session
            // finishes and others remain.
            m_stop->setEnabled(false);
        });
    }
    if (QPushButton *view = m_panes.viewMail) {
        // RunCommand turns a failure to open module 22 into an error box; the mail pane is hidden
        // only after the module is shown.
        connect(view, &QPushButton::clicked, this, [this] {
            RunCommand(m_window, [this] {
                m_main.ShowModule(22, QStringLiteral("Сообщения банка"));
                if (m_panes.mail)
                    m_panes.mail->hide();
            });
        });
    }
}

QList<QAction *> TExchangeCommands::exchangeActions() const
{
    // The three commands, in the menu and on the toolbar; "Только обработка
    // принятых" needs no right and stays as it is.
    QList<QAction *> actions;
    // commandActions can give several actions per command (menu and toolbar), and all of them are
    // collected.
    for (ShellCommand command : {ShellCommand::Send, ShellCommand::Receive, ShellCommand::SendAndReceive})
        actions += m_main.commandActions(command);
    return actions;
}

void TExchangeCommands::SetExchangeEnabled(bool enabled)
{
    for (QAction *action : exchangeActions())
        action->setEnabled(enabled);
}

void TExchangeCommands::start(bool send, bool receive)
{
    // Disabled before anything else, so a second click cannot start another session while this one
    // is set up.
    SetExchangeEnabled(false);
    // The address the bank sees goes into the session request; one not
    // learnt at the start (no database or server then) is asked for now.
    if (WorkstationAddress() == u"x.x.x.x") {
        // "x.x.x.x" is the value while the address is unknown; an empty answer keeps it.
        const QString address = FetchWorkstationAddress();
        if (!address.isEmpty()) {
            WorkstationAddress() = address;
            m_main.SetWorkstationAddress(address);
        }
    }
    TPostThread *session = StartExchange(send, receive, *this, nullptr, this);
    // A null session means nothing started, so the actions go straight back to the login's post
    // right.
    if (!session) {
        SetExchangeEnabled(CurrentLogin().acPost);
        return;
    }
    watch(session);
}

void TExchangeCommands::ParseOnly()
{
    SetExchangeEnabled(false);
    // Processing only also runs as a session, so it is counted and gets the stop button like an
    // exchange.
    watch(StartProcessingOnly(*this, this));
}

void TExchangeCommands::watch(TPostThread *session)
{
    // m_running counts sessions started and not yet finished; m_sessions only feeds the stop
    // button.
    ++m_running;
    m_sessions.append(session);
    connect(session, &TPostThread::finished, this, [this, session] {
        // The count is lowered before ExchangeFinished runs, so only the last session to finish
        // sees zero. With two sessions running, the first finish leaves 1 and the actions stay
        // disabled.
        --m_running;
        m_sessions.removeAll(session);
        // Errors while refreshing after a session become an error box instead of escaping the
        // signal handler.
        RunCommand(m_window, [this] { ExchangeFinished(); });
        updateStopButton();
    });
    updateStopButton();
}

void TExchangeCommands::updateStopButton()
{
    if (!m_stop)
        return;
    // Drops the entries of deleted sessions, so a dead session does not keep the button shown.
    m_sessions.removeAll(nullptr);
    m_stop->setVisible(!m_sessions.isEmpty());
    m_stop->setEnabled(!m_sessions.isEmpty());
}

void TExchangeCommands::ExchangeFinished()
{
    ProgressReset();
    // "CLEAR" is looked up in the Gallery like any icon name; ShowStatus clears the picture if it
    // is missing.
    ShowStatus(QString(), QStringLiteral("CLEAR"));
    ShowGlyph(-1);
    m_main.RefreshModules();
    fillStatistics();
    // The new-mail pane shows MAIL after any received message and keeps it until NewMailClicked
    // sets CLEAR.
    if (PostCounters().at(CounterReceived).CounterValue > 0 && m_panes.newMail)
        m_panes.newMail->setPixmap(m_main.GalleryBitmap(QStringLiteral("MAIL")));
    if (m_running == 0)
        SetExchangeEnabled(CurrentLogin().acPost);
}

void TExchangeCommands::fillStatistics()
{
    QTreeWidget *list = m_panes.statisticsList;
    if (!list)
        return;
    // Rebuilt from scratch on each call: one row per counter in PostCounters order, with the
    // caption and a right-aligned value.
    list->clear();
    list->setColumnWidth(0, 150);
    list->setColumnWidth(1, 62);
    for (const TPostCounter &counter : PostCounters()) {
        auto *item = new QTreeWidgetItem(list);
        item->setText(0, counter.CounterCaption);
        item->setText(1, QString::number(counter.CounterValue));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (!counter.CounterIcon.isEmpty())
            item->setIcon(0, QIcon(m_main.GalleryBitmap(counter.CounterIcon)));
    }
}

void TExchangeCommands::ToggleStatistics()
{
    QDockWidget *window = m_panes.statistics;
    if (!window)
        return;
    if (window->isVisible()) {
        window->hide();
        return;
    }
    fillStatistics();
    window->setWindowTitle(QStringLiteral("Статистика обмена"));
    window->setFloating(true);
    window->show();
    if (QLabel *pane = m_panes.newMail) {
        // Puts the window's bottom-right corner 2 px below the pane's top-right. For example, a
        // pane top-right at (900, 700) and a 200x150 window give the position (700, 552).
        const QPoint paneTopRight = pane->mapToGlobal(QPoint(pane->width(), 0));
        window->move(paneTopRight.x() - window->width(), paneTopRight.y() + 2 - window->height());
    }
    keepApart(window, m_panes.mail);
}

void TExchangeCommands::keepApart(QWidget *window, const QDockWidget *other)
{
    // The statistics and the mail notice both sit over the status bar; the
    // one shown last goes above the other instead of covering it.
    if (!other || !other->isVisible() || !other->isFloating())
        return;
    // Only an overlap moves it. For example, if the other window's frame top is 500 and this frame
    // is 150 high, the new y is 500 - 150 - 4 = 346.
    if (window->frameGeometry().intersects(other->frameGeometry()))
        window->move(window->x(), other->frameGeometry().top() - window->frameGeometry().height() - 4);
}

void TExchangeCommands::NewMailClicked()
{
    // The indicator is cleared whether the statistics window then opens or closes.
    if (m_panes.newMail)
        m_panes.newMail->setPixmap(m_main.GalleryBitmap(QStringLiteral("CLEAR")));
    ToggleStatistics();
}

void TExchangeCommands::FetchAddress()
{
    // On this thread, once the window's loop runs: the call reads settings
    // through the program's one database connection, which belongs here.
    QTimer::singleShot(0, this, [this] {
        const QString address = FetchWorkstationAddress();
        // An empty answer keeps the old value, and the shell is still told the current address,
        // possibly "x.x.x.x".
        if (!address.isEmpty())
            WorkstationAddress() = address;
        m_main.SetWorkstationAddress(WorkstationAddress());
    });
}

bool TExchangeCommands::SmsCode(const QString &description, int attempt, QString &code)
{
    return TdgSmscode::Ask(description, attempt, code, m_window);
}

void TExchangeCommands::ShowStatus(const QString &text, const QString &iconName)
{
    // The text is always set, even when empty; an empty iconName leaves the picture as it was.
    if (m_panes.postStatus)
        m_panes.postStatus->setText(text);
    if (!iconName.isEmpty() && m_picture) {
        // A name the Gallery does not hold clears the picture.
        const int index = m_main.GalleryIndex(iconName);
        // A Gallery index of 0 or below counts as absent.
        m_picture->setPixmap(index > 0 ? m_main.GalleryBitmap(iconName) : QPixmap());
    }
}

void TExchangeCommands::ShowGlyph(int index)
{
    if (!m_glyph)
        return;
    m_glyph->setPixmap(glyph(m_window, index));
    // Shown for a positive index, hidden for zero and below.
    m_glyph->setVisible(index > 0);
}

void TExchangeCommands::ShowError(const QString &text)
{
    // The same text that the box shows is logged, and Log flattens its line breaks.
    const QString shown = ExchangeErrorText(text);
    Log(shown);
    QMessageBox::warning(m_window, QStringLiteral("Обмен с банком"), shown);
}

void TExchangeCommands::RefreshCurrentModule()
{
    m_main.RefreshCurrentModule();
}

void TExchangeCommands::UpdateOutBoxCount()
{
    m_main.UpdateOutBoxCount();
}

void TExchangeCommands::BankMailArrived(int count)
{
    // The window opens the same way whatever the count.
    Q_UNUSED(count);
    QDockWidget *window = m_panes.mail;
    if (!window)
        return;
    window->setWindowTitle(QStringLiteral("Сообщения банка"));
    window->setFloating(true);
    window->show();
    if (QLabel *clock = m_panes.clock) {
        // Anchored at the clock pane with the same arithmetic as the statistics window at the
        // new-mail pane.
        const QPoint topRight = clock->mapToGlobal(QPoint(clock->width(), 0));
        window->move(topRight.x() - window->width(), topRight.y() + 2 - window->height());
    }
    // The window shown last is the one moved above the other.
    keepApart(window, m_panes.statistics);
}

void TExchangeCommands::BankNotice(const QString &caption, const QString &text)
{
    // A temporary notices object without log or refresh callbacks; only its box methods are used.
    InboxWindowNotices(m_window).BankNotice(caption, text);
}

void TExchangeCommands::ProcessingError(const QString &text)
{
    InboxWindowNotices(m_window).ProcessingError(text);
}

void TExchangeCommands::Log(const QString &line)
{
    // The log shows one line per entry: the breaks of a text become blanks.
    QString text = line;
    // CR LF is replaced first so the pair becomes one blank, not two; simplified then collapses
    // runs of blanks and trims the ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_main.AddLogLine(text.simplified());
}

void TExchangeCommands::ProgressStart(int count)
{
    if (QProgressBar *bar = m_panes.progress) {
        // qMax keeps the maximum at least 1: a count of 0 gives the range 0..1, because a range of
        // 0..0 would turn the bar into a busy indicator.
        bar->setRange(0, qMax(count, 1));
        bar->setValue(0);
        bar->setTextVisible(true);
    }
}

void TExchangeCommands::ProgressStep()
{
    if (QProgressBar *bar = m_panes.progress)
        bar->setValue(qMin(bar->value() + 1, bar->maximum()));
}

void TExchangeCommands::ProgressReset()
{
    if (QProgressBar *bar = m_panes.progress) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
}

void ConnectExchangeCommands(MainShell &main)
{
    // Parented to the shell widget, which keeps it alive; the lambdas below hold it as a raw
    // pointer.
    auto *commands = new TExchangeCommands(main);
    QWidget *window = main.shellWidget();
    // Connects every action of a command. The window is the context, so the connections end with
    // it, and RunCommand turns a handler's exception into a box.
    auto on = [&main, window](ShellCommand command, const std::function<void()> &handler) {
        for (QAction *action : main.commandActions(command))
            QObject::connect(action, &QAction::triggered, window,
                             [window, handler] { RunCommand(window, handler); });
    };
    on(ShellCommand::SendAndReceive, [commands] { commands->SendAndReceive(); });
    on(ShellCommand::Send, [commands] { commands->Send(); });
    on(ShellCommand::Receive, [commands] { commands->Receive(); });
    on(ShellCommand::ParseOnly, [commands] { commands->ParseOnly(); });
    on(ShellCommand::Statistics, [commands] { commands->ToggleStatistics(); });
    if (ClickableLabel *pane = main.panes().newMail)
        pane->onDoubleClick = [window, commands] {
            RunCommand(window, [commands] { commands->NewMailClicked(); });
        };
    // Deferred to the event loop; see FetchAddress.
    commands->FetchAddress();
}
