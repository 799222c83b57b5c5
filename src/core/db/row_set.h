#pragma once
// In-memory table: the column names and types of a result, its rows in order,
// and the changes made since loading (rows added, changed or removed, with the
// stored values of changed and removed rows), which writers walk to build SQL.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

enum class ColumnType { Integer, Float, Text, DateTime, Blob, Unknown };

struct RowSetColumn {
    QString name;
    ColumnType type = ColumnType::Unknown;
};

enum class RowState { Unchanged, Inserted, Modified };

class RowSet {
public:
    RowSet() = default;

    // Open with a structure and rows; every row counts as unchanged.
    void assign(QVector<RowSetColumn> columns, QVector<QVector<QVariant>> rows);
    // An open table of the named columns (of no declared type) holding rows.
    static RowSet withRows(const QStringList& names, QVector<QVector<QVariant>> rows);
    // Drops structure, rows and changes; the table is then closed.
    void close();
    bool isOpen() const { return open_; }

    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const QVector<RowSetColumn>& columns() const { return columns_; }
    // Column lookup ignores case, as field names do in SQL. -1 when absent.
    int columnIndex(const QString& name) const;
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    QString text(int row, const QString& column) const { return value(row, column).toString(); }
    int integer(int row, const QString& column) const { return value(row, column).toInt(); }
    double number(int row, const QString& column) const { return value(row, column).toDouble(); }

    // Editing records the change. Setting an equal value is not a change.
    void setValue(int row, int column, const QVariant& value);
    void setValue(int row, const QString& column, const QVariant& value);
    // Appends an empty row (all NULL) marked as added; returns its index.
    int appendRow();
    int appendRow(const QVector<QVariant>& values);
    // Inserts an empty row marked as added before row `before` (at the end
    // when it is out of range); returns its index.
    int insertRow(int before);
    // Removes a row; a stored row is remembered with its stored values.
    void removeRow(int row);

    RowState rowState(int row) const { return rows_.at(row).state; }
    // The value as loaded (for unchanged and added rows the current value).
    QVariant storedValue(int row, const QString& column) const;

    QVector<int> insertedRows() const;
    QVector<int> modifiedRows() const;
    // Stored values of removed rows, in the order of removal.
    const QVector<QVector<QVariant>>& removedRows() const { return removed_; }
    bool hasChanges() const;
    // Takes the current content as the stored state.
    void acceptChanges();

private:
    struct Row {
        QVector<QVariant> values;
        std::optional<QVector<QVariant>> stored; // set when a loaded row is first changed
        RowState state = RowState::Unchanged;
    };

    bool open_ = false;
    QVector<RowSetColumn> columns_;
    QVector<Row> rows_;
    QVector<QVector<QVariant>> removed_;
};
