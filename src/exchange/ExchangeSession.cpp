#include "exchange/ExchangeSession.h"

#include "data/RowClaim.h"

#include "data/Codepage.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/LoginState.h"
#include "data/ProgramConfig.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "exchange/Connectivity.h"
#include "exchange/TransportService.h"

#include <QDateTime>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace {

// A server that keeps answering "one more letter" must not hold the start for ever.
constexpr int kMaxLettersPerFetch = 1000;
constexpr int kRetryMs = 20;
constexpr int kCancelled = -7;
// Messages read before they are stored together (when no waits are asked).
constexpr int kReceiveBatch = 50;
// Messages read in one session at most.
constexpr int kMaxMessagesPerSession = 10000;

// The status a document shows while its queued row waits to be written.
void showQueuedStatus(qint64 documentId, const QString &messageType)
{
    if (messageType.compare(QStringLiteral("STOPPAYMENT"), Qt::CaseInsensitive) == 0)
        SetRowStatus(documentId, RefTabDocuments, DocStatus::StopQueued(),
                     QStringLiteral("KALEIDOSCOPE"), DocStatus::StopQueuedColor);
    else
        SetRowStatus(documentId, RefTabDocuments, DocStatus::Queued(), QStringLiteral("OUTBOX"),
                     DocStatus::QueuedColor);
}

QString base64Cp1251(const QString &text)
{
    return QString::fromLatin1(toCp1251(text).toBase64());
}

QString fromBase64Cp1251(const QString &base64)
{
    return fromCp1251(QByteArray::fromBase64(base64.toLatin1()));
}

// "No 12 - 05.03.2024 - 1500.00": the document a confirmation is asked for.
QString confirmationDescription(qint64 documentId)
{
    Query doc(QStringLiteral("SELECT * FROM [DOCUMENTS] WHERE ID=") + QString::number(documentId));
    doc.open();
    if (doc.eof())
        return QStringLiteral("No  -  - 0.00");
    return QStringLiteral("No %1 - %2 - %3")
        .arg(doc.field(QStringLiteral("DocNumber")).asString(),
             doc.field(QStringLiteral("TheDate")).asDateTime().date().toString(
                 QStringLiteral("dd.MM.yyyy")),
             QString::number(doc.field(QStringLiteral("Amount")).asFloat(), 'f', 2));
}

// Finding a message by its PostID must stay quick as InBox grows; older
// installations were made without this index.
void ensurePostIdIndex()
{
    Database::current().ensureIndex(QStringLiteral("InBox_PostID"), QStringLiteral("InBox"),
                                    QStringLiteral("PostID"));
}

// The InBox row holding this message from the bank already, 0 when none.
qint64 storedInBoxMessage(int postId, const QString &text)
{
    Query found(QStringLiteral("SELECT [ID] FROM [InBox] WHERE [PostID]=:post AND [Message]=:text"));
    found.bind(QStringLiteral("post"), postId);
    found.bind(QStringLiteral("text"), text);
    found.open();
    return found.eof() ? 0 : found.field(0).asInteger();
}

} // namespace

QList<TPostCounter> &PostCounters()
{
    static QList<TPostCounter> counters{
        {QStringLiteral("Всего принято"), QStringLiteral("INBOX"), 0},
        {QStringLiteral("  документов"), QString(), 0},
        {QStringLiteral("  выписок"), QString(), 0},
        {QStringLiteral("  подтверждений"), QString(), 0},
        {QStringLiteral("Отправлено"), QStringLiteral("OUTBOX"), 0},
    };
    return counters;
}

QString &WorkstationAddress()
{
    static QString address = QStringLiteral("x.x.x.x");
    return address;
}

QString FetchWorkstationAddress()
{
    try {
        // The installation's server, asked through its service description
        // (as `taliron-cli server ip` does), not the built-in address.
        const std::unique_ptr<taliron750Soap> proxy =
            CreateServiceProxy(true, ServiceEndpoint() + QStringLiteral("?wsdl"));
        return proxy->Ip().trimmed();
    } catch (const std::exception &) {
        return QString(); // the address stays "x.x.x.x"; the bank accepts that
    }
}

