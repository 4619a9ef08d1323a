/*
 * Simulates a bank behind a message transport. Clients log in by netuid and netcode, confirm
 * money-moving messages through an SMS-code session, and write messages that are routed by their
 * envelope subject to booking, statement requests, key registration or a store for staff. Replies,
 * statements and letters go into per-client queue and letters tables that the read operations
 * drain. All state sits in one StateDb shared by every method and by BankReports, which builds
 * statements and pages from it. A session must be requested, then opened with its code, and is
 * used up by the first payment or stop message that succeeds; after a successful write, pending
 * documents run at once or on a timer.
 */
#include "Bank.h"

#include "BankEnvelope.h"
#include "BankReports.h"

#include "data/Codepage.h"
#include "data/DbError.h"
#include "data/Scramble.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

QString nowStamp()
{
    // Local time with seconds; it stamps received, created and registered rows and the server date
    // of reply XML.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
}

QString xmlAttr(const QString &text)
{
    // toHtmlEscaped covers &, <, > and the double quote that would end the attribute. Line breaks
    // become character references because an XML parser turns a literal newline inside an
    // attribute into a space.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    out.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    return out;
}

// The kinds of message that move money and need a confirmed session.
bool isPaymentKind(const QString &subject)
{
    // handleMessage uppercases the subject before this check, so only these exact names match; a
    // longer subject such as PAYMENT.RUR.X is not a payment kind.
    static const QStringList kinds{QStringLiteral("PAYMENT.RUR"), QStringLiteral("PAYMENT.MT100"),
                                   QStringLiteral("V/BUY"), QStringLiteral("V/SELL"),
                                   QStringLiteral("V/MOVE")};
    return kinds.contains(subject);
}

QString key(const char *name)
{
    // Wraps a UTF-8 encoded literal; here it carries the Cyrillic field labels passed to
    // firstValue.
    return QString::fromUtf8(name);
}

} // namespace

