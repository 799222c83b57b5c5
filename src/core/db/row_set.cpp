/*
 * Keeps rows in memory together with what is needed to write their changes back. Rows arrive
 * unchanged through assign; setValue saves the loaded values once before the first change,
 * removeRow moves them to removed_, and added rows carry no stored values. Writers read
 * insertedRows, modifiedRows and removedRows, then acceptChanges makes the current content the new
 * baseline. Row numbers are positions, so inserting or removing a row shifts those behind it.
 */
#include "core/db/row_set.h"

#include <stdexcept>

// Replaces everything held before, including recorded changes and removals.
void RowSet::assign(QVector<RowSetColumn> columns, QVector<QVector<QVariant>> rows)
{
    columns_ = std::move(columns);
    rows_.clear();
    rows_.reserve(rows.size());
    for (auto& values : rows)
        rows_.push_back(Row{std::move(values), std::nullopt, RowState::Unchanged});
    removed_.clear();
    open_ = true;
}

RowSet RowSet::withRows(const QStringList& names, QVector<QVector<QVariant>> rows)
{
    QVector<RowSetColumn> columns;
    columns.reserve(names.size());
    for (const QString& name : names)
        columns.append({name, ColumnType::Unknown});
    RowSet table;
    table.assign(std::move(columns), std::move(rows));
    return table;
}

void RowSet::close()
{
    columns_.clear();
    rows_.clear();
    removed_.clear();
    open_ = false;
}

int RowSet::columnIndex(const QString& name) const
{
    // The spelling of the statement first: comparing without case costs a
    // folding of every character (templates look up every field of every line).
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name)
            return i;
    // Reached only when no name matches exactly, so with columns "Name" and "name" each spelling
    // finds its own. Among equal names the first wins.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reading outside the table gives an invalid QVariant, while setValue throws for the same
// position.
QVariant RowSet::value(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size())
        return {};
    return rows_[row].values.value(column);
}

QVariant RowSet::value(int row, const QString& column) const
{
    return value(row, columnIndex(column));
}

void RowSet::setValue(int row, int column, const QVariant& value)
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size())
        throw std::out_of_range("RowSet::setValue: no such cell");
    Row& r = rows_[row];
    const QVariant& old = r.values[column];
    // Null is compared separately because a null QVariant can equal an empty text or 0; replacing
    // NULL by 0 must count as a change.
    if (old.isNull() == value.isNull() && old == value)
        return;
    // Only the first change of a loaded row saves its values; later ones must not overwrite them.
    // An added row stays Inserted, and a row set back to its old values stays Modified.
    if (r.state == RowState::Unchanged) {
        r.stored = r.values;
        r.state = RowState::Modified;
    }
    r.values[column] = value;
}

void RowSet::setValue(int row, const QString& column, const QVariant& value)
{
    const int c = columnIndex(column);
    if (c < 0)
        throw std::out_of_range("RowSet::setValue: no column " + column.toStdString());
    setValue(row, c, value);
}

int RowSet::appendRow()
{
    return appendRow(QVector<QVariant>(columns_.size()));
}

int RowSet::appendRow(const QVector<QVariant>& values)
{
    QVector<QVariant> v = values;
    // Fits the row to the columns: missing values become NULL, surplus ones are dropped.
    v.resize(columns_.size());
    rows_.push_back(Row{std::move(v), std::nullopt, RowState::Inserted});
    open_ = true;
    return int(rows_.size()) - 1;
}

int RowSet::insertRow(int before)
{
    if (before < 0 || before >= rows_.size())
        return appendRow();
    rows_.insert(before, Row{QVector<QVariant>(columns_.size()), std::nullopt, RowState::Inserted});
    open_ = true;
    return before;
}

void RowSet::removeRow(int row)
{
    if (row < 0 || row >= rows_.size())
        throw std::out_of_range("RowSet::removeRow: no such row");
    Row& r = rows_[row];
    // A modified row is remembered as loaded, not as edited, so a writer can still find it by its
    // stored values. An added row was never stored and leaves no trace.
    if (r.state == RowState::Modified)
        removed_.push_back(*r.stored);
    else if (r.state == RowState::Unchanged)
        removed_.push_back(r.values);
    rows_.removeAt(row);
}

QVariant RowSet::storedValue(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (row < 0 || row >= rows_.size() || c < 0)
        return {};
    const Row& r = rows_[row];
    return r.stored ? r.stored->value(c) : r.values.value(c);
}

QVector<int> RowSet::insertedRows() const
{
    QVector<int> out;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].state == RowState::Inserted)
            out.push_back(i);
    return out;
}

QVector<int> RowSet::modifiedRows() const
{
    QVector<int> out;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].state == RowState::Modified)
            out.push_back(i);
    return out;
}

bool RowSet::hasChanges() const
{
    // Removed rows are no longer in rows_, so the loop below cannot see them.
    if (!removed_.isEmpty())
        return true;
    for (const Row& r : rows_)
        if (r.state != RowState::Unchanged)
            return true;
    return false;
}

void RowSet::acceptChanges()
{
    for (Row& r : rows_) {
        r.state = RowState::Unchanged;
        // Without the reset storedValue would go on returning the values from before the save.
        r.stored.reset();
    }
    removed_.clear();
}
