#include "ui/grids/grid_model.h"

#include "core/common/typed_numbers.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

GridTableModel::GridTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Only the pointer is kept, so the row set must stay alive while the model uses it. Row checks are
// dropped because they go by row number and would land on other rows.
void GridTableModel::setRowSet(RowSet* rows)
{
    beginResetModel();
    rows_ = rows;
    resolveColumns();
    checked_.clear();
    endResetModel();
    invalidateFooters();
}

// For a row set that was opened or refilled behind the model's back: columns are matched anew and
// the row checks are lost.
void GridTableModel::reload()
{
    beginResetModel();
    resolveColumns();
    checked_.clear();
    endResetModel();
    invalidateFooters();
}

void GridTableModel::setColumns(QVector<GridColumnDef> defs)
{
    beginResetModel();
    defs_ = std::move(defs);
    // Footers name their column by definition index, which means nothing in a new list. Call
    // setFooters after setColumns, not before.
    footers_.clear();
    resolveColumns();
    endResetModel();
    invalidateFooters();
}

// Example: definitions A, B, C over an open table with only A and C give source_ {0, -1, 1} and
// visible_ {0, 2}.
void GridTableModel::resolveColumns()
{
    source_.fill(-1, defs_.size());
    visible_.clear();
    const bool known = rows_ && rows_->isOpen();
    for (int i = 0; i < defs_.size(); ++i) {
        const int c = known ? rows_->columnIndex(defs_[i].layout.trueColumn) : -1;
        source_[i] = c;
        // Before the table is open every column shows (with no rows); afterwards
        // a column naming a data column the table lacks is left out.
        if (!known || c >= 0)
            visible_.push_back(i);
    }
}

// Continuing that example with the check column on, view column 2 becomes 1 and yields definition
// 2. The check column itself gives -1, as does a column out of range.
int GridTableModel::defIndex(int column) const
{
    const int c = column - (checkColumn_ ? 1 : 0);
    if (c < 0 || c >= visible_.size())
        return -1;
    return visible_[c];
}

const GridColumnDef* GridTableModel::def(int column) const
{
    const int s = defIndex(column);
    return s < 0 ? nullptr : &defs_[s];
}

// The way back from defIndex; a definition left out of the view gives -1.
int GridTableModel::columnOfDef(int defIndex) const
{
    const int c = int(visible_.indexOf(defIndex));
    return c < 0 ? -1 : c + (checkColumn_ ? 1 : 0);
}

int GridTableModel::columnOf(const QString& dataColumn) const
{
    for (int i = 0; i < visible_.size(); ++i)
        if (defs_[visible_[i]].layout.trueColumn.compare(dataColumn, Qt::CaseInsensitive) == 0)
            return i + (checkColumn_ ? 1 : 0);
    return -1;
}

QStringList GridTableModel::missingColumns() const
{
    QStringList out;
    // While the table is closed source_ holds -1 throughout, which says nothing about missing
    // columns, so none are reported.
    if (!rows_ || !rows_->isOpen())
        return out;
    for (int i = 0; i < defs_.size(); ++i)
        if (source_[i] < 0)
            out << defs_[i].layout.trueColumn;
    return out;
}

void GridTableModel::setCheckColumn(bool on)
{
    if (on == checkColumn_)
        return;
    // Switching shifts the other columns by one, hence the full reset. The row checks themselves
    // are kept.
    beginResetModel();
    checkColumn_ = on;
    endResetModel();
}

// checked_ may be shorter than the table; rows past its end count as unchecked.
bool GridTableModel::isRowChecked(int row) const { return row >= 0 && row < checked_.size() && checked_[row]; }

