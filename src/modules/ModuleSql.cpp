/*
 * Builds the SQL of a module's list. Two functions turn a date field and a period into a
 * condition. ModuleSqlBuilder appends conditions to SELECT * FROM the view, each on a new line:
 * the first after WHERE, the rest after AND. ORDER BY is added only when sql() is read, so
 * setOrder may come at any point.
 */
#include "modules/ModuleSql.h"

#include "data/TextUtils.h"

QString PeriodConditionText(const QString &fieldDate, bool rangeOn, const QDate &start,
                            const QDate &end)
{
    // An empty field name gives an empty condition, which addPeriod and addFilter skip.
    if (fieldDate.isEmpty())
        return QString();
    if (rangeOn)
        return QLatin1Char('[') + fieldDate + QStringLiteral("] BETWEEN ") + DateToSQL(start) +
               QStringLiteral(" AND ") + DateToSQL(end);
    // With the range off, only the end date is matched.
    return QLatin1Char('[') + fieldDate + QStringLiteral("]=") + DateToSQL(end);
}

QString PeriodConditionWholeDaysText(const QString &fieldDate, bool rangeOn, const QDate &start,
                                     const QDate &end)
{
    if (fieldDate.isEmpty())
        return QString();
    // The upper bound comes from DayEndToSQL, not DateToSQL. With the range off, the end date is
    // also the lower bound.
    return QLatin1Char('[') + fieldDate + QStringLiteral("] BETWEEN ") +
           DateToSQL(rangeOn ? start : end) + QStringLiteral(" AND ") + DayEndToSQL(end);
}

ModuleSqlBuilder::ModuleSqlBuilder(const QString &view)
    : m_rows(QStringLiteral("SELECT * FROM [") + view + QLatin1Char(']'))
{
}

QString ModuleSqlBuilder::WhereOrAnd()
{
    if (m_whereWritten)
        return QStringLiteral(" AND ");
    m_whereWritten = true;
    return QStringLiteral(" WHERE ");
}

QString ModuleSqlBuilder::AndPrefix()
{
    if (m_filterStarted)
        return QStringLiteral(" AND ");
    m_filterStarted = true;
    return QString();
}

void ModuleSqlBuilder::addPeriod(const QString &condition)
{
    if (!condition.isEmpty())
        m_rows += QLatin1Char('\n') + WhereOrAnd() + condition;
}

void ModuleSqlBuilder::addFilter(const QString &condition)
{
    // The parentheses keep an OR inside a filter apart from the other conditions: "a OR b" is
    // appended as "AND (a OR b)".
    if (!condition.isEmpty())
        m_rows +=
            QLatin1Char('\n') + WhereOrAnd() + QLatin1Char('(') + condition + QLatin1Char(')');
}

void ModuleSqlBuilder::setOrder(const QString &order)
{
    m_order = order;
}

QString ModuleSqlBuilder::sql() const
{
    return m_order.isEmpty() ? m_rows : m_rows + QStringLiteral("\nORDER BY ") + m_order;
}
