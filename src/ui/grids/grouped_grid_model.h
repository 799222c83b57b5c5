#pragma once
// Grouping of a grid by one column for the statistics windows: the rows of the
// grid model gathered by the value of the grouping column (groups ordered by
// their values, numbers inside a value by size), each group opened by its own
// row (the group value and the summaries placed in the group row) and closed
// by a footer row with the group's other summaries. A collapsed group shows
// its own row only. Read-only.

#include "ui/grids/grid_model.h"

#include <QSet>
#include <QVector>

struct GroupSummaryDef {
    int column = -1;  // def index of the summed column
    SummaryKind kind = SummaryKind::None;
    SummaryPosition position = SummaryPosition::Footer;
    QString format;
};

class GroupedGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class RowKind { Group, Data, GroupFooter };

    explicit GroupedGridModel(GridTableModel* source, QObject* parent = nullptr);

    // groupDef: def index of the grouping column.
    void setGrouping(int groupDef, QVector<GroupSummaryDef> summaries);
    GridTableModel* source() const { return source_; }
    int groupCount() const { return int(groups_.size()); }

    // Collapses or expands every group ("收拢" / "展开").
    void setAllCollapsed(bool collapsed);
    // Collapses an expanded group or expands a collapsed one, given its row.
    void toggleGroupAt(int row);
    bool isGroupCollapsed(int group) const { return collapsed_.contains(groups_.at(group).value); }

    RowKind rowKind(int row) const { return rows_.at(row).kind; }
    // The source row of a data row, -1 for group and footer rows.
    int sourceRow(int row) const { return rows_.at(row).kind == RowKind::Data ? rows_.at(row).source : -1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Entry {
        RowKind kind;
        int source; // data row: source row; group rows: group index
    };
    struct Group {
        QString value;
        QVector<int> rows;
        QHash<int, QString> groupRowTexts;  // def index -> text in the group row
        QHash<int, QString> footerTexts;    // def index -> text in the footer row
    };
    void rebuild();
    QString groupText(const Group& g, int column) const;

    GridTableModel* source_;
    int groupDef_ = -1;
    QVector<GroupSummaryDef> summaries_;
    QVector<Group> groups_;
    QSet<QString> collapsed_; // group values
    QVector<Entry> rows_;
    QVector<int> dataNumbers_; // row -> 1-based number of a data row, 0 otherwise
};
