/*
 * Builds named pools of values from query records and looks values up across a stack of them.
 * DataValue pairs a kind with a QVariant and converts between text, numbers and dates. TDataPool
 * keeps its entries in insertion order, with names matched without regard to ASCII case.
 * TDataPoolStack owns its pools and searches them newest first; ScopedPool pushes one for the
 * length of a scope. FillPoolFromRecord copies a query's current row into a pool and adds the
 * amount in words, and PoolFromQuery names its pool after the table that follows FROM.
 */
#include "data/DataPool.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "data/AmountWords.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Entry names fold ASCII letters only, so Cyrillic names keep their case.
char16_t foldChar(char16_t c)
{
    // Adding 32 maps 'A' (65) to 'a' (97); every other character is returned unchanged.
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

QString foldName(const QString &name)
{
    // A name without an ASCII capital is returned as given.
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return name;
    QString folded = name;
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

// A DateTime that does not read as valid falls back to its text, and a Blob gives an empty
// DataValue.
DataValue valueOfField(const Field &field)
{
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        return DataValue(field.asString());
    case FieldKind::Integer:
        return DataValue::integer(field.asInteger());
    case FieldKind::Boolean:
        return DataValue::boolean(field.asBoolean());
    case FieldKind::Double:
        return DataValue::real(field.asFloat());
    case FieldKind::Money:
        return DataValue::money(field.asFloat());
    case FieldKind::DateTime: {
        const QDateTime value = field.asDateTime();
        return value.isValid() ? DataValue::date(value) : DataValue(field.asString());
    }
    case FieldKind::Blob:
        break;
    }
    return DataValue();
}

// The pool's names of a query's columns (folded once) and where its amounts
// stand, kept for the next row read with the same columns: the documents of
// a list are read one by one through one statement.
struct ColumnNames
{
    std::vector<FieldDef> fields; // as the query gave them
    QStringList names;            // folded
    // The positions of the Amount and AmountBC columns; FillPoolFromRecord treats a negative value
    // as a column that is absent.
    int amount = -1;
    int amountBC = -1;
};

const ColumnNames &columnNamesOf(const Query &query)
{
    // One cache per thread, rebuilt only when the columns differ from the last query's, so a list
    // read row by row folds its names once.
    thread_local ColumnNames kept;
    const std::vector<FieldDef> &fields = query.fieldDefs();
    const bool same = std::equal(fields.begin(), fields.end(), kept.fields.begin(),
                                 kept.fields.end(), [](const FieldDef &a, const FieldDef &b) {
                                     // Only the names are compared; shared string data is checked
                                     // first to avoid comparing the text.
                                     return a.name.isSharedWith(b.name) || a.name == b.name;
                                 });
    if (!same) {
        kept.fields = fields;
        kept.names.clear();
        for (const FieldDef &field : fields)
            kept.names.append(foldName(field.name));
        kept.amount = query.fieldIndex(QStringLiteral("Amount"));
        kept.amountBC = query.fieldIndex(QStringLiteral("AmountBC"));
    }
    return kept;
}

} // namespace

bool DataValue::isEmpty() const
{
    // A zero number or a false flag is not empty; only no value or empty text is.
    return m_kind == Kind::Empty || (m_kind == Kind::Text && m_value.toString().isEmpty());
}

QString DataValue::toText() const
{
    switch (m_kind) {
    case Kind::Empty:
        return QString();
    case Kind::Text:
        return m_value.toString();
    case Kind::Integer:
        return QString::number(m_value.toLongLong());
    case Kind::Boolean:
        // Flags are written as "True" and "False".
        return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Double:
    case Kind::Money:
        return FloatText(m_value.toDouble());
    case Kind::Date: {
        const QDateTime dt = m_value.toDateTime();
        if (!dt.isValid())
            return QString();
        // A time of midnight is written as the date alone, "dd.MM.yyyy".
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    }
    return QString();
}

double DataValue::toDouble() const
{
    switch (m_kind) {
    case Kind::Integer:
    case Kind::Double:
    case Kind::Money:
        return m_value.toDouble();
    case Kind::Boolean:
        return m_value.toBool() ? 1 : 0;
    case Kind::Text:
        // Text is read as a number through SafeStrToFloat.
        return SafeStrToFloat(m_value.toString());
    default:
        return 0;
    }
}

qint64 DataValue::toInteger() const
{
    switch (m_kind) {
    case Kind::Integer:
    case Kind::Boolean:
        return m_value.toLongLong();
    case Kind::Double:
    case Kind::Money:
        // The conversion truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(m_value.toDouble());
    case Kind::Text:
        // Text that cannot be read as a number gives 0.
        return SafeStrToInt(m_value.toString(), 0);
    default:
        return 0;
    }
}

QDateTime DataValue::toDateTime() const
{
    if (m_kind == Kind::Date)
        return m_value.toDateTime();
    if (m_kind == Kind::Text) {
        // Text gives a date at the start of its day, or an invalid QDateTime when it cannot be
        // parsed.
        const QDate d = ParseDate(m_value.toString());
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    return QDateTime();
}

size_t TDataPool::FoldedHash::operator()(const QString &name) const
{
    // A 64-bit FNV-1a hash over the folded characters, so "ABC" and "abc" hash alike, matching
    // FoldedEqual.
    size_t hash = 14695981039346656037u;
    for (const QChar c : name)
        hash = (hash ^ foldChar(c.unicode())) * 1099511628211u;
    return hash;
}

bool TDataPool::FoldedEqual::operator()(const QString &a, const QString &b) const
{
    // Names of different lengths cannot be equal once folded.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldChar(a[i].unicode()) != foldChar(b[i].unicode()))
            return false;
    }
    return true;
}

qsizetype TDataPool::indexOf(const QString &name) const
{
    const auto it = m_index.find(name);
    // Gives -1 when the name is absent.
    return it == m_index.end() ? -1 : it->second;
}

void TDataPool::SetValue(const QString &name, const DataValue &value)
{
    // A name already present is overwritten in place, keeping its position and its stored
    // spelling.
    const qsizetype i = indexOf(name);
    if (i >= 0) {
        m_entries[i].second = value;
        return;
    }
    // A new entry is stored under its folded name and indexed by its position.
    m_entries.append({foldName(name), value});
    m_index.emplace(m_entries.last().first, m_entries.size() - 1);
}

DataValue TDataPool::GetValue(const QString &name) const
{
    // A missing name gives an empty DataValue.
    const DataValue *value = Find(name);
    return value ? *value : DataValue();
}

const DataValue *TDataPool::Find(const QString &name) const
{
    const qsizetype i = indexOf(name);
    return i >= 0 ? &m_entries[i].second : nullptr;
}

bool TDataPool::Contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

TDataPool *TDataPoolStack::Push(std::unique_ptr<TDataPool> pool)
{
    // The stack takes ownership of the pool; the returned pointer stays valid until that pool is
    // popped.
    m_pools.push_back(std::move(pool));
    return m_pools.back().get();
}

void TDataPoolStack::Pop()
{
    // Popping an empty stack does nothing.
    if (!m_pools.empty())
        m_pools.pop_back();
}

TDataPool *TDataPoolStack::Top() const
{
    return m_pools.empty() ? nullptr : m_pools.back().get();
}

TDataPool *TDataPoolStack::Item(int index) const
{
    return index >= 0 && index < Count() ? m_pools[index].get() : nullptr;
}

TDataPool *TDataPoolStack::FindPool(const QString &name) const
{
    for (const auto &pool : m_pools) {
        // Names are compared exactly, not folded, and the oldest matching pool is returned.
        if (pool->Name() == name)
            return pool.get();
    }
    return nullptr;
}

DataValue TDataPoolStack::Lookup(const QString &name) const
{
    // Searches from the newest pool, so an inner pool's value shadows the same name in an outer
    // one.
    for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it) {
        if (const DataValue *value = (*it)->Find(name))
            return *value;
    }
    return DataValue();
}