double parseAmount(const QString &text, bool *ok)
{
    QString clean;
    for (const QChar c : text) {
        // A minus counts as a sign only while nothing has been kept yet; in " -5" the space is
        // skipped first, so the sign still holds.
        if (c.isDigit() || (c == QLatin1Char('-') && clean.isEmpty()))
            clean += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-'))
            clean += QLatin1Char('.');
        else if (!c.isSpace() && c != QChar(0xA0))
            break;
    }
    // A failed conversion, an empty text included, returns 0 with *ok false, so a caller must
    // check ok to tell a bad amount from a zero one.
    bool parsed = false;
    const double value = clean.toDouble(&parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

QDate parseBankDate(const QString &text)
{
    // Only the first ten characters of the trimmed text count, so a trailing time part is ignored.
    const QString t = text.trimmed().left(10);
    QDate date = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    // The yyyyMMdd fallback reads only the first eight characters; a text that fits neither format
    // gives an invalid QDate, which callers check.
    if (!date.isValid())
        date = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
    return date;
}

bool accountKeyValid(const QString &account, const QString &bic)
{
    static const QRegularExpression digits20(QStringLiteral("^\\d{20}$"));
    static const QRegularExpression digits9(QStringLiteral("^\\d{9}$"));
    // Anything but exactly 20 account digits and 9 BIC digits fails before the sum, so digitValue
    // below only ever sees digits.
    if (!digits20.match(account).hasMatch() || !digits9.match(bic).hasMatch())
        return false;
    // Accounts in a division of the Bank of Russia take "0" and digits 5-6 of
    // its BIC; accounts in a credit institution the BIC's last three digits.
    const QString prefix =
        bic.mid(6, 2) == QStringLiteral("00") ? QStringLiteral("0") + bic.mid(4, 2) : bic.right(3);
    // The three-digit prefix and the account form 23 digits. For BIC 123456789 the prefix is 789,
    // its last three digits. For BIC 123450009, whose digits 7-8 are 00, the prefix is 0 followed
    // by 50, giving 050.
    const QString all = prefix + account;
    static const int weights[3] = {7, 1, 3};
    int sum = 0;
    for (int i = 0; i < all.size(); ++i)
        sum += (all.at(i).digitValue() * weights[i % 3]) % 10;
    return sum % 10 == 0;
}

Bank::Bank(BankConfig config, const QString &statePath, LogSink log, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_state(statePath), m_log(std::move(log))
{
    // Accounts of the configuration open with their balance once; the state
    // keeps every later movement.
    for (const BankClient &client : m_config.clients) {
        for (const BankAccount &account : client.accounts) {
            // INSERT OR IGNORE leaves an account already in the state untouched, so reopening a
            // state file never resets its opening balance or owner from a changed configuration.
            m_state.exec(QStringLiteral("INSERT OR IGNORE INTO accounts (number, netuid, opening) "
                                        "VALUES (:number, :netuid, :opening)"),
                         {{QStringLiteral("number"), account.number},
                          {QStringLiteral("netuid"), client.netuid},
                          {QStringLiteral("opening"), account.openingBalance}});
        }
    }
    // A zero or negative delay leaves the timer stopped; write runs pending documents itself only
    // when the delay is exactly zero.
    if (m_config.executeDelayMs > 0) {
        // The timer fires at most once a second: every 1000 ms for a 5000 ms delay, every 300 ms
        // for a 300 ms one. executePending(false) decides which documents are due.
        m_executor.setInterval(qMin(m_config.executeDelayMs, 1000));
        connect(&m_executor, &QTimer::timeout, this, [this] { executePending(false); });
        m_executor.start();
    }
}

const BankClient *Bank::authenticate(const QString &netuid, const QString &netcode) const
{
    // An unknown netuid and a wrong netcode both give null and the same log line, so every caller
    // answers BadCredentials without saying which was wrong.
    const BankClient *client = m_config.clientByNetuid(netuid);
    if (!client || client->netpass != netcode) {
        log(QStringLiteral("refused credentials for netuid \"%1\"").arg(netuid));
        return nullptr;
    }
    return client;
}

QString Bank::newSmsCode() const
{
    // A code set through setFixedSmsCode replaces the random one, so the code to enter is known in
    // advance.
    if (!m_fixedSmsCode.isEmpty())
        return m_fixedSmsCode;
    // bounded(1000000) yields 0 to 999999, padded to six digits; 4321 becomes "004321".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                    QLatin1Char('0'));
}

SessionOutcome Bank::requestSession(const QString &netuid, const QString &netcode,
                                    const QString &ver, const QString &ipaddress,
                                    const QString &descriptionBase64)
{
    SessionOutcome out;
    const BankClient *client = authenticate(netuid, netcode);
    if (!client) {
        out.result = BankResult::BadCredentials;
        return out;
    }
    // The description arrives as Base64 of windows-1251 bytes and is decoded into text for the
    // session row and the log.
    const QString description = fromCp1251(QByteArray::fromBase64(descriptionBase64.toLatin1()));
    const QString code = newSmsCode();
    // A random 64-bit value in hex, left-padded with zeros to 16 characters; lookups pair it with
    // the netuid.
    out.sessionID = QString::fromLatin1(
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0'));
    // State and failures are not written here; openSession and checkSession read a missing state
    // as 0, waiting for the code.
    m_state.exec(QStringLiteral("INSERT INTO sessions (id, netuid, code, description, created) "
                                "VALUES (:id, :netuid, :code, :description, :created)"),
                 {{QStringLiteral("id"), out.sessionID},
                  {QStringLiteral("netuid"), netuid},
                  {QStringLiteral("code"), code},
                  {QStringLiteral("description"), description},
                  {QStringLiteral("created"), QDateTime::currentSecsSinceEpoch()}});
    // The invite goes back to the client and names the phone the code was sent to.
    out.invite = QStringLiteral("Код подтверждения отправлен на номер ") + client->phone;
    // The simulator's stand-in for the SMS gateway: the log is the phone.
    log(QStringLiteral(
            "SMS to %1 (%2): code %3 for \"%4\" [session %5, client version %6, address %7]")
            .arg(client->phone, client->name, code, description, out.sessionID, ver, ipaddress));
    return out;
}

int Bank::openSession(const QString &netuid, const QString &netcode, const QString &sessionID,
                      const QString &smscode)
{
    if (!authenticate(netuid, netcode))
        return BankResult::BadCredentials;
    // The session must belong to this netuid; an id of another client answers SessionDead, like an
    // unknown one.
    const QList<QVariantMap> found =
        m_state.rows(QStringLiteral("SELECT * FROM sessions WHERE id = :id AND netuid = :netuid"),
                     {{QStringLiteral("id"), sessionID}, {QStringLiteral("netuid"), netuid}});
    if (found.isEmpty())
        return BankResult::SessionDead;
    const QVariantMap &session = found.first();
    const qint64 age =
        QDateTime::currentSecsSinceEpoch() - session.value(QStringLiteral("created")).toLongLong();
    const int state = session.value(QStringLiteral("state")).toInt();
    // Dead (2), closed (3) or older than sessionSeconds all answer SessionDead. The update marks
    // an expired session dead, but state < 2 keeps a closed or used one as it is.
    if (state == 2 || state == 3 || age > m_config.sessionSeconds) {
        m_state.exec(QStringLiteral("UPDATE sessions SET state = 2 WHERE id = :id AND state < 2"),
                     {{QStringLiteral("id"), sessionID}});
        return BankResult::SessionDead;
    }
    if (state == 1 || state == 4)
        return BankResult::Ok; // already opened with the right code
    // Spaces around the entered code are ignored. A match moves the session to 1, the only state
    // checkSession lets through.
    if (smscode.trimmed() == session.value(QStringLiteral("code")).toString()) {
        m_state.exec(QStringLiteral("UPDATE sessions SET state = 1 WHERE id = :id"),
                     {{QStringLiteral("id"), sessionID}});
        log(QStringLiteral("session %1 opened").arg(sessionID));
        return BankResult::Ok;
    }
    // Failures add up across calls. With two wrong codes stored, a third makes failures 3 and sets
    // state 2, after which even the right code gets SessionDead.
    const int failures = session.value(QStringLiteral("failures")).toInt() + 1;
    m_state.exec(
        QStringLiteral("UPDATE sessions SET failures = :failures, state = :state WHERE id = :id"),
        {{QStringLiteral("id"), sessionID},
         {QStringLiteral("failures"), failures},
         {QStringLiteral("state"), failures >= 3 ? 2 : 0}});
    log(QStringLiteral("session %1: wrong code (%2 of 3)").arg(sessionID).arg(failures));
    return BankResult::WrongCode;
}

int Bank::closeSession(const QString &netuid, const QString &netcode, const QString &sessionID)
{
    if (!authenticate(netuid, netcode))
        return BankResult::BadCredentials;
    // Answers Ok even when no row matches the id and netuid; a closed session (3) can no longer be
    // opened or used.
    m_state.exec(
        QStringLiteral("UPDATE sessions SET state = 3 WHERE id = :id AND netuid = :netuid"),
        {{QStringLiteral("id"), sessionID}, {QStringLiteral("netuid"), netuid}});
    return BankResult::Ok;
}

// Session states: 0 waiting for the code, 1 opened, 2 dead, 3 closed,
// 4 used by the message it confirmed.
int Bank::checkSession(const BankClient &client, const QString &sessionID, QString &reason)
{
    const QList<QVariantMap> found = m_state.rows(
        QStringLiteral("SELECT * FROM sessions WHERE id = :id AND netuid = :netuid"),
        {{QStringLiteral("id"), sessionID}, {QStringLiteral("netuid"), client.netuid}});
    // A session not found for this client counts as not confirmed rather than dead.
    if (found.isEmpty() || sessionID == QStringLiteral("x")) {
        reason = QStringLiteral("Документ не подтвержден кодом из SMS-сообщения");
        return BankResult::NotConfirmed;
    }
    const QVariantMap &session = found.first();
    const qint64 age =
        QDateTime::currentSecsSinceEpoch() - session.value(QStringLiteral("created")).toLongLong();
    const int state = session.value(QStringLiteral("state")).toInt();
    // A session still waiting for its code gets the same reason as a missing one.
    if (state == 0) {
        reason = QStringLiteral("Документ не подтвержден кодом из SMS-сообщения");
        return BankResult::NotConfirmed;
    }
    // Only an opened session (1) younger than sessionSeconds passes. Dead, closed and used (4)
    // sessions, and an opened one that timed out, answer SessionDead. Unlike openSession, nothing
    // is written on expiry.
    if (state != 1 || age > m_config.sessionSeconds) {
        reason = QStringLiteral("Сеанс подтверждения завершен, запросите новый код");
        return BankResult::SessionDead;
    }
    return BankResult::Ok;
}

WriteOutcome Bank::write(const QString &netuid, const QString &netcode, const QString &sessionID,
                         const QString &reference, const QString &dataBase64)
{
    WriteOutcome out;
    const BankClient *client = authenticate(netuid, netcode);
    if (!client) {
        out.result = BankResult::BadCredentials;
        out.reply = QStringLiteral("Неверный идентификатор или пароль");
        return out;
    }
    // A reference the bank already accepted gets the first answer again and
    // nothing is booked twice: the client may have lost that answer.
    if (!reference.isEmpty()) {
        // Looked up before the data are decoded, so a repeat gets the stored result, reply and
        // refID even if its payload differs.
        const QList<QVariantMap> done = m_state.rows(
            QStringLiteral("SELECT result, reply, refid FROM writes WHERE netuid = :netuid AND "
                           "reference = :reference"),
            {{QStringLiteral("netuid"), netuid}, {QStringLiteral("reference"), reference}});
        if (!done.isEmpty()) {
            out.result = done.first().value(QStringLiteral("result")).toInt();
            out.reply = done.first().value(QStringLiteral("reply")).toString();
            out.refID = done.first().value(QStringLiteral("refid")).toInt();
            log(QStringLiteral("write %1: repeated, first answer returned").arg(reference));
            return out;
        }
    }
    const QByteArray bytes = QByteArray::fromBase64(dataBase64.toLatin1());
    // A payload that decodes to no bytes is refused before any transaction starts.
    if (bytes.isEmpty()) {
        out.result = BankResult::Refused;
        out.reply = QStringLiteral("Пустое сообщение");
        return out;
    }
    // The rows the message books and the record of its reference are committed together below.
    DbTransaction transaction(m_state.database());
    out = handleMessage(*client, sessionID, reference, fromCp1251(bytes));
    // Only Ok answers are remembered. A refused or unconfirmed message may be sent again under the
    // same reference and is checked afresh.
    if (out.result == BankResult::Ok && !reference.isEmpty()) {
        m_state.exec(QStringLiteral("INSERT INTO writes (netuid, reference, result, reply, refid) "
                                    "VALUES (:netuid, :reference, :result, :reply, :refid)"),
                     {{QStringLiteral("netuid"), netuid},
                      {QStringLiteral("reference"), reference},
                      {QStringLiteral("result"), out.result},
                      {QStringLiteral("reply"), out.reply},
                      {QStringLiteral("refid"), out.refID}});
    }
    transaction.commit();
    log(QStringLiteral("write %1 from %2: %3 %4")
            .arg(reference, netuid)
            .arg(out.result)
            .arg(out.reply));
    // With a zero delay, documents booked by this write run right after the commit instead of
    // waiting for a timer.
    if (out.result == BankResult::Ok && m_config.executeDelayMs == 0)
        executePending(false);
    return out;
}

WriteOutcome Bank::handleMessage(const BankClient &client, const QString &sessionID,
                                 const QString &reference, const QString &text)
{
    const BankEnvelope envelope(text);
    // A text without an envelope is kept whole for staff as FILE-TXT.
    if (!envelope.found())
        return storeForStaff(client, QStringLiteral("FILE-TXT"), reference, text,
                             QStringLiteral("Файл принят"));
    // Subjects are matched in uppercase, so "msg" and "MSG" take the same route.
    const QString subject = envelope.subject().toUpper();
    const bool payment = isPaymentKind(subject);
    // Payments and stop orders first need the client's opened session; its error and reason go
    // back with refID 0.
    if (payment || subject == QStringLiteral("STOPPAYMENT")) {
        QString reason;
        const int session = checkSession(client, sessionID, reason);
        if (session != BankResult::Ok)
            return WriteOutcome{session, reason, 0};
        WriteOutcome out = payment ? acceptPayment(client, subject, reference, envelope, text)
                                   : stopPayment(client, envelope);
        // Setting state 4 on success uses the session up, so the next payment needs a new code. A
        // refused payment leaves the session open for a corrected retry.
        if (out.result == BankResult::Ok) {
            m_state.exec(QStringLiteral("UPDATE sessions SET state = 4 WHERE id = :id"),
                         {{QStringLiteral("id"), sessionID}});
        }
        return out;
    }
    // STMTREQ and SYNCREQ share the same checks and differ only in the report queued.
    if (subject == QStringLiteral("STMTREQ"))
        return statementRequest(client, envelope, false);
    if (subject == QStringLiteral("SYNCREQ"))
        return statementRequest(client, envelope, true);
    if (subject == QStringLiteral("VIRELINE.ORANGE"))
        return registerAccessKey(client, text);
    if (subject == QStringLiteral("MSG"))
        return storeForStaff(client, QStringLiteral("MSG"), reference, text,
                             QStringLiteral("Сообщение принято"));
    // V138 messages are stored for staff and also get an immediate re.xml reply in the client's
    // queue carrying today's date.
    if (subject.startsWith(QStringLiteral("V138"))) {
        WriteOutcome out =
            storeForStaff(client, subject, reference, text, QStringLiteral("Справка принята"));
        queueReply(client.netuid, QStringLiteral("re.xml"), reference,
                   QStringLiteral("Справка принята банком"),
                   {{QStringLiteral("receivedate"),
                     QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))}});
        return out;
    }
    // Anything else is a text for the bank's staff, as a text file is.
    return storeForStaff(client, QStringLiteral("FILE-TXT"), reference, text,
                         QStringLiteral("Сообщение принято"));
}

WriteOutcome Bank::storeForStaff(const BankClient &client, const QString &kind,
                                 const QString &reference, const QString &text,
                                 const QString &reply)
{
    const qint64 id =
        m_state.insert(QStringLiteral("INSERT INTO staff (netuid, kind, reference, text, received) "
                                      "VALUES (:netuid, :kind, :reference, :text, :received)"),
                       {{QStringLiteral("netuid"), client.netuid},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("reference"), reference},
                        {QStringLiteral("text"), text},
                        {QStringLiteral("received"), nowStamp()}});
    // The new staff row id becomes the refID returned to the client, narrowed to int.
    return WriteOutcome{BankResult::Ok, reply, int(id)};
}

void Bank::queueReply(const QString &netuid, const QString &subject, const QString &reference,
                      const QString &status, const QList<QPair<QString, QString>> &data)
{
    // Each pair becomes an escaped attribute of the data element; {icon, REFUSED} adds
    // icon="REFUSED". The reference fills uid, the status fills re, and BankEnvelope::compose
    // wraps the record under the given subject.
    QString attrs;
    for (const auto &pair : data)
        attrs += QStringLiteral(" %1=\"%2\"").arg(pair.first, xmlAttr(pair.second));
    const QString xml =
        QStringLiteral("<re><rec uid=\"%1\" re=\"%2\"><data%3/><server date=\"%4\"/></rec></re>")
            .arg(xmlAttr(reference), xmlAttr(status), attrs, nowStamp());
    queueMessage(netuid, subject,
                 BankEnvelope::compose(subject, QStringLiteral("ОТВЕТ БАНКА"), {xml}));
}

qint64 Bank::queueMessage(const QString &netuid, const QString &subject, const QString &text)
{
    // Returns the queue row id, which listForRead, read and confirmReading use as mid; confirmed
    // is left to the table's default.
    return m_state.insert(QStringLiteral("INSERT INTO queue (netuid, subject, text, created) "
                                         "VALUES (:netuid, :subject, :text, :created)"),
                          {{QStringLiteral("netuid"), netuid},
                           {QStringLiteral("subject"), subject},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("created"), nowStamp()}});
}

