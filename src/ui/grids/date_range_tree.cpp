/*
 * Shows a root with one child per range and translates between tree items and positions.
 */
#include "ui/grids/date_range_tree.h"

DateRangeTree::DateRangeTree(const QStringList& nodes, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(this, {QStringLiteral("全部")});
    for (const QString& node : nodes)
        new QTreeWidgetItem(root, {node});
    expandAll();
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // indexOfChild counts from 0, so the first range gives 0 + 1 = 1; the root has no parent
        // and gives 0.
        emit nodeChosen(item->parent() ? item->parent()->indexOfChild(item) + 1 : 0);
    });
}

// Emits no nodeChosen, which comes from clicks only.
void DateRangeTree::select(int position)
{
    QTreeWidgetItem* root = topLevelItem(0);
    setCurrentItem(position <= 0 ? root : root->child(position - 1));
}

QString DateRangeTree::rangeCaption() const
{
    const QTreeWidgetItem* node = currentItem();
    return node && node->parent() ? node->text(0) : QString();
}
