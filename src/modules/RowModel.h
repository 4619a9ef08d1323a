#pragma once

#include "data/Query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <vector>

// The rows of a list module for a grid.
//
// With a key column the statement is first run for its keys only; the rows
// themselves are read from the view a page at a time as the grid asks for
// them, so a list of hundreds of thousands of rows opens at once. Without a
// key the whole result is read.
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

    explicit RowModel(QObject *parent = nullptr);

    // view: the view the rows are read from; sql: the statement in the Jet
    // dialect (over that view); keyColumn: a unique column of the view, or
    // empty. Throws DbError; the model is then empty.
    void load(const QString &view, const QString &sql, const QString &keyColumn);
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

    // Every column of the result, the technical ones included.
    const std::vector<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    // The field shown as model column c.
    int fieldOfColumn(int column) const { return m_visible.value(column, -1); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &fieldName) const;

    // The sums of the columns over every row, read with one aggregate query.
    QList<double> totals(const QStringList &columns) const;

private:
    const QList<QVariant> &rowValues(int row) const;
    void fetchPage(int row) const;

    Database *m_database = nullptr;
    QString m_view;
    QString m_sql;
    QString m_key;
    bool m_open = false;
    std::vector<FieldDef> m_fields;
    QList<int> m_visible;
    QList<QVariant> m_keys; // one per row, in order; empty when rows are read whole
    mutable QHash<QString, QList<QVariant>> m_pages; // rows read so far, by key text
    mutable std::vector<QList<QVariant>> m_rows;      // all rows when read whole
    int m_fontStyle = -1, m_fontColor = -1, m_background = -1;
    QHash<QString, QString> m_captions;
};
