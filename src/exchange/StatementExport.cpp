/*
 * Builds a 1C client-bank statement file for one account and period from the database: stored bank
 * statements supply the opening and closing balances, executed documents supply the movements, and
 * the export refuses when the two do not agree. CollectStatementPeriod gathers and checks the
 * figures, BuildStatementOneC turns them into "Key=Value" text through the Lines buffer, and the
 * exchange writers encode and store it. AutoExportStatements runs the same path for each statement
 * stored after a given ID into the folder set under "1C.STATEMENTEXPORTDIR", collecting one error
 * per failed statement instead of stopping. StoredStatementDays and StoredStatementFigures read
 * the balance and turnover lines of stored statements.
 */
#include "exchange/StatementExport.h"

#include "data/ProgramConfig.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Prefixes of the balance lines in a stored statement text; readBalanceLine matches a line that
// starts with one of them after trimming.
const QString kOpeningKey = QStringLiteral("Входящий остаток на");
const QString kClosingKey = QStringLiteral("Исходящий остаток на");

QString dmy(const QDate &date)
{
    // An invalid date gives an empty value, so an unset date is written as "Key=" and not as a
    // malformed date.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Formats cents as whole units, a dot and two cent digits: -12345 becomes "-123.45" and 5 becomes
// "0.05".
QString money(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    // The sign is taken off first because / and % on a negative value would put a minus on both
    // parts.
    cents = qAbs(cents);
    return sign + QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// A balance line of a stored statement: "<key> dd.mm.yyyy: 1234.56".
struct BalanceLine
{
    QDate date;
    qint64 cents = 0;
    // True only when both the date and the amount parsed; otherwise date and cents may hold
    // partial results.
    bool found = false;
};

// Only the first line that starts with key counts: if it has no colon, or its date or amount does
// not parse, found stays false even when a later line would have matched. Example: "Исходящий
// остаток на dd.mm.yyyy: 1 234,56" gives that date and the amount 1234.56 converted by ToCents,
// after spaces (no-break ones too) are dropped and the comma becomes a dot.
BalanceLine readBalanceLine(const QStringList &lines, const QString &key)
{
    BalanceLine out;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(key))
            continue;
        const QString rest = line.mid(key.size()).trimmed();
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return out;
        // Only the first ten characters before the colon are read as dd.MM.yyyy, so anything after
        // the date in that part is ignored.
        out.date = QDate::fromString(rest.left(colon).trimmed().left(10),
                                     QStringLiteral("dd.MM.yyyy"));
        QString amount = rest.mid(colon + 1);
        amount.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}]")));
        amount.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = amount.toDouble(&ok);
        out.found = out.date.isValid() && ok;
        out.cents = ToCents(value);
        return out;
    }
    return out;
}

// "Обороты: дебет 190.25, кредит 77.50": the turnovers a statement states.
bool readTurnovers(const QStringList &lines, qint64 &debit, qint64 &credit)
{
    // Built once per process. The numbers are matched lazily, so ", кредит" ends the debit part
    // even when the debit uses a comma as decimal separator, as in "дебет 190,25, кредит 77,50".
    static const QRegularExpression pattern(QStringLiteral(
        "^Обороты:\\s*дебет\\s*([-0-9.,\\s]+?)\\s*,\\s*кредит\\s*([-0-9.,\\s]+?)\\s*$"));
    for (const QString &raw : lines) {
        const QRegularExpressionMatch match = pattern.match(raw.trimmed());
        if (!match.hasMatch())
            continue;
        const auto cents = [](QString text, qint64 &out) {
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            out = ToCents(text.toDouble(&ok));
            return ok;
        };
        // Only the first matching line is read, and both numbers must parse for a true result.
        return cents(match.captured(1), debit) && cents(match.captured(2), credit);
    }
    return false;
}

QStringList statementLines(const QString &text)
{
    // Accepts CRLF, LF or CR endings; empty lines stay in the list.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    return text.split(lineEnd);
}

// What a stored statement says of its period.
struct StoredStatement
{
    qint64 id = 0;
    BalanceLine opening, closing;
};