bool ExchangeUi::SmsCode(const QString &description, int attempt, QString &code)
{
    Q_UNUSED(description);
    Q_UNUSED(attempt);
    Q_UNUSED(code);
    return false;
}

void ExchangeUi::ShowStatus(const QString &text, const QString &iconName)
{
    Q_UNUSED(text);
    Q_UNUSED(iconName);
}

void ExchangeUi::ShowError(const QString &text)
{
    Log(text);
}

int TPostThread::FetchBankMail()
{
    int count = 0;
    for (int round = 0; round < kMaxLettersPerFetch; ++round) {
        const taliron750Soap::DataResult letter = proxy().taliron750_readmail(m_user, m_password);
        if (letter.result < 1)
            break;
        QXmlStreamReader xml(UnscrambleFromBase64(letter.data, m_password));
        QString id, date, text;
        bool found = false;
        while (!found && xml.readNextStartElement()) {
            if (xml.name() != QStringLiteral("mail"))
                continue; // the root: go into it
            found = true;
            id = xml.attributes().value(QStringLiteral("id")).toString();
            while (xml.readNextStartElement()) {
                if (xml.name() == QStringLiteral("date"))
                    date = xml.readElementText();
                else if (xml.name() == QStringLiteral("text"))
                    text = WithoutControlCharacters(
                        fromBase64Cp1251(xml.readElementText().trimmed()));
                else
                    xml.skipCurrentElement();
            }
        }
        if (!found) {
            m_ui.Log(QStringLiteral("письмо банка без элемента mail пропущено"));
            continue;
        }
        // The look for the same letter and its insert are one writing
        // transaction, so two workstations handed the same letter at once
        // store it once.
        DbTransaction transaction;
        Query same(QStringLiteral("SELECT COUNT(*) FROM [mail] WHERE [mailID]=:id AND [mail]=:text"));
        same.bind(QStringLiteral("id"), id);
        same.bind(QStringLiteral("text"), text);
        same.open();
        if (same.field(0).asInteger() > 0)
            continue;
        TableRecord row(QStringLiteral("mail"));
        row.setValue(QStringLiteral("mailID"), id);
        row.setValue(QStringLiteral("thedate"), storedDateTimeText(QDateTime::currentDateTime()));
        row.setValue(QStringLiteral("mail"), text);
        row.setValue(QStringLiteral("maildate"), date);
        row.insert();
        transaction.commit();
        ++count;
    }
    if (count > 0)
        m_ui.BankMailArrived(count);
    return count;
}

StartFailure TPostThread::connectToBank()
{
    try {
        m_user = GetSetting(QStringLiteral("netuid"));
        m_password = GetSetting(QStringLiteral("netpass"));
        VpnConnect();
        m_vpnUp = true;
        m_proxy = CreateServiceProxy(false, ServiceEndpoint());
        try {
            m_proxy->Ver();
        } catch (const std::exception &error) {
            m_ui.Log(SessionErrorText(error));
            m_ui.ShowError(ConnectionErrorText());
            dropVpn();
            return StartFailure::NoConnection;
        }
        FetchBankMail();
        return StartFailure::None;
    } catch (const std::exception &error) {
        m_ui.ShowError(SessionErrorText(error));
        dropVpn();
        return StartFailure::Error;
    }
}

TPostThread *StartExchange(bool send, bool receive, ExchangeUi &ui, StartFailure *failure,
                           QObject *parent)
{
    StartFailure dummy;
    StartFailure &why = failure ? *failure : dummy;
    why = StartFailure::None;
    if (!CurrentLogin().acPost) {
        why = StartFailure::NoRight;
        return nullptr;
    }
    // Owned here until it runs; one that does not run takes its VPN down.
    auto session = std::make_unique<TPostThread>(ui, send, receive, receive);
    why = session->connectToBank();
    if (why != StartFailure::None || (!send && !receive))
        return nullptr;
    session->setParent(parent);
    session->start();
    return session.release();
}

TPostThread *StartProcessingOnly(ExchangeUi &ui, QObject *parent)
{
    auto *session = new TPostThread(ui, false, false, true, parent);
    session->start();
    return session;
}

