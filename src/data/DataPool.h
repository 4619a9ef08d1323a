#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <unordered_map>
#include <vector>

class Query;

// One value of a data pool: empty text, text, integer, boolean, double,
// money or date. Money is kept apart from double because printing formats
// and colours it differently.
class DataValue
{
public:
    enum class Kind { Empty, Text, Integer, Boolean, Double, Money, Date };

    DataValue() = default;
    DataValue(const QString &text) : m_kind(Kind::Text), m_value(text) {}
    DataValue(const char16_t *text) : DataValue(QString::fromUtf16(text)) {}
    static DataValue integer(qint64 value) { return DataValue(Kind::Integer, value); }
    static DataValue boolean(bool value) { return DataValue(Kind::Boolean, value); }
    static DataValue real(double value) { return DataValue(Kind::Double, value); }
    static DataValue money(double value) { return DataValue(Kind::Money, value); }
    static DataValue date(const QDateTime &value) { return DataValue(Kind::Date, value); }
    static DataValue date(const QDate &value) { return date(value.startOfDay()); }

    Kind kind() const { return m_kind; }
    // True for the empty value and for an empty text.
    bool isEmpty() const;
    bool isNumeric() const
    {
        return m_kind == Kind::Integer || m_kind == Kind::Double || m_kind == Kind::Money;
    }
    const QVariant &variant() const { return m_value; }

    // The value as text: integers in decimal, doubles and money with "." and
    // no trailing zeros, dates as dd.mm.yyyy (with hh:nn:ss when the time is
    // not midnight), booleans as True/False.
    QString toText() const;
    double toDouble() const;
    qint64 toInteger() const;
    QDateTime toDateTime() const;

private:
    DataValue(Kind kind, const QVariant &value) : m_kind(kind), m_value(value) {}

    Kind m_kind = Kind::Empty;
    QVariant m_value;
};

// A named set of values. Entry names are compared with ASCII letters folded
// to lower case (so "Amount" and "AMOUNT" are one entry, while Cyrillic names
// must match in case). The pool's own name is compared exactly.
class TDataPool
{
public:
    explicit TDataPool(const QString &name = {}) : m_name(name) {}

    QString Name() const { return m_name; }
    void SetValue(const QString &name, const DataValue &value);
    // The entry's value, or the empty value when there is none.
    DataValue GetValue(const QString &name) const;
    // The entry's value, or nullptr when there is none; good until the next
    // change of the pool.
    const DataValue *Find(const QString &name) const;
    bool Contains(const QString &name) const;
    void Clear()
    {
        m_entries.clear();
        m_index.clear();
    }
    int Count() const { return int(m_entries.size()); }
    // Room for that many entries without growing.
    void Reserve(int count)
    {
        m_entries.reserve(count);
        m_index.reserve(size_t(count));
    }
    // Entries in the order they were first set; names as folded.
    const QList<QPair<QString, DataValue>> &Entries() const { return m_entries; }

private:
    // Hash and equality of entry names as the pool compares them, without
    // making a folded copy of the name looked for.
    struct FoldedHash
    {
        size_t operator()(const QString &name) const;
    };
    struct FoldedEqual
    {
        bool operator()(const QString &a, const QString &b) const;
    };

    qsizetype indexOf(const QString &name) const;

    QString m_name;
    QList<QPair<QString, DataValue>> m_entries;
    std::unordered_map<QString, qsizetype, FoldedHash, FoldedEqual> m_index; // into m_entries
};

// A stack of pools searched from the top down; owns the pools on it.
class TDataPoolStack
{
public:
    TDataPool *Push(std::unique_ptr<TDataPool> pool);
    // Frees and removes the top pool; nothing when the stack is empty.
    void Pop();
    void Clear() { m_pools.clear(); }
    int Count() const { return int(m_pools.size()); }
    TDataPool *Top() const;
    TDataPool *Item(int index) const;
    // The first pool, counted from the bottom, with exactly that name.
    TDataPool *FindPool(const QString &name) const;
    // The value from the topmost pool that has the name; empty when none has.
    DataValue Lookup(const QString &name) const;
    QString LookupText(const QString &name) const { return Lookup(name).toText(); }
    // SetValue on the top pool; nothing when the stack is empty.
    void SetTop(const QString &name, const DataValue &value);

private:
    std::vector<std::unique_ptr<TDataPool>> m_pools;
};

// The process-wide stack of pools; its bottom pool is "Settings".
TDataPoolStack &DataPools();

// Pushes a pool on a stack and pops it again when the scope ends, so an
// operation leaves the stack as it found it also when it throws.
class ScopedPool
{
public:
    ScopedPool(TDataPoolStack &stack, std::unique_ptr<TDataPool> pool);
    explicit ScopedPool(std::unique_ptr<TDataPool> pool) : ScopedPool(DataPools(), std::move(pool))
    {
    }
    ~ScopedPool();
    ScopedPool(const ScopedPool &) = delete;
    ScopedPool &operator=(const ScopedPool &) = delete;
    TDataPool *pool() const { return m_pool; }

private:
    TDataPoolStack &m_stack;
    TDataPool *m_pool;
};

// Fills the pool with the non-NULL columns of the query's current row, then
// Amount.Sp and AmountBC.Sp (the amounts in words) when the row has them.
void FillPoolFromRecord(TDataPool &pool, const Query &query);
// A pool named after the query, filled from its current row when it is open.
std::unique_ptr<TDataPool> PoolFromDataSet(const Query &query);
// Runs the statement and makes a pool of its first row; the pool is named
// after the word that follows FROM (brackets removed), or "DATASET".
std::unique_ptr<TDataPool> PoolFromQuery(const QString &sql);