qint64 Bank::queueLetter(const QString &netuid, const QString &text)
{
    // The date is today as dd.MM.yyyy; readMail hands the letters out one per call.
    return m_state.insert(
        QStringLiteral("INSERT INTO letters (netuid, date, text) VALUES (:netuid, :date, :text)"),
        {{QStringLiteral("netuid"), netuid},
         {QStringLiteral("date"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
         {QStringLiteral("text"), text}});
}

WriteOutcome Bank::statementRequest(const BankClient &client, const BankEnvelope &envelope,
                                    bool sync)
{
    // The first of these labels present in the envelope names the account; the period's two dates
    // are found the same way.
    const QString account =
        envelope.firstValue({QStringLiteral("Originator:"), QStringLiteral("ACCOUNT:"),
                             QStringLiteral("Account:"), key("Счет:")});
    QDate from = parseBankDate(
        envelope.firstValue({QStringLiteral("Date1:"), QStringLiteral("FROM:"), key("С:")}));
    QDate to = parseBankDate(
        envelope.firstValue({QStringLiteral("Date2:"), QStringLiteral("TO:"), key("По:")}));
    // An unknown account and an account of another client get the same not-found reply.
    if (m_config.clientByAccount(account) != &client)
        return WriteOutcome{BankResult::Refused,
                            QStringLiteral("Счет ") + account + QStringLiteral(" не найден"), 0};
    // Both dates must parse, and from may equal to, giving a one-day period.
    if (!from.isValid() || !to.isValid() || from > to)
        return WriteOutcome{BankResult::Refused, QStringLiteral("Неверно указан период"), 0};
    // The report is built and queued now, so the reply only says the request was accepted; the
    // client collects the report through read.
    if (sync) {
        queueMessage(client.netuid, QStringLiteral("SYNC"),
                     BankReports(m_state, m_config).syncMessage(client, account, from, to));
        return WriteOutcome{BankResult::Ok, QStringLiteral("Запрос документов принят"), 0};
    }
    queueMessage(client.netuid, QStringLiteral("STATEMENT OF ACCOUNT"),
                 BankReports(m_state, m_config).statementMessage(account, from, to));
    return WriteOutcome{BankResult::Ok, QStringLiteral("Запрос выписки принят"), 0};
}

WriteOutcome Bank::registerAccessKey(const BankClient &client, const QString &text)
{
    // Only the text from the first "<orange" to the end of the first "</orange>" is parsed; 9 is
    // that closing tag's length.
    const qsizetype start = text.indexOf(QStringLiteral("<orange"));
    const qsizetype end = text.indexOf(QStringLiteral("</orange>"));
    if (start < 0 || end < start)
        return WriteOutcome{BankResult::Refused, QStringLiteral("Нет ключа доступа в сообщении"),
                            0};
    QXmlStreamReader xml(text.mid(start, end - start + 9));
    QString uid, net, cnum;
    bool hasPublicKey = false;
    // The last orange and pub start elements seen win; a pub with a positive len counts as a
    // public key.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("orange")) {
            uid = xml.attributes().value(QStringLiteral("uid")).toString();
            net = xml.attributes().value(QStringLiteral("net")).toString();
            cnum = xml.attributes().value(QStringLiteral("cnum")).toString();
        } else if (xml.name() == QStringLiteral("pub")) {
            hasPublicKey = xml.attributes().value(QStringLiteral("len")).toInt() > 0;
        }
    }
    // A parse error, a missing uid or net, or no key of positive length refuses the message.
    if (xml.hasError() || uid.isEmpty() || net.isEmpty() || !hasPublicKey)
        return WriteOutcome{BankResult::Refused, QStringLiteral("Ключ доступа не распознан"), 0};
    // cnum is optional; when present it has to match the client's number.
    if (!cnum.isEmpty() && !SameClientNumber(cnum, client.number))
        return WriteOutcome{BankResult::Refused, QStringLiteral("Ключ выдан другому клиенту"), 0};
    // INSERT OR REPLACE lets a key uid be registered again, moving it to this client and net
    // value. webBank later finds the client, and the net value it scrambles with, by this uid.
    m_state.exec(QStringLiteral("INSERT OR REPLACE INTO access_keys (uid, netuid, net, registered) "
                                "VALUES (:uid, :netuid, :net, :registered)"),
                 {{QStringLiteral("uid"), uid},
                  {QStringLiteral("netuid"), client.netuid},
                  {QStringLiteral("net"), net},
                  {QStringLiteral("registered"), nowStamp()}});
    log(QStringLiteral("access key %1 registered for %2").arg(uid, client.netuid));
    // The key uid becomes the staff row's reference.
    return storeForStaff(client, QStringLiteral("vireline.orange"), uid, text,
                         QStringLiteral("Ключ доступа зарегистрирован"));
}

