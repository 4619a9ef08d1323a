#pragma once

#include "exchange/ExchangeErrors.h"
#include "exchange/InboxProcessing.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class taliron750Soap;

// The exchange session: sends the queued OutBox messages, fetches the
// messages waiting at the bank into InBox and processes them. A session walks
// a protocol string of step letters; every step runs on the thread that owns
// the database and the windows, driven by its event loop, and only one step
// of all running sessions runs at a time. Pauses are timers, so the windows
// stay usable.
//
// Nothing is lost or doubled when an answer goes missing or the program is
// killed at any instant:
// - a queued message changes (document status, history, reference state,
//   OutBox row removed) only after the bank accepted it, in one transaction;
// - every message carries the reference it was queued with, so a message
//   whose answer was lost is written again under the same reference and the
//   bank answers it with its first answer instead of taking it twice;
// - a row being sent is claimed (RowClaim): no other process or workstation
//   sends it at the same time, and a killed sender leaves no claim;
// - a row is marked as written before it leaves and stays so until the bank's
//   answer is stored: its document, which the bank may hold, cannot be taken
//   back, edited, deleted or recalled meanwhile;
// - a received message is confirmed to the bank only after its InBox row is
//   committed, and a message that comes again with a PostID and text already
//   stored is not stored twice.

// One line of the exchange statistics; the five live for the program's run.
struct TPostCounter
{
    QString CounterCaption;
    QString CounterIcon; // a Gallery picture name, or empty
    int CounterValue = 0;
};
QList<TPostCounter> &PostCounters();
enum PostCounterIndex {
    CounterReceived = 0,
    CounterDocuments = 1,
    CounterStatements = 2,
    CounterReplies = 3,
    CounterSent = 4
};

// The workstation's address as the service last told it ("x.x.x.x" until then).
QString &WorkstationAddress();
// Asks the service at its default address (description mode) for the
// workstation's address; empty on any failure. Blocks for the call; reads
// the time-out from the settings, so it runs on the database's thread.
QString FetchWorkstationAddress();

// What the session shows and asks. The defaults suit a session without
// windows: notices and errors go to the log, the code entry is cancelled.
class ExchangeUi : public InboxNotices
{
public:
    // Asks for the code of the SMS message for a confirmation (attempt 1..3).
    // False when the user cancels.
    virtual bool SmsCode(const QString &description, int attempt, QString &code);
    // The status pane: text and, when iconName is given, its picture ("CLEAR"
    // clears it). The session adds ">>" + text to the log itself.
    virtual void ShowStatus(const QString &text, const QString &iconName);
    // Picture 1 receiving, 2 sending, 3 processing; -1 none.
    virtual void ShowGlyph(int index) { Q_UNUSED(index); }
    // An error or refusal the user must see (a message box).
    virtual void ShowError(const QString &text);
    virtual void RefreshCurrentModule() {}
    virtual void UpdateOutBoxCount() {}
    // Letters were fetched from the bank at the start of an exchange.
    virtual void BankMailArrived(int count) { Q_UNUSED(count); }
};

// What one session did.
struct ExchangeSummary
{
    int sent = 0;       // messages the bank accepted
    int refused = 0;    // messages the bank refused (they stay queued)
    int received = 0;   // messages stored in InBox
    int statements = 0; // statements among the processed messages
    bool cancelled = false; // the code entry was cancelled
    bool stopped = false;   // stopped by the user (TPostThread::stop)
    bool failed = false;    // a service or database error ended the session
    QString error;          // its text
};

// The reason a session could not start.
enum class StartFailure { None, NoRight, NoConnection, Error };

// One exchange session. It owns what the session needs of the bank for its
// lifetime: the client's name and password at the transport server (the
// settings netuid and netpass, read at the start; the password goes only into
// the calls, never into the log), the service proxy, and the VPN it brought
// up. The next session reads and makes them afresh.
class TPostThread : public QObject
{
    Q_OBJECT
public:
    // A session with the asked steps and no connection to the bank yet
    // (StartExchange makes one); a send or receive step then fails cleanly.
    TPostThread(ExchangeUi &ui, bool sendStep, bool receiveStep, bool processStep,
                QObject *parent = nullptr);
    ~TPostThread() override;

    // Pauses ("P", "_") and the short waits between messages are skipped.
    void setPausesEnabled(bool enabled) { m_pauses = enabled; }
    // Starts walking the protocol from the event loop. The object deletes
    // itself after finished() when autoDelete is set (the default).
    void start();
    void setAutoDelete(bool on) { m_autoDelete = on; }
    // Ends the session after the message it is on: what was sent or stored so
    // far stays done (each message is its own commit), the rest waits for the
    // next session; a pause in progress and the steps still ahead are skipped.
    void stop();