// Every statement of the account in ID order, including those without balance lines (their found
// flags are false); balanceAt relies on this order to look at the newest first.
QList<StoredStatement> storedStatements(qint64 accountId)
{
    QList<StoredStatement> list;
    Query rows(QStringLiteral("SELECT [ID], [Statement] FROM [Statements] WHERE [AccountID]=:a "
                              "ORDER BY [ID]"));
    rows.bind(QStringLiteral("a"), accountId);
    rows.open();
    for (; !rows.eof(); rows.next()) {
        const QStringList lines = statementLines(rows.field(1).asString());
        StoredStatement s;
        s.id = rows.field(0).asInteger();
        s.opening = readBalanceLine(lines, kOpeningKey);
        s.closing = readBalanceLine(lines, kClosingKey);
        list.append(s);
    }
    return list;
}

// The balance at the start of `day` (the opening of a statement beginning
// that day, else the closing of one ending the day before) or at its end (the
// closing of a statement ending that day, else the opening of one beginning
// the day after). The newest statement wins: a statement asked for again is
// the bank's latest word.
enum class DayEdge { Start, End };

// Walks the statements from the highest ID down and takes the first one that matches either way;
// within one statement the same-day line is tried before the neighbouring day's. Example for the
// end of day D: if statement 7 closes on D and statement 9 opens on D+1, statement 9's opening is
// used. Returns false and leaves cents unchanged when nothing matches.
bool balanceAt(const QList<StoredStatement> &statements, const QDate &day, DayEdge edge,
               qint64 &cents)
{
    const bool start = edge == DayEdge::Start;
    const QDate neighbour = day.addDays(start ? -1 : 1);
    for (auto s = statements.crbegin(); s != statements.crend(); ++s) {
        const BalanceLine &sameDay = start ? s->opening : s->closing;
        const BalanceLine &otherDay = start ? s->closing : s->opening;
        if (sameDay.found && sameDay.date == day) {
            cents = sameDay.cents;
            return true;
        }
        if (otherDay.found && otherDay.date == neighbour) {
            cents = otherDay.cents;
            return true;
        }
    }
    return false;
}

// The kind of a document as the accounting program names its sections: by
// the kind of operation the bank reported, a typed order by its own kind.
QString sectionKind(int docClass, const QString &operType, const QString &caption)
{
    // Known two-digit operation types map straight to a section name; twoDigits pads the stored
    // value, so 1 is looked up as "01".
    static const QHash<QString, QString> byOperType{
        {QStringLiteral("01"), QStringLiteral("Платежное поручение")},
        {QStringLiteral("02"), QStringLiteral("Платежное требование")},
        {QStringLiteral("06"), QStringLiteral("Инкассовое поручение")},
        {QStringLiteral("16"), QStringLiteral("Платежный ордер")},
        {QStringLiteral("17"), QStringLiteral("Банковский ордер")},
        {QStringLiteral("09"), QStringLiteral("Мемориальный ордер")},
    };
    const auto kind = byOperType.constFind(operType);
    if (kind != byOperType.cend())
        return *kind;
    // Document class 101, or no operation type at all, is written as a payment order without
    // looking at the caption.
    if (docClass == 101 || operType.isEmpty())
        return QStringLiteral("Платежное поручение");
    const QString own = caption.simplified();
    if (own.isEmpty() || own == QStringLiteral("ПЛАТЕЖНЫЙ ДОКУМЕНТ"))
        return QStringLiteral("Платежное поручение");
    // Any other caption is put in sentence case: "ПЛАТЕЖНОЕ   ТРЕБОВАНИЕ" becomes "Платежное
    // требование" after simplified() collapses the spaces.
    return own.left(1).toUpper() + own.mid(1).toLower();
}

// A text of several lines as one value of the file.
QString oneLine(const QString &text)
{
    // simplified() turns line breaks and runs of spaces into single spaces, since each value must
    // fit on its own "Key=Value" line.
    return text.simplified();
}

QString bankLine(const QString &bank, int line)
{
    const QStringList lines =
        bank.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")), Qt::SkipEmptyParts);
    if (line == 0)
        return lines.isEmpty() ? QString() : lines.first().simplified();
    return lines.size() > 1 ? QStringList(lines.mid(1)).join(QLatin1Char(' ')).simplified()
                            : QString();
}