int Bank::readCount(const QString &netuid, const QString &netcode)
{
    if (!authenticate(netuid, netcode))
        return BankResult::BadCredentials;
    // Returns the count of unconfirmed messages, or a negative BankResult code on bad credentials;
    // 0 is both an empty queue and Ok.
    return m_state
        .scalar(
            QStringLiteral("SELECT COUNT(*) FROM queue WHERE netuid = :netuid AND confirmed = 0"),
            {{QStringLiteral("netuid"), netuid}})
        .toInt();
}

DataOutcome Bank::listForRead(const QString &netuid, const QString &netcode)
{
    if (!authenticate(netuid, netcode))
        return DataOutcome{BankResult::BadCredentials, QString()};
    QStringList ids;
    const QList<QVariantMap> found = m_state.rows(
        QStringLiteral(
            "SELECT mid FROM queue WHERE netuid = :netuid AND confirmed = 0 ORDER BY mid"),
        {{QStringLiteral("netuid"), netuid}});
    for (const QVariantMap &row : found)
        ids.append(row.value(QStringLiteral("mid")).toString());
    // The result field carries the count, and data carries the mids in ascending order separated
    // by spaces, such as 2 and "7 9".
    return DataOutcome{int(ids.size()), ids.join(QLatin1Char(' '))};
}

