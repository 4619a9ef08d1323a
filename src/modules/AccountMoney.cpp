#include "modules/AccountMoney.h"

namespace {

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

AccountMoney ReadAccountMoney(qint64 accountId, const QDate &from, const QDate &to)
{
    AccountMoney money;
    if (!from.isValid() || !to.isValid() || from > to)
        return money;
    money.statements = StoredStatementFigures(accountId, from, to);
    for (QDate month = firstOfMonth(from); month <= to; month = month.addMonths(1))
        money.months.append({month, 0, 0});
    // A statement over several days counts once; one that overlaps days
    // already counted (a week asked for again after its days) adds no
    // turnover, so nothing is counted twice.
    QDate countedUntil;
    for (const StatementFigures &s : std::as_const(money.statements)) {
        money.days.append({s.to, s.closingCents});
        if (!s.hasTurnovers || (countedUntil.isValid() && s.from <= countedUntil))
            continue;
        countedUntil = s.to;
        const qsizetype index = (s.to.year() - from.year()) * 12 + s.to.month() - from.month();
        if (index < 0 || index >= money.months.size())
            continue;
        money.months[index].inCents += s.creditCents;
        money.months[index].outCents += s.debitCents;
    }
    return money;
}

QString ShortMonthName(const QDate &month)
{
    static const char16_t *const names[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                            u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
    return QString::fromUtf16(names[month.month() - 1]) + QLatin1Char(' ') +
           QString::number(month.year());
}