TPostThread::TPostThread(ExchangeUi &ui, bool sendStep, bool receiveStep, bool processStep,
                         QObject *parent)
    : QObject(parent), m_ui(ui), m_send(sendStep), m_receive(receiveStep),
      m_process(processStep || receiveStep),
      m_protocol(ProtocolFor(sendStep, receiveStep)), m_next(new QTimer(this))
{
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &TPostThread::runNext);
}

const TPostThread *TPostThread::s_stepOwner = nullptr;

TPostThread::~TPostThread()
{
    releaseStep();
    // A session ended with its window's commands finds its ui gone: the VPN
    // goes down without a word.
    if (m_vpnUp) {
        try {
            VpnDisconnect();
        } catch (const std::exception &) {
        }
    }
}

void TPostThread::releaseStep()
{
    if (s_stepOwner == this)
        s_stepOwner = nullptr;
}

void TPostThread::dropVpn()
{
    if (!m_vpnUp)
        return;
    m_vpnUp = false;
    try {
        VpnDisconnect();
    } catch (const std::exception &error) {
        m_ui.Log(SessionErrorText(error));
    }
}

taliron750Soap &TPostThread::proxy()
{
    if (!m_proxy)
        throw TransportError(ConnectionErrorText(), QStringLiteral("no exchange proxy"));
    return *m_proxy;
}

QString TPostThread::ProtocolFor(bool sendStep, bool receiveStep)
{
    if (sendStep && receiveStep)
        return PoolValue(QStringLiteral("T.PROTOKOL"), QStringLiteral("S_RHD"));
    return QStringLiteral("SRD");
}

int TPostThread::PauseSeconds()
{
    bool ok = false;
    const int seconds =
        PoolValue(QStringLiteral("T.PAUSE"), QStringLiteral("30")).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

void TPostThread::start()
{
    m_running = true;
    m_stepResult = 0;
    schedule(0);
}

void TPostThread::schedule(int delayMs)
{
    m_next->start(delayMs);
}

void TPostThread::stop()
{
    m_stopRequested = true;
    // A pause ends now; a step under way ends where it would have gone on.
    if (m_running && m_next->isActive())
        m_next->start(0);
}

void TPostThread::status(const QString &text, const QString &icon)
{
    m_ui.ShowStatus(text, icon);
    m_ui.Log(QStringLiteral(">>") + text);
}

void TPostThread::runNext()
{
    // Steps of all sessions run one at a time: wait for another's to end.
    if (waitsForStep()) {
        schedule(kRetryMs);
        return;
    }
    if (m_stopRequested) {
        m_summary.stopped = true;
        status(QStringLiteral("Обмен остановлен"));
        finish();
        return;
    }
    try {
        switch (m_phase) {
        case Phase::Sending:
            sendItem();
            return;
        case Phase::Receiving:
            receiveItem();
            return;
        case Phase::Letters:
            break;
        }
        if (m_letter > 0 && m_stepResult != 0) {
            finish();
            return;
        }
        if (m_letter >= m_protocol.size()) {
            finish();
            return;
        }
        runLetter(m_protocol.at(m_letter++));
    } catch (const std::exception &error) {
        m_summary.failed = true;
        m_summary.error = SessionErrorText(error);
        m_ui.ShowError(m_summary.error);
        finish();
    }
}

void TPostThread::runLetter(QChar letter)
{
    switch (letter.toUpper().unicode()) {
    case 'S':
        if (m_send) {
            beginSend();
            return;
        }
        break;
    case 'R':
        if (m_receive) {
            beginReceive();
            return;
        }
        break;
    case 'D':
        if (m_receive || m_process) {
            processStep();
            schedule(0);
            return;
        }
        break;
    case 'P':
    case '_': {
        const int seconds = PauseSeconds();
        status(QStringLiteral("Пауза %1 сек").arg(seconds));
        schedule(m_pauses ? seconds * 1000 : 0);
        return;
    }
    default:
        break;
    }
    schedule(0);
}

void TPostThread::beginSend()
{
    m_stepResult = -1;
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [OutBox]")) == 0) {
        m_stepResult = 0;
        schedule(0);
        return;
    }
    takeStep();
    m_ui.ShowGlyph(2);
    m_outIds.clear();
    Query ids(QStringLiteral("SELECT ID FROM [OutBox] ORDER BY ID"));
    ids.open();
    for (ids.first(); !ids.eof(); ids.next())
        m_outIds.append(ids.field(0).asInteger());
    m_count = int(m_outIds.size());
    m_item = 0;
    m_ui.ProgressStart(m_count);
    m_phase = Phase::Sending;
    schedule(0);
}