DataOutcome Bank::read(const QString &netuid, const QString &netcode, int mid)
{
    if (!authenticate(netuid, netcode))
        return DataOutcome{BankResult::BadCredentials, QString()};
    const QVariant text = m_state.scalar(
        QStringLiteral(
            "SELECT text FROM queue WHERE mid = :mid AND netuid = :netuid AND confirmed = 0"),
        {{QStringLiteral("mid"), mid}, {QStringLiteral("netuid"), netuid}});
    // A confirmed message, or one from another client's queue, reads as unknown.
    if (text.isNull())
        return DataOutcome{BankResult::UnknownMessage, QString()};
    // The text goes out as Base64 of its windows-1251 bytes.
    return DataOutcome{BankResult::Ok, QString::fromLatin1(toCp1251(text.toString()).toBase64())};
}

int Bank::confirmReading(const QString &netuid, const QString &netcode, int mid)
{
    if (!authenticate(netuid, netcode))
        return BankResult::BadCredentials;
    const int changed =
        m_state.exec(QStringLiteral("UPDATE queue SET confirmed = 1 WHERE mid = :mid AND netuid = "
                                    ":netuid AND confirmed = 0"),
                     {{QStringLiteral("mid"), mid}, {QStringLiteral("netuid"), netuid}});
    // Only an unconfirmed message of this client changes, so a second confirmation of the same mid
    // answers UnknownMessage.
    return changed == 1 ? BankResult::Ok : BankResult::UnknownMessage;
}

