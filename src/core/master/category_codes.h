#pragma once
// Category trees of goods (aa_goodstype) and customers (aa_companytype).
// A category knows its parent by parentid and carries a level code that spells
// its whole path: two characters per level from the alphabet 0-9a-z, handed
// out in order under each parent ("01", "02" … "0z", "10" … "zz"). A branch is
// then selected by one prefix match on the level code.

#include "core/common/outcome.h"
#include "core/auth/authority.h"
#include "core/db/database.h"
#include "core/db/row_set.h"

#include <QString>
#include <QVector>
#include <optional>

// What one tree node carries.
struct CategoryNodeData {
    int id = 0;
    int parentid = -1;
    QString name;
    QString levelcode;
    QString tablecode;
};

// The root node "全部" of trees that offer one (id -1).
CategoryNodeData CategoryRootNode();

// The two category tables and what goes with them.
struct CategoryKind {
    QString table;
    QString keyColumn;
    QString caption;        // window caption ("产品分类" / "客户分类")
    AuthModule module;      // authority module of the window and its commands
};
const CategoryKind& GoodsCategories();
const CategoryKind& CustomerCategories();
// The kind of a category table; nullptr for any other table.
const CategoryKind* CategoryKindOf(const QString& table);

// The messages of a failed allocation.
inline const QString kCategoryOverflow = QStringLiteral("节点溢出！");
inline const QString kCategoryCodeTaken = QStringLiteral("编号重复，请重新输入！");
inline const QString kCategoryParentGone = QStringLiteral("您所选择的隶属于(父项)已被其他用户删除，请重新选择！");

// The level code after the largest sibling code (empty: the first child "01")
// under the parent code; nothing when the parent has no free segment left.
std::optional<QString> NextLevelCode(const QString& parentCode, const QString& largestSibling);

// Allocates the next level code under parentId (-1: top level) and inserts the
// category: values are the quoted "name,namecode,parentid" values, the column
// list gets levelcode and tablecode (the typed code, or the level code when
// none was typed).
Outcome InsertCategory(const Database& db, const QString& table, const QString& values, const QString& duplicateCondition,
                       const QString& keyColumn, int parentId, const QString& tableCode);

// One save of the category edit dialog.
struct CategorySave {
    QString table;
    QString keyColumn;
    int mode = 0;          // 0 add a sibling, 1 add a child, 2 change
    int key = 0;           // the changed record (mode 2)
    int parentId = -1;
    QString name;
    QString code;          // typed code ("" lets the allocator choose it on adding)
    QString lastName;      // name and code as last loaded or saved (mode 2)
    QString lastCode;
};

// Whether the name or the code differs from the last loaded or saved values.
bool CategoryChanged(const CategorySave& save);

// Adds or changes the category (the name must not be empty); nothing to do
// when a change changed nothing.
Outcome SaveCategoryRecord(const Database& db, const CategorySave& save);

// The tree shape of category rows: each row's node and the index of its
// parent among the nodes (-1 at top level). With a root it is node 0, and a
// row whose parent is missing (or itself) stays at top level. Children keep
// the order of the rows.
struct CategoryForest {
    QVector<CategoryNodeData> nodes;
    QVector<int> parentIndex;
};
CategoryForest ArrangeCategories(const RowSet& rows, bool withRoot, const QString& keyColumn);