void TPostThread::sendItem()
{
    if (m_item >= m_count) {
        endStep();
        return;
    }
    const qint64 id = m_outIds.at(m_item++);
    status(QStringLiteral("Отправка : %1 из %2").arg(m_item).arg(m_count));
    const int r = SendOutBoxMessage(id);
    if (r == kCancelled) {
        m_summary.cancelled = true;
        endStep();
        return;
    }
    m_ui.ProgressStep();
    m_ui.UpdateOutBoxCount();
    m_ui.RefreshCurrentModule();
    schedule(itemDelay());
}

void TPostThread::endStep()
{
    status(QString());
    m_stepResult = 0;
    m_ui.ProgressReset();
    m_ui.ShowStatus(QString(), QStringLiteral("CLEAR"));
    m_ui.ShowGlyph(-1);
    m_phase = Phase::Letters;
    releaseStep();
    schedule(0);
}

int TPostThread::SendOutBoxMessage(qint64 id)
{
    // Another process (a second window, a scheduled taliron-cli) or another
    // workstation may be sending it now.
    const RowClaim claim(Database::current(), QStringLiteral("OutBox"), id);
    if (!claim.held())
        return 0;
    // Read under the claim: a row another sender has sent is gone by now.
    Query row(QStringLiteral("SELECT TOP 1 * FROM [outbox]  WHERE [id]=") + QString::number(id) +
              QStringLiteral(" ORDER BY [id]"));
    row.open();
    if (row.eof())
        return 0; // taken back or sent while the session ran
    OutBoxMessage item;
    item.id = id;
    item.documentId = row.field(QStringLiteral("DocumentID")).asInteger();
    item.reference = row.field(QStringLiteral("ReferenceID")).asString().trimmed();
    item.type = row.field(QStringLiteral("MsgType")).asString();
    item.message = row.field(QStringLiteral("Message")).asString();
    item.title = row.field(QStringLiteral("Title")).asString();
    const int bpay = int(row.field(QStringLiteral("Bpay")).asInteger());
    row.close();
    // The reference is given when a message is queued; a row without one
    // cannot be told apart from another write by the bank, so it waits.
    if (item.reference.isEmpty()) {
        m_ui.Log(QStringLiteral("не отправлено (нет референса): ") + item.title);
        return 0;
    }

    QString session = QStringLiteral("x");
    int r = 0;
    if (bpay == 1)
        r = openConfirmedSession(item, session);
    if (bpay != 1 || r == 0)
        writeOutBoxMessage(item, session);
    proxy().taliron750_closesession(m_user, m_password, session);
    return r == kCancelled ? kCancelled : (bpay == 1 ? r : 0);
}

int TPostThread::openConfirmedSession(const OutBoxMessage &item, QString &session)
{
    const QString description = confirmationDescription(item.documentId);
    const taliron750Soap::RequestSessionResult requested = proxy().taliron750_requestsession(
        m_user, m_password, ProgramVersionText(), WorkstationAddress(), base64Cp1251(description));
    int r = requested.result;
    session = requested.sessionID.isEmpty() ? QStringLiteral("x") : requested.sessionID;
    if (r != 0) {
        m_ui.ShowError(
            QStringLiteral("Код подтверждения не запрошен (%1): %2").arg(item.title).arg(r));
        ++m_summary.refused;
        return r;
    }
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_ui.Log(QStringLiteral("SMS: %1, попытка %2/3").arg(description).arg(attempt));
        QString code;
        if (!m_ui.SmsCode(description, attempt, code))
            return kCancelled;
        r = proxy().taliron750_opensession(m_user, m_password, session, code);
        if (r == 0)
            return 0;
        m_ui.Log(QStringLiteral("код не принят (%1)").arg(r));
    }
    m_ui.ShowError(QStringLiteral("Код подтверждения не принят: %1").arg(item.title));
    ++m_summary.refused;
    return r;
}

