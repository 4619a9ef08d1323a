#pragma once

#include <QDate>
#include <QString>

// The pieces of a list module's query.

// "[F] BETWEEN start AND end" when the range is on, else "[F]=end"; empty
// when the module has no date column.
QString PeriodConditionText(const QString &fieldDate, bool rangeOn, const QDate &start,
                            const QDate &end);
// The same over date-and-time columns: whole days up to 23:59:59 of the end.
QString PeriodConditionWholeDaysText(const QString &fieldDate, bool rangeOn, const QDate &start,
                                     const QDate &end);

// Builds "SELECT * FROM [view]" line by line: the period condition, the
// filter in parentheses, then the order, each joined with WHERE or AND.
class ModuleSqlBuilder
{
public:
    explicit ModuleSqlBuilder(const QString &view);
    // " WHERE " the first time, " AND " afterwards.
    QString WhereOrAnd();
    // Empty the first time, " AND " afterwards (joins parts of one filter).
    QString AndPrefix();
    void addPeriod(const QString &condition);
    void addFilter(const QString &condition);
    void setOrder(const QString &order);
    QString sql() const;
    // The statement without its order, for aggregates over the same rows.
    QString unorderedSql() const { return m_rows; }

private:
    QString m_rows; // the statement up to its order
    QString m_order;
    bool m_whereWritten = false;
    bool m_filterStarted = false;
};