DataOutcome Bank::readMail(const QString &netuid, const QString &netcode)
{
    const BankClient *client = authenticate(netuid, netcode);
    if (!client)
        return DataOutcome{BankResult::BadCredentials, QString()};
    // One letter per call, the oldest undelivered first; a result of 0 with empty data means none
    // is waiting.
    const QList<QVariantMap> found = m_state.rows(
        QStringLiteral(
            "SELECT * FROM letters WHERE netuid = :netuid AND delivered = 0 ORDER BY id LIMIT 1"),
        {{QStringLiteral("netuid"), netuid}});
    if (found.isEmpty())
        return DataOutcome{0, QString()};
    const QVariantMap &letter = found.first();
    // The letter is marked delivered before its answer is built, so it is handed out only once,
    // even if the client loses this answer.
    m_state.exec(QStringLiteral("UPDATE letters SET delivered = 1 WHERE id = :id"),
                 {{QStringLiteral("id"), letter.value(QStringLiteral("id"))}});
    // The date is escaped and the text goes as Base64 of windows-1251 bytes; the whole XML is then
    // scrambled with the client's netpass.
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><mails><mail id=\"%1\">"
                       "<date>%2</date><text>%3</text></mail></mails>")
            .arg(letter.value(QStringLiteral("id")).toString(),
                 letter.value(QStringLiteral("date")).toString().toHtmlEscaped(),
                 QString::fromLatin1(
                     toCp1251(letter.value(QStringLiteral("text")).toString()).toBase64()));
    return DataOutcome{1, ScrambleToBase64(xml, client->netpass)};
}

