#include "ui/master/category_tree.h"

#include <QStyle>
#include <QTreeWidget>
#include <QVector>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

QIcon NodeIcon(const QTreeWidget* tree)
{
    // One picture for every node, another while it is selected.
    QIcon icon;
    icon.addPixmap(tree->style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal);
    icon.addPixmap(tree->style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    return icon;
}

} // namespace

void BuildCategoryTree(const RowSet& rows, int withRoot, QTreeWidget* tree, const QString& keyColumn)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    const CategoryForest forest = ArrangeCategories(rows, withRoot == 1, keyColumn);
    const QIcon icon = NodeIcon(tree);
    QVector<QTreeWidgetItem*> items(forest.nodes.size(), nullptr);
    // Parents come before their children only when the rows say so; create all
    // nodes first, then hang each under its parent in row order.
    for (int i = 0; i < forest.nodes.size(); ++i) {
        auto* item = new QTreeWidgetItem({forest.nodes.at(i).name});
        item->setData(0, kNodeRole, QVariant::fromValue(forest.nodes.at(i)));
        item->setIcon(0, icon);
        items[i] = item;
    }
    for (int i = 0; i < forest.nodes.size(); ++i) {
        const int parent = forest.parentIndex.at(i);
        if (parent >= 0)
            items.at(parent)->addChild(items.at(i));
        else
            tree->addTopLevelItem(items.at(i));
    }
    tree->collapseAll();
    if (withRoot == 1 && !items.isEmpty())
        tree->expandItem(items.first());
    tree->setUpdatesEnabled(true);
}

CategoryNodeData CategoryNodeOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kNodeRole).value<CategoryNodeData>() : CategoryNodeData{};
}