// Reads a counterparty from the columns named prefix plus suffix, with the name in the bare prefix
// column; only the name is flattened to one line, the other values are just trimmed.
StatementParty party(const Query &row, const QString &prefix)
{
    const auto text = [&row, &prefix](const char *column) {
        return row.field(prefix + QString::fromLatin1(column)).asString().trimmed();
    };
    StatementParty p;
    p.name = oneLine(text(""));
    p.inn = text("INN");
    p.kpp = text("KPP");
    p.account = text("Account");
    p.bank = text("Bank");
    p.bic = text("BankBIC");
    p.correspondentAccount = text("BankCA");
    return p;
}

// Empty for null or blank; otherwise the integer padded to two digits, so 1 becomes "01" and 16
// stays "16".
QString twoDigits(const Field &field)
{
    if (field.isNull() || field.asString().trimmed().isEmpty())
        return {};
    return QStringLiteral("%1").arg(field.asInteger(), 2, 10, QLatin1Char('0'));
}

// Null gives an empty value; any other value is written as the integer asInteger returns.
QString plainNumber(const Field &field)
{
    return field.isNull() ? QString() : QString::number(field.asInteger());
}

// Acts only when the side's BIC is empty; then the BIC is always taken from bank, while a bank
// name or correspondent account already present is kept.
void completeOwnBank(StatementParty &side, const StatementParty &bank)
{
    if (!side.bic.isEmpty())
        return;
    side.bic = bank.bic;
    if (side.bank.isEmpty())
        side.bank = bank.bank;
    if (side.correspondentAccount.isEmpty())
        side.correspondentAccount = bank.correspondentAccount;
}

// The documents of the account the bank executed within the period.
QList<StatementMovement> movementsOf(qint64 accountId, const QDate &from, const QDate &to)
{
    // Reads the rows with a non-empty ComplyDate in ID order; the period is checked in code
    // because ComplyDate is dd.mm.yyyy text, which does not sort by date in SQL.
    QList<StatementMovement> list;
    Query rows(QStringLiteral(
        "SELECT [ID], [DocClass], [Caption], [Sign], [Amount], [ComplyDate], [DocNumber], "
        "[TheDate], [OperType], [Queue], [Uin], [PaySrok], [Details], [Stp], [F104], [F105], "
        "[F106], [F107], [F108], [F109], [F110], [Originator], [OriginatorINN], "
        "[OriginatorKPP], [OriginatorAccount], [OriginatorBank], [OriginatorBankBIC], "
        "[OriginatorBankCA], [Beneficiary], [BeneficiaryINN], [BeneficiaryKPP], "
        "[BeneficiaryAccount], [BeneficiaryBank], [BeneficiaryBankBIC], [BeneficiaryBankCA] "
        "FROM [Documents] WHERE [AccountID]=:a AND [ComplyDate] IS NOT NULL AND "
        "[ComplyDate]<>'' ORDER BY [ID]"));
    rows.bind(QStringLiteral("a"), accountId);
    rows.open();
    for (; !rows.eof(); rows.next()) {
        const QDate booked = QDate::fromString(rows.field(QStringLiteral("ComplyDate"))
                                                   .asString()
                                                   .trimmed()
                                                   .left(10),
                                               QStringLiteral("dd.MM.yyyy"));
        const double sign = rows.field(QStringLiteral("Sign")).asFloat();
        // An unparsable execution date, a date outside from..to (both ends included) or a zero
        // Sign leaves the document out; a positive Sign makes a credit, a negative one a debit.
        if (!booked.isValid() || booked < from || booked > to || sign == 0)
            continue;
        StatementMovement m;
        m.documentId = rows.field(QStringLiteral("ID")).asInteger();
        m.booked = booked;
        m.credit = sign > 0;
        // The amount is kept unsigned; the direction is held only in credit.
        m.cents = qAbs(ToCents(rows.field(QStringLiteral("Amount")).asFloat()));
        m.number = plainNumber(rows.field(QStringLiteral("DocNumber")));
        m.date = rows.field(QStringLiteral("TheDate")).asDateTime().date();
        m.operType = twoDigits(rows.field(QStringLiteral("OperType")));
        m.kind = sectionKind(int(rows.field(QStringLiteral("DocClass")).asInteger()), m.operType,
                             rows.field(QStringLiteral("Caption")).asString());
        m.queue = plainNumber(rows.field(QStringLiteral("Queue")));
        m.code = rows.field(QStringLiteral("Uin")).asString().trimmed();
        m.term = rows.field(QStringLiteral("PaySrok")).asString().trimmed();
        m.details = oneLine(rows.field(QStringLiteral("Details")).asString());
        const auto text = [&rows](const char *column) {
            return rows.field(QString::fromLatin1(column)).asString().trimmed();
        };
        m.stp = text("Stp");
        m.f104 = text("F104");
        m.f105 = text("F105");
        m.f106 = text("F106");
        m.f107 = text("F107");
        m.f108 = text("F108");
        m.f109 = text("F109");
        m.f110 = text("F110");
        m.payer = party(rows, QStringLiteral("Originator"));
        m.payee = party(rows, QStringLiteral("Beneficiary"));
        list.append(m);
    }
    // The bank's list leaves the bank of our own side empty at times: it is
    // the installation's bank.
    const StatementParty ownBank{{}, {}, {}, {}, GetSetting(QStringLiteral("bank.name")),
                                 GetSetting(QStringLiteral("bank.bic")),
                                 GetSetting(QStringLiteral("bank.cab"))};
    // The own side is the payee of a credit and the payer of a debit.
    for (StatementMovement &m : list)
        completeOwnBank(m.credit ? m.payee : m.payer, ownBank);
    // stable_sort keeps the ID order among documents booked on the same day.
    std::stable_sort(list.begin(), list.end(),
                     [](const StatementMovement &a, const StatementMovement &b) {
                         return a.booked < b.booked;
                     });
    return list;
}