void TDataPoolStack::SetTop(const QString &name, const DataValue &value)
{
    // Without a pool on the stack, the value is dropped.
    if (TDataPool *top = Top())
        top->SetValue(name, value);
}

TDataPoolStack &DataPools()
{
    // A single stack for the whole process, created on first use.
    static TDataPoolStack stack;
    return stack;
}

ScopedPool::ScopedPool(TDataPoolStack &stack, std::unique_ptr<TDataPool> pool)
    : m_stack(stack), m_pool(stack.Push(std::move(pool)))
{
}

ScopedPool::~ScopedPool()
{
    // Pop only our own pool: a caller that already popped it must not lose
    // the pool beneath.
    if (m_stack.Top() == m_pool)
        m_stack.Pop();
}

void FillPoolFromRecord(TDataPool &pool, const Query &query)
{
    // Without a current row, the pool is left unchanged.
    if (query.eof())
        return;
    const ColumnNames &columns = columnNamesOf(query);
    // The two extra places are for Amount.Sp and AmountBC.Sp.
    pool.Reserve(pool.Count() + query.fieldCount() + 2);
    for (int i = 0; i < query.fieldCount(); ++i) {
        // Most columns of a document are empty: they are passed over before
        // a field is made of them.
        QVariant value = query.value(i);
        if (value.isNull())
            continue;
        const FieldDef &def = query.fieldDef(i);
        const Field field{def.name, def.kind, std::move(value)};
        // The folded name comes from the cached column names, so the row's names are not folded
        // again.
        pool.SetValue(columns.names[i], valueOfField(field));
    }
    // The amounts in words; a record without a usable Amount gets neither.
    const int amount = columns.amount;
    if (amount < 0 || query.field(amount).isNull())
        return;
    const QVariant raw = query.value(amount);
    bool numeric = true;
    double value = 0;
    // Text is read with the C locale, so the point is the decimal separator; text that is not a
    // number leaves out both word entries.
    if (raw.typeId() == QMetaType::QString)
        value = QLocale::c().toDouble(raw.toString().trimmed(), &numeric);
    else
        value = raw.toDouble();
    if (!numeric)
        return;
    pool.SetValue(QStringLiteral("Amount.Sp"), DataValue(AmountInWords(value)));
    const int amountBC = columns.amountBC;
    // AmountBC in words is added only when Amount itself was usable.
    if (amountBC >= 0 && !query.field(amountBC).isNull())
        pool.SetValue(QStringLiteral("AmountBC.Sp"),
                      DataValue(AmountInWords(query.field(amountBC).asFloat())));
}

std::unique_ptr<TDataPool> PoolFromDataSet(const Query &query)
{
    auto pool = std::make_unique<TDataPool>(query.name());
    // A closed query gives an empty pool carrying the query's name.
    if (query.isOpen())
        FillPoolFromRecord(*pool, query);
    return pool;
}

std::unique_ptr<TDataPool> PoolFromQuery(const QString &sql)
{
    // Captures the first token after the first FROM: "SELECT * FROM [Docs] WHERE ..." gives "Docs"
    // once the brackets are removed, and SQL without a FROM keeps "DATASET".
    static const QRegularExpression from(QStringLiteral(R"(\bFROM\s+(\S+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString name = QStringLiteral("DATASET");
    if (const auto m = from.match(sql); m.hasMatch()) {
        name = m.captured(1);
        name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    }
    const auto query = OpenQuery(sql, name);
    return PoolFromDataSet(*query);
}
