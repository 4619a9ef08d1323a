#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The one record a record dialog edits: read by the dialog's one-record query
// (a text with the parameter :ID), changed in memory column by column, and
// written back by post(). The dialog's controls are bound to its columns; the
// document rules change it the same way, so they work without a window.
class DataRecord
{
public:
    enum class State { Closed, Browse, Edit, Insert };

    explicit DataRecord(const QString &querySql);

    QString querySql() const { return m_sql; }
    // The word after "FROM " in the query text up to the next blank, without
    // brackets: the table the record is written to.
    QString tableName() const;

    // Reads the row with that id (an empty record when there is none) and
    // stands in browse state. Throws DbError.
    void open(qint64 id);
    void close();
    // A blank new row (every value null); insert state.
    void append();
    // Browse -> edit state.
    void edit();
    // Writes the record: a new row in insert state (returns its id), the
    // changed columns in edit state (returns the id). Back to browse state.
    // Throws DbError; then nothing is written and the state stays.
    qint64 post();
    // Drops the changes; back to browse state.
    void cancel();

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    const QStringList &columns() const { return m_columns; }
    bool hasColumn(const QString &column) const { return indexOf(column) >= 0; }
    // The id of the row read (0 for a new record).
    qint64 id() const { return m_id; }

    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    // Changes a column; a null QVariant writes NULL. Throws DbError for an
    // unknown column or when the record is not being edited.
    void setValue(const QString &column, const QVariant &value);
    void clear(const QString &column) { setValue(column, QVariant()); }
    bool isModified() const;

private:
    int indexOf(const QString &column) const;

    QString m_sql;
    QStringList m_columns;
    QList<QVariant> m_values;
    QList<QVariant> m_saved; // the values as read, for cancel()
    QList<bool> m_changed;
    State m_state = State::Closed;
    qint64 m_id = 0;
};

// Puts a record back as it was when the guard was made, unless commit() was
// called: beside a DbTransaction it keeps a write that is rolled back from
// leaving its trace in the record (a new record posted, then rolled back,
// stays new and gets no id of a row that is not there).
class DataRecordRestore
{
public:
    explicit DataRecordRestore(DataRecord &record) : m_record(record), m_before(record) {}
    ~DataRecordRestore()
    {
        if (!m_committed)
            m_record = m_before;
    }
    DataRecordRestore(const DataRecordRestore &) = delete;
    DataRecordRestore &operator=(const DataRecordRestore &) = delete;
    void commit() { m_committed = true; }

private:
    DataRecord &m_record;
    const DataRecord m_before;
    bool m_committed = false;
};
