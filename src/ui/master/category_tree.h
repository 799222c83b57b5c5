#pragma once
// Category trees in tree views: every category window, list and edit dialog
// fills its tree here, one node per category row nested by parentid, and
// reads the chosen node back.

#include "core/master/category_codes.h"

#include <QMetaType>

class QTreeWidget;
class QTreeWidgetItem;

Q_DECLARE_METATYPE(CategoryNodeData)

// Fills tree from the category rows (withRoot 1 adds "全部" on top), nested
// by parentid in the order of the rows, all collapsed but the root.
void BuildCategoryTree(const RowSet& rows, int withRoot, QTreeWidget* tree, const QString& keyColumn);

// The node data of a tree item (an empty record for nullptr).
CategoryNodeData CategoryNodeOf(const QTreeWidgetItem* item);
