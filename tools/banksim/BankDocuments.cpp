// The bank's handling of documents: checks at acceptance, execution with
// the movements on the accounts, and withdrawal by a stop-payment request.
#include "Bank.h"

#include "BankEnvelope.h"

#include <QDateTime>

namespace {

// Builds a key from a UTF-8 literal and is used for the Russian caption alternatives.
QString key(const char *name)
{
    return QString::fromUtf8(name);
}

QString dmy(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The fields of a document message. Keys are the document's column names
// followed by ":", with the Russian captions of the printed order as
// alternatives. Names, bank names and the purpose may span several lines.
PaymentData readPayment(const QString &kind, const BankEnvelope &e)
{
    PaymentData p;
    p.kind = kind;
    // firstValue tries the column-style key first and falls back to the caption; a key that is
    // present but empty counts as absent.
    p.docNumber = e.firstValue({QStringLiteral("DocNumber:"), key("Номер:")});
    p.docDate = parseBankDate(e.firstValue({QStringLiteral("TheDate:"), key("Дата документа:")}));
    p.amount = parseAmount(e.firstValue({QStringLiteral("Amount:"), key("Сумма:")}));
    p.priority = e.firstValue({QStringLiteral("Queue:"), key("Очередность:")});
    // The caption is used only when Details yields nothing.
    p.details = e.multiLineValue(QStringLiteral("Details:"));
    if (p.details.isEmpty())
        p.details = e.multiLineValue(key("Назначение платежа:"));
    // No payer BIC, bank or correspondent account is read here; acceptPayment fills them in from
    // the bank's own configuration.
    p.payerAccount = e.firstValue({QStringLiteral("OriginatorAccount:"), key("Счет плательщика:")});
    p.payerName = e.multiLineValue(QStringLiteral("Originator:"));
    p.payerInn = e.keyValue(QStringLiteral("OriginatorINN:"));
    p.payerKpp = e.keyValue(QStringLiteral("OriginatorKPP:"));
    p.benAccount = e.firstValue({QStringLiteral("BeneficiaryAccount:"), key("Счет получателя:")});
    p.benName = e.multiLineValue(QStringLiteral("Beneficiary:"));
    p.benInn = e.keyValue(QStringLiteral("BeneficiaryINN:"));
    p.benKpp = e.keyValue(QStringLiteral("BeneficiaryKPP:"));
    p.benBic = e.firstValue({QStringLiteral("BeneficiaryBankBIC:"), key("БИК банка получателя:")});
    p.benBank = e.multiLineValue(QStringLiteral("BeneficiaryBank:"));
    p.benCa = e.keyValue(QStringLiteral("BeneficiaryBankCA:"));
    p.stp = e.keyValue(QStringLiteral("Stp:"));
    p.f104 = e.keyValue(QStringLiteral("F104:"));
    p.f105 = e.keyValue(QStringLiteral("F105:"));
    p.f106 = e.keyValue(QStringLiteral("F106:"));
    p.f107 = e.keyValue(QStringLiteral("F107:"));
    p.f108 = e.keyValue(QStringLiteral("F108:"));
    p.f109 = e.keyValue(QStringLiteral("F109:"));
    p.f110 = e.keyValue(QStringLiteral("F110:"));
    p.uin = e.keyValue(QStringLiteral("UIN:"));
    return p;
}

// Maps the document fields to the named placeholders of kInsertPayment and stores docdate as
// yyyy-MM-dd. netuid, reference, state, incoming, accepted, due and message are not included, and
// each caller adds them itself.
QVariantMap paymentBinds(const PaymentData &p)
{
    return {{QStringLiteral("kind"), p.kind},
            {QStringLiteral("docnumber"), p.docNumber},
            {QStringLiteral("docdate"), p.docDate.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("amount"), p.amount},
            {QStringLiteral("priority"), p.priority},
            {QStringLiteral("details"), p.details},
            {QStringLiteral("payer_account"), p.payerAccount},
            {QStringLiteral("payer_name"), p.payerName},
            {QStringLiteral("payer_inn"), p.payerInn},
            {QStringLiteral("payer_kpp"), p.payerKpp},
            {QStringLiteral("payer_bic"), p.payerBic},
            {QStringLiteral("payer_bank"), p.payerBank},
            {QStringLiteral("payer_ca"), p.payerCa},
            {QStringLiteral("ben_account"), p.benAccount},
            {QStringLiteral("ben_name"), p.benName},
            {QStringLiteral("ben_inn"), p.benInn},
            {QStringLiteral("ben_kpp"), p.benKpp},
            {QStringLiteral("ben_bic"), p.benBic},
            {QStringLiteral("ben_bank"), p.benBank},
            {QStringLiteral("ben_ca"), p.benCa},
            {QStringLiteral("stp"), p.stp},
            {QStringLiteral("f104"), p.f104},
            {QStringLiteral("f105"), p.f105},
            {QStringLiteral("f106"), p.f106},
            {QStringLiteral("f107"), p.f107},
            {QStringLiteral("f108"), p.f108},
            {QStringLiteral("f109"), p.f109},
            {QStringLiteral("f110"), p.f110},
            {QStringLiteral("uin"), p.uin}};
}

// Columns and placeholders follow the same order. A new field needs a column, a placeholder and an
// entry in paymentBinds or in the caller's extra binds.
const QString kInsertPayment = QStringLiteral(
    "INSERT INTO payments (netuid, reference, kind, state, incoming, docnumber, docdate, amount, "
    "priority, details, payer_account, payer_name, payer_inn, payer_kpp, payer_bic, payer_bank, "
    "payer_ca, ben_account, ben_name, ben_inn, ben_kpp, ben_bic, ben_bank, ben_ca, stp, f104, "
    "f105, "
    "f106, f107, f108, f109, f110, uin, accepted, due, message) VALUES (:netuid, :reference, "
    ":kind, "
    ":state, :incoming, :docnumber, :docdate, :amount, :priority, :details, :payer_account, "
    ":payer_name, :payer_inn, :payer_kpp, :payer_bic, :payer_bank, :payer_ca, :ben_account, "
    ":ben_name, :ben_inn, :ben_kpp, :ben_bic, :ben_bank, :ben_ca, :stp, :f104, :f105, :f106, "
    ":f107, "
    ":f108, :f109, :f110, :uin, :accepted, :due, :message)");

// Reads the value of one key as an amount through parseAmount.
double amountOf(const BankEnvelope &e, const QString &key)
{
    return parseAmount(e.keyValue(key));
}

} // namespace

// The movements of a currency order as the bank books them, at the bank's
// rate: a purchase debits the rouble account (OriginatorAccount) by the
// rouble amount and credits the currency account (BeneficiaryAccount); a
// sale the reverse; a debit of the transit account (OriginatorAccount) moves
// amountsell to the rouble account accountRub (sold at the rate) and
// amountmove to the currency account accountVal. Other kinds: no legs here.
bool Bank::currencyLegs(const BankClient &client, const QString &kind, const BankEnvelope &e,
                        PaymentData &p, QList<QPair<QString, double>> &legs, QString &error) const
{
    // One rate, in roubles per unit, applies to every currency.
    const double rate = m_config.currencyRate;
    // Ownership is tested by address, so the pointer from clientByAccount must be the very client
    // passed in. Callers therefore have to pass an element of m_config.clients, not a copy.
    const auto own = [&client, this](const QString &account) {
        return m_config.clientByAccount(account) == &client;
    };
    if (kind == QStringLiteral("V/BUY") || kind == QStringLiteral("V/SELL")) {
        const QString currencyAccount = p.benAccount;
        const QString roubleAccount = p.payerAccount;
        // Characters 6 to 8 of the account give its currency code. An account marked "810" is a
        // rouble account and cannot be the currency side.
        if (!own(currencyAccount) || currencyAccount.mid(5, 3) == QStringLiteral("810")) {
            error = QStringLiteral("Отказ: валютный счет ") + currencyAccount +
                    QStringLiteral(" не найден");
            return false;
        }
        double currency = p.amount;
        double roubles = amountOf(e, QStringLiteral("AmountRub:"));
        // When a currency amount is given it wins, and AmountRub is recomputed from it; otherwise
        // the rouble amount sets the currency amount. At rate 90, 1000 units give 90000.00
        // roubles, and 10000 roubles give 111.11 units, both rounded to two places.
        if (currency > 0)
            roubles = qRound64(currency * rate * 100) / 100.0;
        else if (roubles > 0)
            currency = qRound64(roubles / rate * 100) / 100.0;
        if (!(currency > 0) || !(roubles > 0)) {
            error = QStringLiteral("Отказ: не указана сумма");
            return false;
        }
        // The document amount becomes the currency amount, and acceptPayment then checks that it
        // is positive.
        p.amount = currency;
        // Each leg pairs an account with a signed amount: a negative amount is a debit and a
        // positive one a credit.
        if (kind == QStringLiteral("V/BUY"))
            legs = {{roubleAccount, -roubles}, {currencyAccount, currency}};
        else
            legs = {{currencyAccount, -currency}, {roubleAccount, roubles}};
        return true;
    }
    if (kind == QStringLiteral("V/MOVE")) {
        // The transit account is the payer account, whose ownership acceptPayment checks before
        // calling here.
        const QString transit = p.payerAccount;
        const double sell = amountOf(e, QStringLiteral("amountsell:"));
        const double move = amountOf(e, QStringLiteral("amountmove:"));
        const QString roubleAccount = e.keyValue(QStringLiteral("accountRub:"));
        const QString currencyAccount = e.keyValue(QStringLiteral("accountVal:"));
        // Neither part may be negative and together they must be positive, so one of them may be
        // zero.
        if (sell < 0 || move < 0 || !(sell + move > 0)) {
            error = QStringLiteral("Отказ: не указаны суммы продажи и перевода");
            return false;
        }
        // A target account is checked only when its part is non-zero, so an unused accountRub or
        // accountVal may be blank.
        if ((sell > 0 && !own(roubleAccount)) || (move > 0 && !own(currencyAccount))) {
            error = QStringLiteral("Отказ: счет зачисления не найден");
            return false;
        }
        p.amount = sell + move;
        // With sell 500, move 200 and rate 90, the legs are transit -700, accountRub +45000.00 and
        // accountVal +200, and the document amount becomes 700.
        legs = {{transit, -(sell + move)}};
        if (sell > 0)
            legs.append({roubleAccount, qRound64(sell * rate * 100) / 100.0});
        if (move > 0)
            legs.append({currencyAccount, move});
        return true;
    }
    // Any other kind leaves legs empty, and acceptPayment then debits the payer by the document
    // amount.
    return true;
}

// Checks a client's document and stores it as accepted together with its legs, or returns Refused
// with a reason; executePending executes the stored row later. The checks run in this order:
// reference, payer account, currency legs, amount, beneficiary details, then funds.
WriteOutcome Bank::acceptPayment(const BankClient &client, const QString &kind,
                                 const QString &reference, const BankEnvelope &envelope,
                                 const QString &text)
{
    PaymentData p = readPayment(kind, envelope);
    auto refuse = [](const QString &reason) {
        return WriteOutcome{BankResult::Refused, reason, 0};
    };
    // Every refusal happens before anything is written, so a refused document leaves no row.
    if (reference.isEmpty())
        return refuse(QStringLiteral("Отказ: документ без ссылки"));
    // The payer account must be held by this very client, compared by address, which also refuses
    // accounts unknown to the bank.
    if (m_config.clientByAccount(p.payerAccount) != &client)
        return refuse(QStringLiteral("Отказ: счет плательщика ") + p.payerAccount +
                      QStringLiteral(" не найден"));
    // The movements the document asks for, booked when it is executed.
    QList<QPair<QString, double>> legs;
    QString legError;
    // currencyLegs runs before the amount check because it may set p.amount from AmountRub, or
    // from amountsell and amountmove.
    if (!currencyLegs(client, kind, envelope, p, legs, legError))
        return refuse(legError);
    if (!(p.amount > 0))
        return refuse(QStringLiteral("Отказ: сумма документа должна быть больше нуля"));
    if (kind == QStringLiteral("PAYMENT.RUR")) {
        if (p.benBic.isEmpty() || p.benAccount.isEmpty())
            return refuse(QStringLiteral("Отказ: не указаны счет или БИК получателя"));
        if (!accountKeyValid(p.benAccount, p.benBic))
            return refuse(QStringLiteral("Отказ: ошибка ключевания счета получателя ") +
                          p.benAccount);
    }
    if (legs.isEmpty())
        legs.append({p.payerAccount, -p.amount});
    // Only debit legs are checked against available funds.
    for (const auto &[account, amount] : std::as_const(legs)) {
        if (amount >= 0)
            continue;
        // The reserved sum is the debits of documents still in the accepted state, so withdrawn
        // and executed documents drop out of it.
        const double reserved =
            m_state
                .scalar(QStringLiteral("SELECT COALESCE(SUM(-l.amount), 0) FROM legs l JOIN payments "
                                       "p ON p.id = l.payment WHERE l.account = :account AND "
                                       "l.amount < 0 AND p.state = 'accepted'"),
                        {{QStringLiteral("account"), account}})
                .toDouble();
        // The 0.004 margin absorbs floating-point error in two-place sums: with 100.00 available,
        // a debit of 100.00 passes and a debit of 100.01 is refused.
        if (-amount > balance(account) - reserved + 0.004)
            return refuse(QStringLiteral("Отказ: недостаточно средств на счете ") + account);
    }

    // The payer bank details are always the bank's own, whatever the message said.
    p.payerBic = m_config.bic;
    p.payerBank = m_config.bankName;
    p.payerCa = m_config.correspondentAccount;
    // Payer name and INN fall back to the client's own when the message leaves them empty.
    if (p.payerName.isEmpty())
        p.payerName = client.name;
    if (p.payerInn.isEmpty())
        p.payerInn = client.inn;
    QVariantMap binds = paymentBinds(p);
    binds.insert(QStringLiteral("netuid"), client.netuid);
    binds.insert(QStringLiteral("reference"), reference);
    binds.insert(QStringLiteral("state"), QStringLiteral("accepted"));
    binds.insert(QStringLiteral("incoming"), 0);
    binds.insert(QStringLiteral("accepted"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // due is in milliseconds since the epoch. A negative delay is clamped to 0 here, which makes
    // the row due at once, and executePending holds it back instead.
    binds.insert(QStringLiteral("due"),
                 QDateTime::currentMSecsSinceEpoch() + qMax(0, m_config.executeDelayMs));
    binds.insert(QStringLiteral("message"), text);
    // The new row id links the legs to the payment and is also returned to the caller.
    const qint64 id = m_state.insert(kInsertPayment, binds);
    for (const auto &[account, amount] : std::as_const(legs)) {
        m_state.exec(
            QStringLiteral("INSERT INTO legs (payment, account, amount) VALUES (:p, :a, :m)"),
            {{QStringLiteral("p"), id}, {QStringLiteral("a"), account}, {QStringLiteral("m"), amount}});
    }

    const QString status = QStringLiteral("Принят банком");
    // The acceptance reply is queued under the reference the client gave.
    queueReply(client.netuid, QStringLiteral("re.doc"), reference, status,
               {{QStringLiteral("receivedate"), dmy(QDate::currentDate())},
                {QStringLiteral("icon"), QStringLiteral("INPROGRESS")},
                {QStringLiteral("color"), QStringLiteral("16744576")}});
    log(QStringLiteral("document %1 (%2, %3) accepted as %4")
            .arg(reference, kind)
            .arg(p.amount, 0, 'f', 2)
            .arg(id));
    return WriteOutcome{BankResult::Ok, status, int(id)};
}

// Withdraws an outgoing document that is still accepted. It looks among the client's own outgoing
// rows, by reference or, without one, by document number, payer account and amount; the newest
// match decides.
WriteOutcome Bank::stopPayment(const BankClient &client, const BankEnvelope &envelope)
{
    QList<QVariantMap> found;
    const QString reference =
        envelope.firstValue({QStringLiteral("ReferenceID:"), QStringLiteral("Reference:")});
    if (!reference.isEmpty()) {
        found = m_state.rows(
            QStringLiteral(
                "SELECT * FROM payments WHERE netuid = :netuid AND reference = :reference "
                "AND incoming = 0 ORDER BY id DESC"),
            {{QStringLiteral("netuid"), client.netuid}, {QStringLiteral("reference"), reference}});
    } else {
        // Without a reference, the message is read as a payment only to obtain its number, payer
        // account and amount.
        const PaymentData p = readPayment(QString(), envelope);
        // Amounts match within 0.005, so a stored 100.00 is found by 100.004.
        found = m_state.rows(
            QStringLiteral(
                "SELECT * FROM payments WHERE netuid = :netuid AND incoming = 0 AND docnumber = "
                ":number "
                "AND payer_account = :account AND abs(amount - :amount) < 0.005 ORDER BY id DESC"),
            {{QStringLiteral("netuid"), client.netuid},
             {QStringLiteral("number"), p.docNumber},
             {QStringLiteral("account"), p.payerAccount},
             {QStringLiteral("amount"), p.amount}});
    }
    if (found.isEmpty())
        return WriteOutcome{BankResult::Refused,
                            QStringLiteral("Отказ: отзываемый документ не найден"), 0};
    const QVariantMap &payment = found.first();
    const QString state = payment.value(QStringLiteral("state")).toString();
    // Any state other than accepted is refused, and any state other than executed is reported as
    // already withdrawn.
    if (state != QStringLiteral("accepted")) {
        return WriteOutcome{BankResult::Refused,
                            state == QStringLiteral("executed")
                                ? QStringLiteral("Отказ: документ уже исполнен, отзыв невозможен")
                                : QStringLiteral("Отказ: документ уже отозван"),
                            0};
    }
    // Only the state changes and the legs stay. The reserved-funds sum and executePending both
    // look only at accepted rows, so a withdrawn document reserves nothing and is never executed.
    m_state.exec(QStringLiteral("UPDATE payments SET state = 'withdrawn' WHERE id = :id"),
                 {{QStringLiteral("id"), payment.value(QStringLiteral("id"))}});
    queueReply(client.netuid, QStringLiteral("re.doc"),
               payment.value(QStringLiteral("reference")).toString(),
               QStringLiteral("Отозван клиентом"),
               {{QStringLiteral("color"), QStringLiteral("255")}});
    log(QStringLiteral("document %1 withdrawn")
            .arg(payment.value(QStringLiteral("id")).toString()));
    return WriteOutcome{BankResult::Ok, QStringLiteral("Отзыв исполнен"),
                        payment.value(QStringLiteral("id")).toInt()};
}

// Executes, in id order, the accepted documents whose due time has passed. With force it executes
// every accepted document, whatever its due time or the delay setting.
int Bank::executePending(bool force)
{
    const QList<QVariantMap> due =
        force ? m_state.rows(
                    QStringLiteral("SELECT * FROM payments WHERE state = 'accepted' ORDER BY id"))
              : m_state.rows(QStringLiteral("SELECT * FROM payments WHERE state = 'accepted' AND "
                                            "due <= :now ORDER BY id"),
                             {{QStringLiteral("now"), QDateTime::currentMSecsSinceEpoch()}});
    // A negative delay means documents wait for a forced run; the rows are read first, but none is
    // executed and 0 is returned.
    if (!force && m_config.executeDelayMs < 0)
        return 0;
    for (const QVariantMap &row : due) {
        // Each document runs in its own transaction, so its movements and its state change are
        // committed together.
        DbTransaction transaction(m_state.database());
        executePayment(row);
        transaction.commit();
    }
    return int(due.size());
}

// Books the movements of one payment row and marks the row executed; executePending calls it
// inside a per-row transaction.
void Bank::executePayment(const QVariantMap &row)
{
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    const QString payer = row.value(QStringLiteral("payer_account")).toString();
    const QString beneficiary = row.value(QStringLiteral("ben_account")).toString();
    const double amount = row.value(QStringLiteral("amount")).toDouble();
    // booked and executed both carry today's date as yyyy-MM-dd.
    const QString booked = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString insertMovement =
        QStringLiteral("INSERT INTO movements (account, payment, amount, booked) VALUES (:account, "
                       ":payment, :amount, :booked)");
    const QList<QVariantMap> legs =
        m_state.rows(QStringLiteral("SELECT account, amount FROM legs WHERE payment = :id"),
                     {{QStringLiteral("id"), id}});
    // Each stored leg becomes one movement with the same signed amount.
    for (const QVariantMap &leg : legs) {
        m_state.exec(insertMovement, {{QStringLiteral("account"), leg.value(QStringLiteral("account"))},
                                      {QStringLiteral("payment"), id},
                                      {QStringLiteral("amount"), leg.value(QStringLiteral("amount"))},
                                      {QStringLiteral("booked"), booked}});
    }
    // A document accepted before the bank kept legs debits its payer.
    if (legs.isEmpty()) {
        m_state.exec(insertMovement, {{QStringLiteral("account"), payer},
                                      {QStringLiteral("payment"), id},
                                      {QStringLiteral("amount"), -amount},
                                      {QStringLiteral("booked"), booked}});
    }
    // A payment to an account of this bank is credited there at once.
    const QString kind = row.value(QStringLiteral("kind")).toString();
    // A credit is booked only for rouble or MT100 payments that name this bank's BIC and an
    // account held by a configured client other than the payer's own account. Currency orders
    // already credit through their legs.
    if ((kind == QStringLiteral("PAYMENT.RUR") || kind == QStringLiteral("PAYMENT.MT100")) &&
        row.value(QStringLiteral("ben_bic")).toString() == m_config.bic &&
        m_config.clientByAccount(beneficiary) && beneficiary != payer) {
        m_state.exec(insertMovement, {{QStringLiteral("account"), beneficiary},
                                      {QStringLiteral("payment"), id},
                                      {QStringLiteral("amount"), amount},
                                      {QStringLiteral("booked"), booked}});
    }
    // tlserverid is 700000 plus the row id, so row 12 gets 700012.
    m_state.exec(QStringLiteral("UPDATE payments SET state = 'executed', executed = :executed, "
                                "tlserverid = :tl WHERE id = :id"),
                 {{QStringLiteral("id"), id},
                  {QStringLiteral("executed"), booked},
                  {QStringLiteral("tl"), 700000 + id}});
    const QString day = dmy(QDate::currentDate());
    // The client is told of the execution under the reference it gave.
    queueReply(
        row.value(QStringLiteral("netuid")).toString(), QStringLiteral("re.doc"),
        row.value(QStringLiteral("reference")).toString(), QStringLiteral("Проведен ") + day,
        {{QStringLiteral("complydate"), day},
         {QStringLiteral("evdate"),
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"))},
         {QStringLiteral("icon"), QStringLiteral("OK")},
         {QStringLiteral("color"), QStringLiteral("3487029")}});
    log(QStringLiteral("document %1 executed: %2 %3").arg(id).arg(payer).arg(amount, 0, 'f', 2));
}

// Records a credit arriving from outside as a payment already executed, with incoming set to 1,
// and books it to the beneficiary account. Returns the new row id, or 0 when no configured client
// holds the account or the amount is not positive.
qint64 Bank::addIncomingCredit(const PaymentData &payment)
{
    const BankClient *client = m_config.clientByAccount(payment.benAccount);
    if (!client || !(payment.amount > 0))
        return 0;
    PaymentData p = payment;
    p.kind = QStringLiteral("CREDIT");
    // The beneficiary bank details are always this bank's own.
    p.benBic = m_config.bic;
    p.benBank = m_config.bankName;
    p.benCa = m_config.correspondentAccount;
    if (p.benName.isEmpty())
        p.benName = client->name;
    if (p.benInn.isEmpty())
        p.benInn = client->inn;
    // A missing or invalid document date becomes today.
    if (!p.docDate.isValid())
        p.docDate = QDate::currentDate();
    // The row, its executed date and its movement are written in one transaction.
    DbTransaction transaction(m_state.database());
    QVariantMap binds = paymentBinds(p);
    binds.insert(QStringLiteral("netuid"), client->netuid);
    // Incoming credits have no reference, and stopPayment's queries exclude incoming rows in any
    // case.
    binds.insert(QStringLiteral("reference"), QString());
    binds.insert(QStringLiteral("state"), QStringLiteral("executed"));
    binds.insert(QStringLiteral("incoming"), 1);
    binds.insert(QStringLiteral("accepted"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    binds.insert(QStringLiteral("due"), 0);
    binds.insert(QStringLiteral("message"), QString());
    const qint64 id = m_state.insert(kInsertPayment, binds);
    const QString booked = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    m_state.exec(
        QStringLiteral("UPDATE payments SET executed = :booked, tlserverid = :tl WHERE id = :id"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("booked"), booked},
         {QStringLiteral("tl"), 700000 + id}});
    m_state.exec(QStringLiteral("INSERT INTO movements (account, payment, amount, booked) "
                                "VALUES (:account, :payment, :amount, :booked)"),
                 {{QStringLiteral("account"), p.benAccount},
                  {QStringLiteral("payment"), id},
                  {QStringLiteral("amount"), p.amount},
                  {QStringLiteral("booked"), booked}});
    transaction.commit();
    log(QStringLiteral("incoming credit %1 to %2: %3")
            .arg(id)
            .arg(p.benAccount)
            .arg(p.amount, 0, 'f', 2));
    return id;
}
