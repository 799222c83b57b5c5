#pragma once
// The date-range tree of the receipt register and the system log: the root
// "全部" with one child per range ("今日", "昨日", …). A click chooses a node.

#include <QStringList>
#include <QTreeWidget>

class DateRangeTree : public QTreeWidget {
    Q_OBJECT
public:
    DateRangeTree(const QStringList& nodes, QWidget* parent = nullptr);

    // Selects the node at tree position (0: the root, 1: the first range).
    void select(int position);
    // The caption of the selected range; empty for the root or no selection.
    QString rangeCaption() const;

signals:
    // A node was clicked (position as for select).
    void nodeChosen(int position);
};