// Collects file lines in order: add writes "key=value" (an empty value still writes "key="), mark
// writes a bare marker line, and text joins them with CRLF and ends the last line with CRLF too.
class Lines
{
public:
    void add(const QString &key, const QString &value = {})
    {
        m_lines.append(key + QLatin1Char('=') + value);
    }
    void mark(const QString &line) { m_lines.append(line); }
    QString text() const { return m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

private:
    QStringList m_lines;
};

// Writes one side of a document under the prefix who: the name and the account appear under
// several keys, and the bank text is split into its first line and the rest. The date key follows
// the account line, with the value the caller chose.
void addParty(Lines &out, const QString &who, const StatementParty &p, const QString &dateKey,
              const QString &dateValue)
{
    out.add(who + QStringLiteral("Счет"), p.account);
    out.add(dateKey, dateValue);
    out.add(who, p.name);
    out.add(who + QStringLiteral("ИНН"), p.inn);
    out.add(who + QStringLiteral("1"), p.name);
    out.add(who + QStringLiteral("2"), p.account);
    out.add(who + QStringLiteral("3"), bankLine(p.bank, 0));
    out.add(who + QStringLiteral("4"), bankLine(p.bank, 1));
    out.add(who + QStringLiteral("РасчСчет"), p.account);
    out.add(who + QStringLiteral("Банк1"), bankLine(p.bank, 0));
    out.add(who + QStringLiteral("Банк2"), bankLine(p.bank, 1));
    out.add(who + QStringLiteral("БИК"), p.bic);
    out.add(who + QStringLiteral("Корсчет"), p.correspondentAccount);
}

// Writes one document section from "СекцияДокумент" to "КонецДокумента". Keys with no data in the
// database are still written with empty values, and the six extra purpose lines and three
// payment-condition lines are always empty.
void addMovement(Lines &out, const StatementMovement &m)
{
    out.add(QStringLiteral("СекцияДокумент"), m.kind);
    out.add(QStringLiteral("Номер"), m.number);
    out.add(QStringLiteral("Дата"), dmy(m.date));
    out.add(QStringLiteral("Сумма"), money(m.cents));
    out.add(QStringLiteral("КвитанцияДата"), dmy(m.booked));
    out.add(QStringLiteral("КвитанцияВремя"), QStringLiteral("00:00:00"));
    out.add(QStringLiteral("КвитанцияСодержание"), QStringLiteral("Проведен"));
    // A debit sets the payer's written-off date to the booking day and leaves the payee's received
    // date empty; a credit does the opposite.
    addParty(out, QStringLiteral("Плательщик"), m.payer, QStringLiteral("ДатаСписано"),
             m.credit ? QString() : dmy(m.booked));
    addParty(out, QStringLiteral("Получатель"), m.payee, QStringLiteral("ДатаПоступило"),
             m.credit ? dmy(m.booked) : QString());
    out.add(QStringLiteral("ВидПлатежа"));
    out.add(QStringLiteral("КодНазПлатежа"));
    out.add(QStringLiteral("ВидОплаты"), m.operType);
    out.add(QStringLiteral("Код"), m.code);
    out.add(QStringLiteral("НазначениеПлатежа"), m.details);
    for (int i = 1; i <= 6; ++i)
        out.add(QStringLiteral("НазначениеПлатежа%1").arg(i));
    out.add(QStringLiteral("СтатусСоставителя"), m.stp);
    out.add(QStringLiteral("ПлательщикКПП"), m.payer.kpp);
    out.add(QStringLiteral("ПолучательКПП"), m.payee.kpp);
    out.add(QStringLiteral("ПоказательКБК"), m.f104);
    out.add(QStringLiteral("ОКАТО"), m.f105);
    out.add(QStringLiteral("ПоказательОснования"), m.f106);
    out.add(QStringLiteral("ПоказательПериода"), m.f107);
    out.add(QStringLiteral("ПоказательНомера"), m.f108);
    out.add(QStringLiteral("ПоказательДаты"), m.f109);
    out.add(QStringLiteral("ПоказательТипа"), m.f110);
    out.add(QStringLiteral("Очередность"), m.queue);
    out.add(QStringLiteral("СрокАкцепта"));
    out.add(QStringLiteral("ВидАккредитива"));
    out.add(QStringLiteral("СрокПлатежа"), m.term);
    for (int i = 1; i <= 3; ++i)
        out.add(QStringLiteral("УсловиеОплаты%1").arg(i));
    out.add(QStringLiteral("ПлатежПоПредст"));
    out.add(QStringLiteral("ДополнУсловия"));
    out.add(QStringLiteral("НомерСчетаПоставщика"));
    out.add(QStringLiteral("ДатаОтсылкиДок"));
    out.mark(QStringLiteral("КонецДокумента"));
}

} // namespace

