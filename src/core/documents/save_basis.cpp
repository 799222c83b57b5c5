/*
 * Takes a snapshot of a loaded document and later checks it against the database. LoadedBasis
 * keeps named column values of the master row and of the detail rows with their keys.
 * CheckSaveBasis reads the same rows again and compares master first, then the number of detail
 * rows, then each one by key, stopping at the first difference. Both sides must describe the same
 * tables, since columns are matched by name.
 */
#include "core/documents/save_basis.h"

#include "core/db/connection.h"

#include <QHash>

namespace {

bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Values read the same way compare as what they hold: numbers by value (an
// integer stored in a REAL column is still that number), the rest as text.
bool SameValue(const QVariant& loaded, const QVariant& stored)
{
    // Null equals only null: a stored 0 or empty text against a loaded null counts as a change.
    if (loaded.isNull() || stored.isNull())
        return loaded.isNull() == stored.isNull();
    if (IsNumber(loaded) && IsNumber(stored))
        return loaded.toDouble() == stored.toDouble();
    return loaded.toString() == stored.toString();
}

// Walks the loaded columns only, so a column left out as ignored, or one the table gained since,
// cannot make the rows differ. A loaded column that is gone does.
bool SameRow(const BasisValues& loaded, const RowSet& stored, int row)
{
    for (const BasisValue& v : loaded) {
        const int column = stored.columnIndex(v.column);
        if (column < 0 || !SameValue(v.value, stored.value(row, column)))
            return false;
    }
    return true;
}

// values must follow the column order of rows; a list that is too short gives null values for the
// rest.
BasisValues ValuesOf(const RowSet& rows, const QVector<QVariant>& values, const QStringList& ignored)
{
    BasisValues out;
    for (int c = 0; c < rows.columnCount(); ++c) {
        const QString& name = rows.columns()[c].name;
        if (!ignored.contains(name, Qt::CaseInsensitive))
            out.push_back({name, values.value(c)});
    }
    return out;
}

QVector<QVariant> StoredValues(const RowSet& rows, int row)
{
    QVector<QVariant> values;
    for (const RowSetColumn& column : rows.columns())
        values.push_back(rows.storedValue(row, column.name));
    return values;
}

} // namespace

SaveBasis LoadedBasis(const RowSet& master, const RowSet& detail, const QString& detailTable,
                      const QString& detailKeyColumn, const QStringList& ignoredColumns)
{
    SaveBasis basis;
    if (master.rowCount() > 0)
        basis.master = ValuesOf(master, StoredValues(master, 0), ignoredColumns);
    basis.detailTable = detailTable;
    basis.detailKeyColumn = detailKeyColumn;
    const int keyIndex = detail.columnIndex(detailKeyColumn);
    const auto add = [&](const QVector<QVariant>& values) {
        basis.detailRows.push_back({values.value(keyIndex).toLongLong(), ValuesOf(detail, values, ignoredColumns)});
    };
    // Edits on the screen must not look like another writer's change, hence storedValue instead of
    // the current value, and no rows that were never stored.
    for (int r = 0; r < detail.rowCount(); ++r)
        if (detail.rowState(r) != RowState::Inserted)
            add(StoredValues(detail, r));
    for (const QVector<QVariant>& removed : detail.removedRows())
        add(removed);
    return basis;
}

BasisCheck CheckSaveBasis(DbConnection& con, const QString& table, const QString& keyColumn, qint64 key,
                          const SaveBasis& basis)
{
    RowSet master;
    con.query("select * from " + table + " where " + keyColumn + "=?", {key}, master);
    if (master.rowCount() == 0)
        return BasisCheck::Missing;
    if (!SameRow(basis.master, master, 0))
        return BasisCheck::Changed;
    if (basis.detailTable.isEmpty())
        return BasisCheck::Same;

    RowSet detail;
    con.query("select * from " + basis.detailTable + " where " + keyColumn + "=?", {key}, detail);
    // Catches a row added by someone else, which the loop over the loaded keys would not meet.
    if (detail.rowCount() != basis.detailRows.size())
        return BasisCheck::Changed;
    const int keyIndex = detail.columnIndex(basis.detailKeyColumn);
    if (keyIndex < 0)
        return BasisCheck::Changed;
    QHash<qint64, int> rowOfKey;
    for (int r = 0; r < detail.rowCount(); ++r)
        rowOfKey.insert(detail.value(r, keyIndex).toLongLong(), r);
    // With equal counts, a swapped row still shows: loaded keys 5 and 6 against stored 5 and 7
    // fail at 6.
    for (const BasisRow& loaded : basis.detailRows) {
        const auto found = rowOfKey.constFind(loaded.key);
        if (found == rowOfKey.constEnd() || !SameRow(loaded.values, detail, *found))
            return BasisCheck::Changed;
    }
    return BasisCheck::Same;
}