DataOutcome Bank::webBank(const QString &operation, const QString &uid, const QString &srequest)
{
    // The key uid alone identifies the caller. An unknown uid, or one whose netuid is no longer
    // configured, answers BadCredentials.
    const QList<QVariantMap> keys =
        m_state.rows(QStringLiteral("SELECT netuid, net FROM access_keys WHERE uid = :uid"),
                     {{QStringLiteral("uid"), uid}});
    const BankClient *client =
        keys.isEmpty()
            ? nullptr
            : m_config.clientByNetuid(keys.first().value(QStringLiteral("netuid")).toString());
    if (!client) {
        log(QStringLiteral("internet bank: unknown key %1").arg(uid));
        return DataOutcome{BankResult::BadCredentials, QString()};
    }
    const QString net = keys.first().value(QStringLiteral("net")).toString();
    BankReports reports(m_state, m_config);
    QString page;
    // webhelo needs no request. Every other operation unscrambles srequest with net, and the
    // request must name an account of this client.
    if (operation == QStringLiteral("webhelo")) {
        page = reports.accountsPage(*client);
    } else {
        const StatementRequest request = parseStatementRequest(UnscrambleFromBase64(srequest, net));
        if (!request.valid() || m_config.clientByAccount(request.account) != client)
            return DataOutcome{BankResult::Refused, QString()};
        if (operation == QStringLiteral("webstatement"))
            page = reports.statementPage(request);
        else if (operation == QStringLiteral("txtstatement"))
            page = reports.statementText(request);
        else if (operation == QStringLiteral("xmlstatement"))
            page = reports.statementSpreadsheet(request);
        else if (operation == QStringLiteral("1cstatement"))
            page = reports.statement1C(request);
        else
            return DataOutcome{BankResult::Refused, QString()};
    }
    // The page is scrambled with the same net value the request was read with.
    return DataOutcome{BankResult::Ok, ScrambleToBase64(page, net)};
}