// Throws ExchangeFileError for an unknown account, an invalid or reversed period, a missing
// balance at either end, or documents that do not add up to the bank's closing balance. A one-day
// period has from equal to to.
AccountStatementPeriod CollectStatementPeriod(qint64 accountId, const QDate &from,
                                              const QDate &to)
{
    AccountStatementPeriod period;
    period.account = AccountDesignation(accountId);
    if (period.account.isEmpty())
        throw ExchangeFileError(QStringLiteral("Счет %1 не найден.").arg(accountId));
    if (!from.isValid() || !to.isValid() || from > to)
        throw ExchangeFileError(QStringLiteral("Неверно указан период выписки."));
    period.from = from;
    period.to = to;
    const QList<StoredStatement> statements = storedStatements(accountId);
    // The opening balance is the one at the start of from and the closing balance the one at the
    // end of to, both taken from the stored statements.
    if (!balanceAt(statements, from, DayEdge::Start, period.openingCents))
        throw ExchangeFileError(
            QStringLiteral("Нет выписки банка по счету %1 на начало периода (%2): входящий "
                           "остаток неизвестен. Запросите выписку за этот день.")
                .arg(period.account, dmy(from)));
    if (!balanceAt(statements, to, DayEdge::End, period.closingCents))
        throw ExchangeFileError(
            QStringLiteral("Нет выписки банка по счету %1 на конец периода (%2): исходящий "
                           "остаток неизвестен. Запросите выписку за этот день.")
                .arg(period.account, dmy(to)));
    period.movements = movementsOf(accountId, from, to);
    // Each movement adds to inCents or outCents according to its direction.
    for (const StatementMovement &m : std::as_const(period.movements))
        (m.credit ? period.inCents : period.outCents) += m.cents;
    // Example: opening 1000.00, in 250.00 and out 190.25 give 1059.75; any other closing balance
    // in the statements stops the export with all of these figures in the message.
    const qint64 computed = period.openingCents + period.inCents - period.outCents;
    if (computed != period.closingCents)
        throw ExchangeFileError(
            QStringLiteral("Документы по счету %1 за период с %2 по %3 не сходятся с выпиской "
                           "банка: входящий остаток %4, поступило %5, списано %6 дают %7, а "
                           "исходящий остаток по выписке %8. Запросите документы по счету за "
                           "этот период и повторите выгрузку.")
                .arg(period.account, dmy(from), dmy(to), money(period.openingCents),
                     money(period.inCents), money(period.outCents), money(computed),
                     money(period.closingCents)));
    return period;
}

