/*
 * Numbers, saves and arranges the category trees of goods and customers. A level code holds two
 * characters per level and begins with the parent's code, so it spells out the path from the top.
 * SaveCategoryRecord sends an add to InsertCategory, which reads the largest sibling code, has
 * NextLevelCode count it up and inserts the row; an edit goes straight to UpdateRecord and leaves
 * the level code alone. ArrangeCategories works the other way, turning loaded rows into nodes with
 * parent indexes.
 */
#include "core/master/category_codes.h"

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/record_writes.h"
#include "core/master/name_code.h"

#include <QHash>

namespace {

// The counting order of level codes. The largest sibling is found with SQL max, so the database
// must likewise sort digits before letters.
const QString kAlphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

// A code no category can bear: the duplicate check of an add without a typed
// code must match nothing (an empty condition would match every row).
const QString kNoCodeSentinel = QStringLiteral("\x01-no-code-\x01");

// max() over no rows yields NULL; as an empty string it tells NextLevelCode that there is no
// sibling yet.
QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// Its id -1 equals the parentid of top-level categories, which is how ArrangeCategories comes to
// hang them under it.
CategoryNodeData CategoryRootNode()
{
    return {-1, -1, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("-1")};
}

const CategoryKind& GoodsCategories()
{
    static const CategoryKind kind{QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"),
                                   QStringLiteral("产品分类"), AuthModule::GoodsCategories};
    return kind;
}

const CategoryKind& CustomerCategories()
{
    static const CategoryKind kind{QStringLiteral("aa_companytype"), QStringLiteral("companytypeid"),
                                   QStringLiteral("客户分类"), AuthModule::CustomerCategories};
    return kind;
}

// Null for a table that is neither of the two; otherwise the pointer is to a static object and
// stays valid.
const CategoryKind* CategoryKindOf(const QString& table)
{
    for (const CategoryKind* kind : {&GoodsCategories(), &CustomerCategories()})
        if (kind->table.compare(table, Qt::CaseInsensitive) == 0)
            return kind;
    return nullptr;
}

// Counts up the last two characters of largestSibling and puts them behind parentCode. Under
// parent 01, no sibling gives 0101, 0109 gives 010a, 010z carries to 0110, and 01zz gives nullopt.
// One parent can therefore number 1295 children, 01 to zz.
std::optional<QString> NextLevelCode(const QString& parentCode, const QString& largestSibling)
{
    if (largestSibling.size() < 2)
        return parentCode + QStringLiteral("01");
    QChar high = largestSibling.at(largestSibling.size() - 2);
    QChar low = largestSibling.back();
    const auto following = [](QChar c) {
        const qsizetype at = kAlphabet.indexOf(c);
        return at >= 0 && at + 1 < kAlphabet.size() ? kAlphabet.at(at + 1) : QChar();
    };
    if (low == u'z' && high == u'z')
        return std::nullopt;
    if (low == u'z') {
        low = u'0';
        high = following(high);
    } else {
        low = following(low);
    }
    if (high.isNull() || low.isNull()) // a character outside the alphabet cannot be continued
        return std::nullopt;
    return parentCode + high + low;
}

// values must supply name, namecode and parentid in that order, since the level code and table
// code are appended to it. duplicateCondition must not be empty: it is used in the count here and
// again by InsertRecord.
Outcome InsertCategory(const Database& db, const QString& table, const QString& values, const QString& duplicateCondition,
                       const QString& keyColumn, int parentId, const QString& tableCode)
{
    QString code;
    try {
        PooledConnection con = db.data();
        QString parentCode;
        QString largest;
        if (parentId == -1) {
            largest = Text(con->scalar("select max(levelcode) as mLV from " + table + " where parentid=-1"));
        } else {
            const RowSet parent =
                con->query("select levelcode from " + table + " where " + keyColumn + "=" + QString::number(parentId));
            // A parent that is not found leaves parentCode empty; for a parentId above 0 the count
            // further down then refuses the add, so the code worked out meanwhile is not used.
            if (parent.rowCount() > 0)
                parentCode = parent.text(0, QStringLiteral("levelcode"));
            // Each underscore matches exactly one character, which limits the search to direct
            // children: under 01 it finds 0102 but not 010203.
            largest = Text(con->scalar("select max(levelcode) as mLV from " + table + " where levelcode like '"
                                       + SqlQuote(parentCode) + "__'"));
        }
        const std::optional<QString> next = NextLevelCode(parentCode, largest);
        if (!next)
            return Outcome::refused(kCategoryOverflow);
        code = *next;
        if (con->scalar("select count(" + keyColumn + ") as iCnt from " + table + " where " + duplicateCondition).toInt()
            > 0)
            return Outcome::refused(kCategoryCodeTaken);
        if (parentId > 0
            && con->scalar("select count(" + keyColumn + ") as iCnt from " + table + " where " + keyColumn + "="
                           + QString::number(parentId))
                       .toInt()
                == 0)
            return Outcome::refused(kCategoryParentGone);
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10001"), QString::fromUtf8(e.what()));
        return Outcome::failed(QStringLiteral("保存失败！"));
    }
    InsertRecordArgs insert;
    insert.table = table;
    insert.columns = QStringLiteral("name,namecode,parentid,levelcode,tablecode");
    // Without a typed code the new level code serves as the table code too.
    insert.values = values + ",'" + code + "','" + (tableCode.isEmpty() ? code : SqlQuote(tableCode)) + "'";
    insert.duplicateCondition = duplicateCondition;
    insert.keyColumn = keyColumn;
    return InsertRecord(db, insert);
}

bool CategoryChanged(const CategorySave& save)
{
    return save.name != save.lastName || save.code != save.lastCode;
}

// Mode 2 edits the record named by key; any other mode adds one.
Outcome SaveCategoryRecord(const Database& db, const CategorySave& save)
{
    const QString nameCode = NameCode(save.name);
    if (save.mode != 2) {
        const QString values = "'" + SqlQuote(save.name) + "','" + SqlQuote(nameCode) + "',"
            + QString::number(save.parentId);
        const QString duplicate =
            "tablecode='" + SqlQuote(save.code.isEmpty() ? kNoCodeSentinel : save.code) + "'";
        return InsertCategory(db, save.table, values, duplicate, save.keyColumn, save.parentId, save.code);
    }
    if (!CategoryChanged(save))
        return Outcome::nothingToDo();
    QString assignments;
    // namecode is derived from the name, so the two are written together or not at all.
    if (save.name != save.lastName)
        assignments += "name='" + SqlQuote(save.name) + "',namecode='" + SqlQuote(nameCode) + "',";
    assignments += "tablecode='" + SqlQuote(save.code) + "'";
    const QString keyCondition = save.keyColumn + "=" + QString::number(save.key);
    UpdateRecordArgs update;
    update.table = save.table;
    update.assignments = assignments;
    update.existCondition = keyCondition;
    // With the code unchanged, a search for it would find the record being edited and report it as
    // its own duplicate. The condition used instead matches nothing as long as stored keys are not
    // negative.
    update.duplicateCondition =
        save.code != save.lastCode ? "tablecode='" + SqlQuote(save.code) + "'" : save.keyColumn + "<0";
    update.updateCondition = keyCondition;
    update.keyColumn = save.keyColumn;
    return UpdateRecord(db, update);
}

// parentIndex runs parallel to nodes and holds the position of the parent, or -1 at top level. It
// takes two passes because a child may come before its parent in rows: the first fills byKey, the
// second links.
CategoryForest ArrangeCategories(const RowSet& rows, bool withRoot, const QString& keyColumn)
{
    CategoryForest forest;
    QHash<int, int> byKey; // key -> node index
    if (withRoot) {
        forest.nodes.append(CategoryRootNode());
        forest.parentIndex.append(-1);
        byKey.insert(-1, 0);
    }
    for (int r = 0; r < rows.rowCount(); ++r) {
        CategoryNodeData node;
        node.id = rows.integer(r, keyColumn);
        node.parentid = rows.integer(r, QStringLiteral("parentid"));
        node.name = rows.text(r, QStringLiteral("name"));
        node.levelcode = rows.text(r, QStringLiteral("levelcode"));
        node.tablecode = rows.text(r, QStringLiteral("tablecode"));
        byKey.insert(node.id, int(forest.nodes.size())); // a repeated key indexes its last node
        forest.nodes.append(node);
        forest.parentIndex.append(-1);
    }
    // Move each node under its parent in row order, never under itself or one
    // of its own descendants (in a loop of parent keys, the node that would close
    // the loop stays at top level).
    const auto isAncestorOrSelf = [&](int candidate, int node) {
        // This climb ends because no link that would close a loop is ever stored.
        for (int at = candidate; at >= 0; at = forest.parentIndex.at(at))
            if (at == node)
                return true;
        return false;
    };
    const int first = withRoot ? 1 : 0;
    for (int i = first; i < forest.nodes.size(); ++i) {
        const auto parent = byKey.constFind(forest.nodes.at(i).parentid);
        // A row whose parent key is unknown stays at top level, beside the root if there is one.
        // If row A names B as parent and B names A, A is linked under B first, and B then stays at
        // top level.
        if (parent == byKey.cend() || isAncestorOrSelf(*parent, i))
            continue;
        forest.parentIndex[i] = *parent;
    }
    return forest;
}
