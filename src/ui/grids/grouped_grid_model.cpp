/*
 * Presents the rows of a GridTableModel in groups. The rebuild step collects source rows by the
 * text shown in the group column, sorts the groups and writes a flat list of headings, data rows
 * and group footers, from which data, flags and headerData answer. Entries hold source row numbers
 * and group indexes that are valid for one build only, so source changes, new groupings and
 * collapsing all rebuild the list inside a model reset. Columns are those of the source and keep
 * their numbers.
 */
#include "ui/grids/grouped_grid_model.h"

#include <QBrush>
#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <QFont>
#include <QHash>

GroupedGridModel::GroupedGridModel(GridTableModel* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source)
{
    auto reset = [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    };
    connect(source_, &QAbstractItemModel::modelReset, this, reset);
    connect(source_, &QAbstractItemModel::rowsInserted, this, reset);
    connect(source_, &QAbstractItemModel::rowsRemoved, this, reset);
    // Even one changed cell rebuilds everything, since it can move its row to another group or
    // alter a summary.
    connect(source_, &QAbstractItemModel::dataChanged, this, reset);
    rebuild();
}

// Both groupDef and the column of each summary are def indexes, which rebuild translates into
// model columns.
void GroupedGridModel::setGrouping(int groupDef, QVector<GroupSummaryDef> summaries)
{
    beginResetModel();
    groupDef_ = groupDef;
    summaries_ = std::move(summaries);
    rebuild();
    endResetModel();
}

// Collapsed groups are remembered by value, so the state outlasts a rebuild. Only groups present
// now are entered; a value that turns up later starts expanded.
void GroupedGridModel::setAllCollapsed(bool collapsed)
{
    beginResetModel();
    collapsed_.clear();
    // Has to come before rebuild, which clears groups_.
    if (collapsed)
        for (const Group& g : groups_)
            collapsed_.insert(g.value);
    rebuild();
    endResetModel();
}

void GroupedGridModel::toggleGroupAt(int row)
{
    if (row < 0 || row >= rows_.size() || rows_[row].kind != RowKind::Group)
        return;
    const QString value = groups_[rows_[row].source].value;
    beginResetModel();
    // remove returns false when the value was not collapsed, and it is then added, so one call
    // flips the state.
    if (!collapsed_.remove(value))
        collapsed_.insert(value);
    rebuild();
    endResetModel();
}

// Fills rows_ and dataNumbers_ in step, one number per entry, with 0 for headings and group
// footers.
void GroupedGridModel::rebuild()
{
    groups_.clear();
    rows_.clear();
    dataNumbers_.clear();
    RowSet* set = source_->rowSet();
    const int groupColumn = source_->columnOfDef(groupDef_);
    const int n = source_->rowCount();
    // Without a usable group column each source row appears once, numbered from 1.
    if (groupColumn < 0) {
        for (int r = 0; r < n; ++r) {
            rows_.push_back({RowKind::Data, r});
            dataNumbers_.push_back(r + 1);
        }
        return;
    }
    QHash<QString, int> byValue;
    for (int r = 0; r < n; ++r) {
        // Grouping goes by displayed text, so different stored values that look the same share a
        // group.
        const QString value = source_->displayText(r, groupColumn);
        auto it = byValue.find(value);
        if (it == byValue.end()) {
            it = byValue.insert(value, int(groups_.size()));
            groups_.push_back(Group{value, {}, {}, {}});
        }
        groups_[*it].rows.push_back(r);
    }
    // Groups in the order of their values, numbers by value.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Digits compare as numbers: 2 comes before 10.
    collator.setNumericMode(true);
    // Sorting makes the indexes in byValue stale. Entries are written only after it, when g is the
    // group's final index.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [&](const Group& a, const Group& b) { return collator.compare(a.value, b.value) < 0; });
    bool anyFooter = false;
    for (const GroupSummaryDef& s : summaries_)
        anyFooter = anyFooter || s.position == SummaryPosition::Footer;
    int number = 0;
    for (int g = 0; g < groups_.size(); ++g) {
        Group& group = groups_[g];
        // Worked out for collapsed groups too, because their heading still shows its summaries. A
        // summary without a result becomes an empty text.
        for (const GroupSummaryDef& s : summaries_) {
            const int column = source_->columnOfDef(s.column);
            SummaryAccumulator acc(s.kind);
            if (column >= 0 && set)
                for (int r : group.rows)
                    acc.add(source_->data(source_->index(r, column), Qt::EditRole));
            const auto v = acc.result();
            const QString text = v ? SummaryText(s.kind, *v, s.format) : QString();
            if (s.position == SummaryPosition::GroupRow)
                group.groupRowTexts[s.column] = text;
            else
                group.footerTexts[s.column] = text;
        }
        rows_.push_back({RowKind::Group, g});
        dataNumbers_.push_back(0);
        if (collapsed_.contains(group.value)) {
            // Collapsed rows still count: after a collapsed first group of 3 rows, the next
            // group's first row has number 4.
            number += int(group.rows.size());
            continue;
        }
        for (int r : group.rows) {
            rows_.push_back({RowKind::Data, r});
            dataNumbers_.push_back(++number);
        }
        // Reached by expanded groups only, so a collapsed group shows no footer row.
        if (anyFooter) {
            rows_.push_back({RowKind::GroupFooter, g});
            dataNumbers_.push_back(0);
        }
    }
}

int GroupedGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int GroupedGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->columnCount();
}

// The first column after any check column gets the heading: mark, caption, colon and value, then
// its own summary unless it is the group column itself. Other columns give just their summary, or
// an empty text.
QString GroupedGridModel::groupText(const Group& g, int column) const
{
    const int def = source_->defIndex(column);
    const int firstColumn = source_->hasCheckColumn() ? 1 : 0;
    QString text = g.groupRowTexts.value(def);
    if (column == firstColumn) {
        const GridColumnDef* gs = groupDef_ >= 0 ? &source_->defs()[groupDef_] : nullptr;
        const QString mark = collapsed_.contains(g.value) ? QStringLiteral("▸ ") : QStringLiteral("▾ ");
        QString head = mark + (gs ? gs->layout.caption : QString()) + QStringLiteral("：") + g.value;
        if (!text.isEmpty() && def != groupDef_)
            head += QStringLiteral("  ") + text;
        return head;
    }
    return text;
}

QVariant GroupedGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Entry& e = rows_[index.row()];
    // Data rows pass straight through to the source under their original row number.
    if (e.kind == RowKind::Data)
        return source_->data(source_->index(e.source, index.column()), role);
    const Group& g = groups_[e.source];
    const bool groupRow = e.kind == RowKind::Group;
    switch (role) {
    case Qt::DisplayRole:
        if (groupRow)
            return groupText(g, index.column());
        return g.footerTexts.value(source_->defIndex(index.column()));
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::ForegroundRole:
        return QBrush(groupRow ? QColor(Qt::blue) : QColor(Qt::magenta));
    case Qt::BackgroundRole:
        return groupRow ? QBrush(QColor(0xF0, 0xF0, 0xF0)) : QBrush(QColor(0xFF, 0xFF, 0xE1));
    case Qt::TextAlignmentRole: {
        const GridColumnDef* sp = source_->def(index.column());
        if (!groupRow && sp && (sp->kind == EditorKind::Money || sp->kind == EditorKind::Calculator))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

// Headings and footers can be clicked but not selected. The editable flag is left out for data
// rows as well, so a grouped grid opens no editors whatever the source allows.
Qt::ItemFlags GroupedGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (rows_[index.row()].kind != RowKind::Data)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant GroupedGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) {
            // Gives 0 past the end as well, so such a section stays blank like a heading.
            const int n = dataNumbers_.value(section);
            return n > 0 ? QVariant(n) : QVariant(QString());
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    return source_->headerData(section, orientation, role);
}