// Writes the header, one account section with the period's balances and totals, each movement in
// the given order, and the end marker. The creation date and time come from the clock, so two
// builds of the same period differ in those lines.
QString BuildStatementOneC(const AccountStatementPeriod &period)
{
    const QDateTime now = QDateTime::currentDateTime();
    Lines out;
    out.mark(QStringLiteral("1CClientBankExchange"));
    out.add(QStringLiteral("ВерсияФормата"), QStringLiteral("1.03"));
    out.add(QStringLiteral("Кодировка"), QStringLiteral("Windows"));
    out.add(QStringLiteral("Отправитель"), QStringLiteral("Taliron ") + ProgramVersionText());
    out.add(QStringLiteral("Получатель"), QStringLiteral("1С:Предприятие"));
    out.add(QStringLiteral("ДатаСоздания"), dmy(now.date()));
    out.add(QStringLiteral("ВремяСоздания"), now.time().toString(QStringLiteral("HH:mm:ss")));
    out.add(QStringLiteral("ДатаНачала"), dmy(period.from));
    out.add(QStringLiteral("ДатаКонца"), dmy(period.to));
    out.add(QStringLiteral("РасчСчет"), period.account);
    out.mark(QStringLiteral("СекцияРасчСчет"));
    out.add(QStringLiteral("ДатаНачала"), dmy(period.from));
    out.add(QStringLiteral("ДатаКонца"), dmy(period.to));
    out.add(QStringLiteral("РасчСчет"), period.account);
    out.add(QStringLiteral("НачальныйОстаток"), money(period.openingCents));
    out.add(QStringLiteral("ВсегоПоступило"), money(period.inCents));
    out.add(QStringLiteral("ВсегоСписано"), money(period.outCents));
    out.add(QStringLiteral("КонечныйОстаток"), money(period.closingCents));
    out.mark(QStringLiteral("КонецРасчСчет"));
    for (const StatementMovement &m : period.movements)
        addMovement(out, m);
    out.mark(QStringLiteral("КонецФайла"));
    return out.text();
}

// Collects and checks the figures first, so a period that fails leaves no file written.
AccountStatementPeriod ExportStatementOneCFile(const QString &path, qint64 accountId,
                                               const QDate &from, const QDate &to)
{
    const AccountStatementPeriod period = CollectStatementPeriod(accountId, from, to);
    WriteExchangeFile(path, EncodeExchangeText(BuildStatementOneC(period)));
    return period;
}

QString StatementExportFolderKey()
{
    return QStringLiteral("1C.STATEMENTEXPORTDIR");
}

