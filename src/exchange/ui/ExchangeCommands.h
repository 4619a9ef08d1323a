#pragma once

#include "exchange/ExchangeSession.h"
#include "widgets/MainShell.h"

#include <QObject>
#include <QPointer>

class QDockWidget;

class QAction;
class QLabel;
class QToolButton;

// The exchange commands of the main window: the three start commands and
// "Только обработка принятых", the statistics window, the status pane with
// its picture, the progress bar, the log lines, the SMS code dialog, the
// window "Почта" for the bank's letters and the new-mail pane. Made once by
// the main window, which only connects its actions here.
class TExchangeCommands : public QObject, public ExchangeUi
{
    Q_OBJECT
public:
    explicit TExchangeCommands(MainShell &main);

    // "Обмен", "Отправить", "Принять" of the menu and the toolbar; they run
    // only while enabled.
    void SendAndReceive() { start(true, true); }
    void Send() { start(true, false); }
    void Receive() { start(false, true); }
    // mParseOnly.
    void ParseOnly();
    // mPostStat: hides the statistics window when shown, else fills and shows it.
    void ToggleStatistics();
    // Double click on the new-mail pane.
    void NewMailClicked();
    // Sets the three exchange commands to the user's exchange right.
    void SetExchangeEnabled(bool enabled);
    int runningSessions() const { return m_running; }

    // Asks the service for the workstation's address once the window's
    // loop runs (a failure leaves "x.x.x.x" quietly).
    void FetchAddress();

    // ExchangeUi
    bool SmsCode(const QString &description, int attempt, QString &code) override;
    void ShowStatus(const QString &text, const QString &iconName) override;
    void ShowGlyph(int index) override;
    void ShowError(const QString &text) override;
    void RefreshCurrentModule() override;
    void UpdateOutBoxCount() override;
    void BankMailArrived(int count) override;
    void BankNotice(const QString &caption, const QString &text) override;
    void ProcessingError(const QString &text) override;
    void Log(const QString &line) override;
    void ProgressStart(int count) override;
    void ProgressStep() override;
    void ProgressReset() override;

private:
    void start(bool send, bool receive);
    void watch(TPostThread *session);
    void ExchangeFinished();
    void fillStatistics();
    // Moves a floating tool window off the other one.
    void keepApart(QWidget *window, const QDockWidget *other);
    QList<QAction *> exchangeActions() const;

    // Shows the stop button while a session runs.
    void updateStopButton();

    MainShell &m_main;
    QWidget *m_window; // the main window: the parent of boxes and the owner of this object
    ShellPanes m_panes;
    QPointer<QToolButton> m_stop; // "Остановить обмен" in the status bar
    QList<QPointer<TPostThread>> m_sessions;
    QPointer<QLabel> m_glyph;
    QPointer<QLabel> m_picture;
    int m_running = 0;
};

// Makes the exchange commands of the main window and connects its actions,
// the new-mail pane, and the request for the workstation's address.
void ConnectExchangeCommands(MainShell &main);
