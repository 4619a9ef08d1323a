#pragma once

#include "data/Query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <memory>
#include <vector>

// The rows of a list module for a grid.
//
// The statement runs on a read connection of the model's own and its rows
// are read a page at a time as the grid scrolls (canFetchMore/fetchMore), so
// a list of hundreds of thousands of rows opens at once, and the program's
// writes commit at once however long the list stays open.
//
// Columns whose names begin with "#" are for the program: they are not
// columns of the model but colour its rows — #(FontStyle) (1 heavy, 2 italic,
// 4 underline, 8 strike-out), #(FontColor) and #(Background) (0x00BBGGRR;
// a background of 0 is the normal one). Negative amounts are red.
class RowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The value of a cell as stored (QVariant), under Qt::UserRole.
    static constexpr int ValueRole = Qt::UserRole;
    static constexpr int PageSize = 256;

    explicit RowModel(QObject *parent = nullptr);
    ~RowModel() override;

    // Runs the statement (Jet dialect) and reads its first page. totalsSql:
    // the same rows without their order, for the totals (the statement
    // itself when empty). Throws DbError; the model is then empty.
    void load(const QString &sql, const QString &totalsSql = {});
    void clear();
    bool isOpen() const { return m_open; }
    QString sql() const { return m_sql; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column captions are kept by field name across loads.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // The horizontal alignment of a column: the user's, else the natural one
    // (numbers right, text left). Kept by field name across loads.
    Qt::Alignment alignment(int column) const;
    Qt::Alignment naturalAlignment(int column) const;
    void setAlignment(int column, Qt::Alignment alignment);
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    // Reads the rest of the rows.
    void fetchAll();

    // Every column of the result, the technical ones included.
    const std::vector<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    // The field shown as model column c.
    int fieldOfColumn(int column) const { return m_visible.value(column, -1); }
    // A value of a row read so far (invalid beyond them).
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &fieldName) const;

    // The number of rows of the whole result, not only of those read so far
    // (one COUNT query while pages remain unread). Throws DbError.
    qint64 totalRowCount() const;
    // The sums of the columns over every row, read with one aggregate query.
    QList<double> totals(const QStringList &columns) const;

private:
    Database &reader();

    std::unique_ptr<Database> m_reader;
    std::unique_ptr<QueryCursor> m_cursor;
    QString m_sql;
    QString m_totalsSql;
    bool m_open = false;
    std::vector<FieldDef> m_fields;
    QList<int> m_visible;
    std::vector<QList<QVariant>> m_rows;
    int m_fontStyle = -1, m_fontColor = -1, m_background = -1;
    QHash<QString, QString> m_captions;
    QHash<QString, Qt::Alignment> m_alignments; // by lower-cased field name
};