void TPostThread::writeOutBoxMessage(const OutBoxMessage &item, const QString &session)
{
    // From here until the bank's answer is stored, the message may be at the
    // bank: the row says so in its own commit, so a lost answer or a killed
    // process leaves its document unchangeable until a session learns the
    // answer (the next write under the same reference gets the bank's first
    // answer). A row taken back meanwhile is not written.
    if (!markWritten(item))
        return;
    const taliron750Soap::WriteResult written = proxy().taliron750_write(
        m_user, m_password, session, item.reference, base64Cp1251(item.message));
    if (written.result != 0) {
        // The bank answered: it does not hold the message, the row waits queued.
        unmarkWritten(item);
        ++m_summary.refused;
        m_ui.ShowError(item.title.isEmpty() ? written.reply
                                            : item.title + QStringLiteral(": ") + written.reply);
        return;
    }
    // Everything the acceptance changes, in one transaction: killed before the
    // commit, the row is still queued and is written again under its reference.
    DbTransaction transaction;
    if (item.documentId > 0) {
        SetDocumentStatus(item.documentId, DocStatus::Sent(), DocStatus::SentColor, true,
                          QStringLiteral("SENT"));
        SetDocumentStatus(item.documentId, written.reply, DocStatus::ReplyColor, true,
                          QStringLiteral("EMAIL"));
    }
    if (ReferenceDataID(item.reference) != 0) {
        SetStatusByReference(item.reference, written.reply, DocStatus::ReplyColor,
                             QStringLiteral("INPROGRESS"));
        SetReferenceState(item.reference, RefStateAccepted);
    }
    ExecSQL(QStringLiteral("DELETE FROM [OutBox] WHERE [ID]=") + QString::number(item.id));
    transaction.commit();
    ++PostCounters()[CounterSent].CounterValue;
    ++m_summary.sent;
    m_ui.Log(QStringLiteral("отправлено: %1 — %2").arg(item.title, written.reply));
}

bool TPostThread::markWritten(const OutBoxMessage &item)
{
    DbTransaction transaction;
    Query mark(QStringLiteral("UPDATE [OutBox] SET [WrittenAt]=:at WHERE [ID]=:id"));
    mark.bind(QStringLiteral("at"),
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    mark.bind(QStringLiteral("id"), item.id);
    if (mark.exec() == 0)
        return false;
    if (item.documentId > 0)
        SetRowStatus(item.documentId, RefTabDocuments, DocStatus::AwaitingAnswer(),
                     DocStatus::AwaitingAnswerIcon(), DocStatus::AwaitingAnswerColor);
    transaction.commit();
    return true;
}

void TPostThread::unmarkWritten(const OutBoxMessage &item)
{
    DbTransaction transaction;
    ExecSQL(QStringLiteral("UPDATE [OutBox] SET [WrittenAt]=NULL WHERE [ID]=") +
            QString::number(item.id));
    if (item.documentId > 0)
        showQueuedStatus(item.documentId, item.type);
    transaction.commit();
}

void TPostThread::beginReceive()
{
    m_stepResult = -1;
    m_ui.Log(QStringLiteral("*RECEIVE"));
    m_ui.ShowGlyph(1);
    taliron750Soap::DataResult list;
    try {
        list = proxy().taliron750_listforread(m_user, m_password);
    } catch (const std::exception &error) {
        // Not shown: the rest of the protocol is skipped.
        m_summary.failed = true;
        m_summary.error = SessionErrorText(error);
        m_ui.Log(m_summary.error);
        m_ui.ProgressReset();
        m_ui.ShowStatus(QString(), QStringLiteral("CLEAR"));
        schedule(0);
        return;
    }
    if (list.result <= 0) {
        m_stepResult = 0;
        m_ui.ProgressReset();
        m_ui.ShowStatus(QString(), QStringLiteral("CLEAR"));
        m_ui.ShowGlyph(-1);
        schedule(0);
        return;
    }
    takeStep();
    ensurePostIdIndex();
    QString data = list.data;
    data.replace(QLatin1Char(' '), QLatin1Char('\n'));
    // The bank's count is believed only as far as it lists numbers, and a
    // session reads a bounded number of them; the rest waits at the bank.
    m_inNumbers = data.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    m_announced = list.result;
    m_count = int(std::min<qint64>({list.result, m_inNumbers.size(), kMaxMessagesPerSession}));
    if (m_count < m_inNumbers.size())
        m_ui.Log(QStringLiteral("к приему %1 сообщений, принимается %2")
                     .arg(m_inNumbers.size())
                     .arg(m_count));
    m_item = 0;
    m_ui.ProgressStart(m_count);
    m_phase = Phase::Receiving;
    schedule(itemDelay());
}

void TPostThread::receiveItem()
{
    if (m_item >= m_count) {
        // What was listed is stored; a count beyond the list is the bank's
        // fault and ends the session.
        if (m_announced > m_inNumbers.size())
            throw AppError(QStringLiteral("Ошибка приема: банк сообщил о %1 сообщениях, а "
                                          "перечислил %2")
                               .arg(m_announced)
                               .arg(m_inNumbers.size()));
        endStep();
        return;
    }
    // Without the waits between messages several are read and then stored in
    // one commit; each is confirmed only after that commit.
    const int batch = m_pauses ? 1 : kReceiveBatch;
    QList<QPair<int, QString>> fetched;
    for (int n = 0; n < batch && m_item < m_count; ++n) {
        const int k = m_item++;
        status(QStringLiteral("Прием : %1 из %2 сообщений").arg(k + 1).arg(m_count));
        try {
            const QString line = k < m_inNumbers.size() ? m_inNumbers.at(k).trimmed() : QString();
            bool ok = false;
            const int number = line.toInt(&ok);
            if (!ok)
                throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(line));
            QString text;
            if (ReadMessage(number, text))
                fetched.append({number, text});
        } catch (const std::exception &error) {
            showError(error);
        }
        m_ui.ProgressStep();
    }
    StoreAndConfirm(fetched);
    m_ui.RefreshCurrentModule();
    schedule(itemDelay());
}