    QString protocol() const { return m_protocol; }
    const ExchangeSummary &summary() const { return m_summary; }
    bool isRunning() const { return m_running; }
    int StepResult() const { return m_stepResult; }

    // The whole pause of a "P" or "_" letter: "T.PAUSE" seconds, 0 for a
    // text that is not a whole number.
    static int PauseSeconds();
    // The protocol for the asked directions: "T.PROTOKOL" (default "S_RHD")
    // when both are asked, else "SRD".
    static QString ProtocolFor(bool sendStep, bool receiveStep);

    // Reads netuid and netpass, brings the VPN up, makes the proxy for the
    // installation's server and checks it answers, then fetches the bank's
    // letters. Errors are shown through the ui; the VPN is down again on any.
    StartFailure connectToBank();
    // Fetches the bank's letters into the mail table; returns how many were
    // stored (a letter already stored is not stored again). Throws AppError.
    int FetchBankMail();

signals:
    // After the last step: the VPN is down and the summary final.
    void finished(const ExchangeSummary &summary);

private:
    enum class Phase { Letters, Sending, Receiving };
    void schedule(int delayMs);
    void runNext();
    void runLetter(QChar letter);
    void beginSend();
    void sendItem();
    void beginReceive();
    void receiveItem();
    // The end of a send or receive step: StepResult 0, displays cleared.
    void endStep();
    void processStep();
    void finish();
    void status(const QString &text, const QString &icon = {});
    int itemDelay() const { return m_pauses ? 100 : 0; }
    // One OutBox row as the send step reads it.
    struct OutBoxMessage
    {
        qint64 id = 0;
        qint64 documentId = 0;
        QString reference;
        QString type;
        QString message;
        QString title;
    };
    // Sends one OutBox row; -7 when the code entry was cancelled.
    int SendOutBoxMessage(qint64 id);
    // Asks for and opens the SMS-confirmed session of a payment; 0 when open.
    int openConfirmedSession(const OutBoxMessage &item, QString &session);
    // Writes the message and stores the bank's answer.
    void writeOutBoxMessage(const OutBoxMessage &item, const QString &session);
    // Marks the row as written to the bank, its answer not yet known (its
    // document shows "Ответ банка не получен"); false when the row is gone.
    bool markWritten(const OutBoxMessage &item);
    // The bank answered with a refusal: the row is queued as before.
    void unmarkWritten(const OutBoxMessage &item);
    // Reads one message; false when the bank did not give it.
    bool ReadMessage(int number, QString &text);
    // Stores the messages read in one commit, then confirms each to the bank.
    void StoreAndConfirm(const QList<QPair<int, QString>> &messages);
    void showError(const std::exception &error);
    // The session's proxy; a TransportError when the session has none.
    taliron750Soap &proxy();
    void dropVpn();
    // Steps of all sessions run one at a time: the session whose step runs.
    bool waitsForStep() const { return s_stepOwner && s_stepOwner != this; }
    void takeStep() { s_stepOwner = this; }
    void releaseStep();

    // The one thing the sessions of the program share: whose step runs now.
    static const TPostThread *s_stepOwner;

    ExchangeUi &m_ui;
    QString m_user;
    QString m_password;
    std::unique_ptr<taliron750Soap> m_proxy;
    bool m_vpnUp = false;
    bool m_send, m_receive, m_process;
    bool m_pauses = true;
    bool m_autoDelete = true;
    bool m_stopRequested = false;
    bool m_running = false;
    bool m_holdsStep = false;
    QString m_protocol;
    QTimer *m_next; // the next step's wait (a child: goes with the session)
    int m_letter = 0;
    int m_stepResult = 0;
    Phase m_phase = Phase::Letters;
    QList<qint64> m_outIds;
    QStringList m_inNumbers;
    int m_count = 0; // items of the running step
    qint64 m_announced = 0; // messages the bank said it holds
    int m_item = 0;
    ExchangeSummary m_summary;
};

// Starts a session as the main window's commands do: the exchange right,
// then the session's connection (connectToBank: the settings netuid/netpass,
// the VPN, the service check, the bank's letters); then the asked steps.
// Returns the running session, or nullptr with the reason (errors already
// shown through ui). The session deletes itself when it has finished.
TPostThread *StartExchange(bool send, bool receive, ExchangeUi &ui,
                           StartFailure *failure = nullptr, QObject *parent = nullptr);
// A session that only processes received messages: no right check, no VPN,
// no connection to the bank.
TPostThread *StartProcessingOnly(ExchangeUi &ui, QObject *parent = nullptr);