// Names a file kl_to_1c_<account>_<yyyyMMdd>.txt in folder; while that name exists, _2, _3 and so
// on are tried until one is free. The file itself is not created here.
QString FreeStatementFileName(const QString &folder, const QString &account, const QDate &day)
{
    const QDir dir(folder);
    const QString base =
        QStringLiteral("kl_to_1c_%1_%2").arg(account, day.toString(QStringLiteral("yyyyMMdd")));
    QString path = dir.filePath(base + QStringLiteral(".txt"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.txt").arg(base).arg(n));
    return path;
}

// Reads the days one stored statement covers. Without a closing balance line it returns an empty
// value with an invalid to; without an opening line the period is the closing day alone.
StatementDays StoredStatementDays(qint64 statementId)
{
    const QStringList lines = statementLines(ScalarText(
        QStringLiteral("SELECT [Statement] FROM [Statements] WHERE [ID]=") +
        QString::number(statementId)));
    const BalanceLine opening = readBalanceLine(lines, kOpeningKey);
    const BalanceLine closing = readBalanceLine(lines, kClosingKey);
    if (!closing.found)
        return {};
    return {opening.found ? opening.date : closing.date, closing.date};
}

// Figures of the account's statements whose row date falls in from..to, one per closing day, in
// day order. A statement without a closing balance is skipped; one without an opening balance uses
// the closing day and amount for both ends, and hasTurnovers tells whether its debit and credit
// totals were read.
QList<StatementFigures> StoredStatementFigures(qint64 accountId, const QDate &from,
                                               const QDate &to)
{
    // The closing day is the row's date, so the index on (AccountID, TheDate)
    // answers the period without reading the account's other statements.
    Query rows(QStringLiteral("SELECT [ID], [Statement] FROM [Statements] WHERE [AccountID]=") +
               IntToText(accountId) + QStringLiteral(" AND [TheDate]>=") + DateToSQL(from) +
               QStringLiteral(" AND [TheDate]<=") + DateToSQL(to) +
               QStringLiteral(" ORDER BY [TheDate], [ID]"));
    rows.open();
    QList<StatementFigures> list;
    for (; !rows.eof(); rows.next()) {
        const QStringList lines = statementLines(rows.field(1).asString());
        const BalanceLine closing = readBalanceLine(lines, kClosingKey);
        if (!closing.found)
            continue;
        const BalanceLine opening = readBalanceLine(lines, kOpeningKey);
        StatementFigures f;
        f.id = rows.field(0).asInteger();
        f.to = closing.date;
        f.from = opening.found ? opening.date : closing.date;
        f.closingCents = closing.cents;
        f.openingCents = opening.found ? opening.cents : closing.cents;
        f.hasTurnovers = readTurnovers(lines, f.debitCents, f.creditCents);
        // Rows come by day, then by ID: a later one for the same day wins.
        if (!list.isEmpty() && list.last().to == f.to)
            list.last() = f;
        else
            list.append(f);
    }
    return list;
}

// The highest statement ID; AutoExportStatements exports only rows with a greater ID than the one
// it is given.
qint64 LastStatementId()
{
    return ScalarInt(QStringLiteral("SELECT MAX([ID]) FROM [Statements]"));
}

// Exports a 1C statement for each statement row with an ID above afterStatementId, in ID order,
// each covering the days that statement covers. An empty folder setting turns it off and returns
// an empty result.
StatementAutoExport AutoExportStatements(qint64 afterStatementId)
{
    StatementAutoExport result;
    const QString folder = GetSetting(StatementExportFolderKey()).trimmed();
    if (folder.isEmpty())
        return result;
    struct Fresh
    {
        qint64 accountId;
        qint64 statementId;
    };
    // The new rows are gathered first, and the query closes at the end of its block before each
    // statement runs queries of its own.
    QList<Fresh> fresh;
    {
        Query rows(QStringLiteral("SELECT [ID], [AccountID] FROM [Statements] WHERE [ID]>:id "
                                  "ORDER BY [ID]"));
        rows.bind(QStringLiteral("id"), afterStatementId);
        rows.open();
        for (; !rows.eof(); rows.next())
            fresh.append({rows.field(1).asInteger(), rows.field(0).asInteger()});
    }
    for (const Fresh &f : std::as_const(fresh)) {
        // Any AppError for one statement becomes a line in errors and the loop goes on with the
        // next; each file written is added to written.
        try {
            const StatementDays days = StoredStatementDays(f.statementId);
            if (!days.to.isValid())
                throw ExchangeFileError(QStringLiteral("в выписке нет исходящего остатка"));
            const AccountStatementPeriod period =
                CollectStatementPeriod(f.accountId, days.from, days.to);
            // The folder is created when missing, checked again for each statement.
            if (!QDir().mkpath(folder))
                throw ExchangeFileError(
                    QStringLiteral("Папка \"%1\" не создана.").arg(QDir::toNativeSeparators(folder)));
            // The file is named after the statement's closing day.
            const QString path = FreeStatementFileName(folder, period.account, days.to);
            WriteExchangeFile(path, EncodeExchangeText(BuildStatementOneC(period)));
            result.written.append(path);
        } catch (const AppError &error) {
            result.errors.append(
                QStringLiteral("Выписка %1 не выгружена в 1С: %2")
                    .arg(QString::number(f.statementId), error.message()));
        }
    }
    return result;
}