double Bank::balance(const QString &account, const QDate &asOf)
{
    // An empty asOf is passed through unchanged to BankReports.
    return BankReports(m_state, m_config).balance(account, asOf);
}

QString Bank::refuseDocument(const QString &reference, const QString &reason)
{
    // If several outgoing payments share the reference, the newest one is taken.
    const QList<QVariantMap> found = m_state.rows(
        QStringLiteral("SELECT id, netuid, state FROM payments WHERE reference = :reference AND "
                       "incoming = 0 ORDER BY id DESC"),
        {{QStringLiteral("reference"), reference}});
    if (found.isEmpty())
        return QStringLiteral("no document with that reference");
    const QVariantMap &payment = found.first();
    // Only an accepted document can be refused; otherwise the answer names its current state, such
    // as "the document is refused".
    if (payment.value(QStringLiteral("state")).toString() != QStringLiteral("accepted"))
        return QStringLiteral("the document is ") + payment.value(QStringLiteral("state")).toString();
    // The state change and its re.doc reply are committed together; the empty return means the
    // refusal was made.
    DbTransaction transaction(m_state.database());
    m_state.exec(QStringLiteral("UPDATE payments SET state = 'refused' WHERE id = :id"),
                 {{QStringLiteral("id"), payment.value(QStringLiteral("id"))}});
    queueReply(payment.value(QStringLiteral("netuid")).toString(), QStringLiteral("re.doc"),
               reference, QStringLiteral("Отказано банком: ") + reason,
               {{QStringLiteral("icon"), QStringLiteral("REFUSED")},
                {QStringLiteral("color"), QStringLiteral("255")},
                {QStringLiteral("evdate"), nowStamp()}});
    transaction.commit();
    log(QStringLiteral("document %1 refused: %2").arg(reference, reason));
    return QString();
}

bool Bank::pushStatement(const QString &account, const QDate &from, const QDate &to)
{
    const BankClient *client = m_config.clientByAccount(account);
    // An unknown account, an invalid date or a reversed period returns false before anything is
    // queued.
    if (!client || !from.isValid() || !to.isValid() || from > to)
        return false;
    BankReports reports(m_state, m_config);
    // The statement and the SYNC message are queued in one transaction, the statement first.
    DbTransaction transaction(m_state.database());
    queueMessage(client->netuid, QStringLiteral("STATEMENT OF ACCOUNT"),
                 reports.statementMessage(account, from, to));
    queueMessage(client->netuid, QStringLiteral("SYNC"),
                 reports.syncMessage(*client, account, from, to));
    transaction.commit();
    return true;
}