bool TPostThread::ReadMessage(int number, QString &text)
{
    const taliron750Soap::DataResult read = proxy().taliron750_read(m_user, m_password, number);
    if (read.result != 0) {
        m_ui.Log(QStringLiteral("сообщение %1 не прочитано (%2)").arg(number).arg(read.result));
        return false; // stays at the bank
    }
    text = fromBase64Cp1251(read.data);
    return true;
}

void TPostThread::StoreAndConfirm(const QList<QPair<int, QString>> &messages)
{
    if (messages.isEmpty())
        return;
    int added = 0;
    try {
        DbTransaction transaction;
        for (const auto &[number, text] : messages) {
            // Stored but not confirmed last time (the program ended in
            // between): the same message comes again and is only confirmed.
            if (storedInBoxMessage(number, text) == 0) {
                AddInBoxMessage(text, number);
                ++added;
            } else {
                m_ui.Log(QStringLiteral("сообщение %1 уже принято").arg(number));
            }
        }
        transaction.commit();
    } catch (const DbError &error) {
        // Nothing confirmed: the bank keeps the messages for the next session.
        showError(error);
        return;
    }
    PostCounters()[CounterReceived].CounterValue += added;
    m_summary.received += added;
    for (const auto &message : messages) {
        try {
            proxy().taliron750_confirmreading(m_user, m_password, message.first);
        } catch (const std::exception &error) {
            showError(error);
        }
    }
}

void TPostThread::showError(const std::exception &error)
{
    m_ui.ShowError(SessionErrorText(error));
}

void TPostThread::processStep()
{
    takeStep();
    m_ui.ShowGlyph(3);
    status(QStringLiteral("Обработка принятых сообщений"));
    const InboxReport report = ProcessInBox(m_ui);
    m_summary.statements += report.statements;
    PostCounters()[CounterStatements].CounterValue += report.statements;
    m_ui.ProgressReset();
    m_ui.ShowStatus(QString(), QStringLiteral("CLEAR"));
    m_ui.ShowGlyph(-1);
    releaseStep();
}

void TPostThread::finish()
{
    releaseStep();
    m_phase = Phase::Letters;
    m_ui.ProgressReset();
    m_ui.ShowStatus(QString(), QStringLiteral("CLEAR"));
    m_ui.ShowGlyph(-1);
    dropVpn();
    m_running = false;
    emit finished(m_summary);
    if (m_autoDelete)
        deleteLater();
}