void GridTableModel::setRowChecked(int row, bool checked)
{
    if (row < 0 || row >= rowCount())
        return;
    if (checked_.size() < rowCount())
        checked_.resize(rowCount());
    checked_[row] = checked;
    if (checkColumn_)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void GridTableModel::setAllChecked(bool checked)
{
    checked_.fill(checked, rowCount());
    if (checkColumn_ && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

QVector<int> GridTableModel::checkedRows() const
{
    QVector<int> out;
    // Both limits are needed: checked_ can be shorter than the table, or longer if rows left the
    // row set directly.
    for (int r = 0; r < checked_.size() && r < rowCount(); ++r)
        if (checked_[r])
            out << r;
    return out;
}

void GridTableModel::setReadOnly(bool on)
{
    readOnly_ = on;
    // Flags have no change signal of their own, so all cells are announced as changed to make the
    // views look again.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridTableModel::setFooters(QVector<GridFooterDef> footers)
{
    footers_ = std::move(footers);
    invalidateFooters();
}

void GridTableModel::invalidateFooters()
{
    // The flag goes up before the signal, since a listener may call footerText at once.
    footersDirty_ = true;
    emit footersChanged();
}

QString GridTableModel::footerText(int column) const
{
    const int s = defIndex(column);
    if (s < 0)
        return {};
    // The first request after a change computes the footers of all columns in one go; later ones
    // read the stored texts. With two footers on one column the later text replaces the earlier.
    if (footersDirty_) {
        footerTexts_.fill(QString(), defs_.size());
        for (const GridFooterDef& f : footers_) {
            if (f.column < 0 || f.column >= defs_.size())
                continue;
            SummaryAccumulator acc(f.kind);
            const int src = source_[f.column];
            if (src >= 0 && rows_)
                for (int r = 0; r < rows_->rowCount(); ++r)
                    acc.add(rows_->value(r, src));
            if (const auto v = acc.result())
                footerTexts_[f.column] = SummaryText(f.kind, *v, f.format);
        }
        footersDirty_ = false;
    }
    return footerTexts_.value(s);
}

int GridTableModel::appendRow()
{
    if (!rows_ || !rows_->isOpen())
        return -1;
    const int row = rows_->rowCount();
    // Qt needs this call before the row set grows and endInsertRows after it.
    beginInsertRows({}, row, row);
    rows_->appendRow();
    // Extended only when it covers all earlier rows; a shorter list already means unchecked.
    if (checked_.size() == row)
        checked_.push_back(false);
    endInsertRows();
    invalidateFooters();
    return row;
}

void GridTableModel::appendRowsFrom(const RowSet& source, const QVector<int>& sourceRows)
{
    if (!rows_ || !rows_->isOpen() || sourceRows.isEmpty())
        return;
    QVector<int> from(rows_->columnCount());
    for (int c = 0; c < from.size(); ++c)
        from[c] = source.columnIndex(rows_->columns()[c].name);
    const int first = rows_->rowCount();
    beginInsertRows({}, first, first + int(sourceRows.size()) - 1);
    for (int r : sourceRows) {
        QVector<QVariant> values(from.size());
        for (int c = 0; c < from.size(); ++c)
            if (from[c] >= 0)
                values[c] = source.value(r, from[c]);
        if (checked_.size() == rows_->rowCount())
            checked_.push_back(false);
        rows_->appendRow(values);
    }
    endInsertRows();
    invalidateFooters();
}

int GridTableModel::insertRow(int before)
{
    if (!rows_ || !rows_->isOpen())
        return -1;
    // A position outside the table, such as -1 or one past the end, appends instead, so the
    // returned row can differ from the one asked for.
    if (before < 0 || before >= rows_->rowCount())
        return appendRow();
    beginInsertRows({}, before, before);
    rows_->insertRow(before);
    // Moves the later checks along with their rows: {on, off, on} with an insert at 1 becomes {on,
    // off, off, on}.
    if (checked_.size() >= before)
        checked_.insert(before, false);
    endInsertRows();
    invalidateFooters();
    return before;
}

void GridTableModel::removeRows(QVector<int> rows)
{
    if (!rows_)
        return;
    // Removing from the bottom up keeps the remaining numbers valid: {1, 3, 1} becomes {3, 1}.
    // Upwards, taking out row 1 would turn the old row 4 into row 3, and a duplicate would remove
    // a second row.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        if (r < 0 || r >= rows_->rowCount())
            continue;
        beginRemoveRows({}, r, r);
        rows_->removeRow(r);
        if (r < checked_.size())
            checked_.remove(r);
        endRemoveRows();
    }
    invalidateFooters();
}

int GridTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children.
    if (parent.isValid() || !rows_ || !rows_->isOpen())
        return 0;
    return rows_->rowCount();
}

int GridTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(visible_.size()) + (checkColumn_ ? 1 : 0);
}

namespace {

bool IsNumberKind(EditorKind kind) { return kind == EditorKind::Money || kind == EditorKind::Calculator; }

// Numbers are compared as numbers, so 1, "1" and 1.0 are equal; other values are compared as text.
// Null matches nothing, so an empty cell doesn't pick up a list entry.
bool ValuesEqual(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

QString GridTableModel::displayText(int row, int column) const
{
    const int s = defIndex(column);
    if (s < 0 || !rows_ || source_[s] < 0)
        return {};
    const GridColumnDef& sp = defs_[s];
    const QVariant v = rows_->value(row, source_[s]);
    switch (sp.kind) {
    case EditorKind::CheckBox:
    case EditorKind::Picture:
        return {};
    case EditorKind::ValueList:
        for (const ValueListEntry& e : sp.valueList)
            if (ValuesEqual(e.value, v))
                return e.description;
        return {};
    case EditorKind::Money: {
        if (v.isNull() || v.toString().isEmpty())
            return {};
        const double n = v.toDouble();
        if (ShowsPrice(sp.layout))
            return FormatPriceNumber(n, sp.layout.displayFormat, sp.layout.decimals);
        if (!sp.layout.displayFormat.isEmpty())
            return FormatDisplayNumber(n, sp.layout.displayFormat);
        return QString::number(n, 'f', std::max(0, sp.layout.decimals));
    }
    case EditorKind::Calculator:
        if (v.isNull())
            return {};
        return QString::number(v.toDouble(), 'g', 15);
    case EditorKind::Date: {
        const QString t = v.toString();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return t.left(10);
    }
    default:
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !rows_ || index.row() >= rowCount())
        return {};
    const int column = index.column();
    if (checkColumn_ && column == 0) {
        if (role == Qt::CheckStateRole)
            return isRowChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        // Tells the delegate that no definition belongs here, so it falls back to the standard
        // drawing and editing.
        if (role == DefRole)
            return -1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    const int s = defIndex(column);
    if (s < 0)
        return {};
    const GridColumnDef& sp = defs_[s];
    const int src = source_[s];
    switch (role) {
    case DefRole:
        return s;
    case Qt::DisplayRole:
        return displayText(index.row(), column);
    // Editors get the raw value: a cell showing 3.34 still opens with 3.337.
    case Qt::EditRole:
        return src < 0 ? QVariant() : rows_->value(index.row(), src);
    // Any non-zero number counts as checked; null converts to 0 and shows unchecked.
    case Qt::CheckStateRole:
        if (sp.kind == EditorKind::CheckBox && src >= 0)
            return rows_->value(index.row(), src).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (sp.kind == EditorKind::ValueList && src >= 0) {
            const QVariant v = rows_->value(index.row(), src);
            for (const ValueListEntry& e : sp.valueList)
                if (ValuesEqual(e.value, v))
                    return e.icon;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (IsNumberKind(sp.kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (sp.kind == EditorKind::CheckBox || sp.kind == EditorKind::ValueList || sp.kind == EditorKind::Date)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool GridTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !rows_ || index.row() >= rowCount())
        return false;
    if (checkColumn_ && index.column() == 0) {
        if (role != Qt::CheckStateRole)
            return false;
        setRowChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    const int s = defIndex(index.column());
    if (s < 0 || source_[s] < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumnDef& sp = defs_[s];
    QVariant stored = value;
    if (role == Qt::CheckStateRole) {
        if (sp.kind != EditorKind::CheckBox)
            return false;
        stored = value.toInt() == Qt::Checked ? 1 : 0;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (IsNumberKind(sp.kind)) {
        if (value.isNull() || value.toString().trimmed().isEmpty()) {
            stored = QVariant();
        } else {
            bool ok = false;
            // A pasted or typed text may hold a Chinese input method's full-width digits.
            const double n = value.typeId() == QMetaType::QString
                ? FoldTypedNumber(value.toString()).trimmed().toDouble(&ok)
                : value.toDouble(&ok);
            if (!ok)
                return false;
            stored = n;
        }
    } else if (sp.kind == EditorKind::Date) {
        if (value.typeId() == QMetaType::QDate)
            stored = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (value.typeId() == QMetaType::QDateTime)
            stored = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    }
    rows_->setValue(index.row(), source_[s], stored);
    emit dataChanged(index, index);
    invalidateFooters();
    return true;
}

// Writes by data column name and skips the flags and conversions of setData, so it also reaches
// read-only columns and those the view doesn't show. The value must already have its stored form.
bool GridTableModel::setCellValue(int row, const QString& column, const QVariant& value)
{
    if (!rows_ || row < 0 || row >= rows_->rowCount() || !rows_->hasColumn(column))
        return false;
    rows_->setValue(row, column, value);
    // The written column may have no place in the view, so the whole row is announced.
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    invalidateFooters();
    return true;
}

// For values written straight to the row set: repaints the row and renews the footers without
// storing anything.
void GridTableModel::refreshRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    invalidateFooters();
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Comes before the read-only test, so rows can still be ticked in a read-only grid.
    if (checkColumn_ && index.column() == 0)
        return f | Qt::ItemIsUserCheckable;
    const GridColumnDef* sp = def(index.column());
    if (!sp || readOnly_ || sp->layout.readOnly)
        return f;
    // Check boxes are checkable but not editable, so no editor opens and the delegate toggles them
    // in place. Pictures get neither flag.
    if (sp->kind == EditorKind::CheckBox)
        return f | Qt::ItemIsUserCheckable;
    if (sp->kind != EditorKind::Picture)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (checkColumn_ && section == 0)
        return QString();
    const GridColumnDef* sp = def(section);
    return sp ? sp->layout.caption : QString();
}
