/*
 * Runs category saves against a test database and checks the codes they leave behind, next to two
 * tests that need no database: code counting and tree arranging. The database tests first
 * construct TestDatabases, send requests built by Add through SaveCategoryRecord, then read the
 * table back with Stored. Results are compared by position, which works because Stored sorts by
 * key and new keys come after the existing ones. Refusals are told apart by their message text.
 */
#include "core/db/load_rows.h"
#include "core/master/category_codes.h"
#include "core/master/name_code.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// A plain copy of one category row, so that a test can keep a state from before a save and compare
// it with a later one.
struct StoredCategory {
    int id = 0;
    int parentid = 0;
    QString name, namecode, levelcode, tablecode;
};

// Reads the whole table in ascending key order, so index 0 is the category added first. A failed
// load is recorded as a test failure, but the function still returns the rows it has; callers that
// index the result check its size first where the count matters.
QVector<StoredCategory> Stored(const QString& table = QStringLiteral("aa_goodstype"),
                               const QString& key = QStringLiteral("goodstypeid"))
{
    RowSet rows;
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, table, "*", key + " asc").ok);
    QVector<StoredCategory> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.append({rows.integer(r, key), rows.integer(r, "parentid"), rows.text(r, "name"), rows.text(r, "namecode"),
                    rows.text(r, "levelcode"), rows.text(r, "tablecode")});
    return out;
}

// Builds a save request. The tests use mode 0 with parent -1 for a top-level category, 1 with a
// real parent key for a child, and 2 for a change. A change also needs key, lastName and lastCode,
// which the caller sets afterwards.
CategorySave Add(int parentId, const QString& name, const QString& code = {}, int mode = 0)
{
    CategorySave save;
    save.table = "aa_goodstype";
    save.keyColumn = "goodstypeid";
    save.mode = mode;
    save.parentId = parentId;
    save.name = name;
    save.code = code;
    return save;
}

// Builds category rows in memory. The values in each row must follow the column order given here:
// key, parent, name, levelcode, tablecode.
RowSet CategoryRows(const QVector<QVector<QVariant>>& rows)
{
    RowSet set;
    set.assign({{"goodstypeid", ColumnType::Integer},
                {"parentid", ColumnType::Integer},
                {"name", ColumnType::Text},
                {"levelcode", ColumnType::Text},
                {"tablecode", ColumnType::Text}},
               rows);
    return set;
}

} // namespace

// A level code is the parent's code plus two characters counted in base 36, digits before letters.
// With no sibling the count starts at 01; after 0109 comes 010a, and in 01019z the last pair 9z
// carries over to a0.
TEST(CategoryCodes, NextLevelCodeWalksTheAlphabet)
{
    const struct {
        QString parent, largest, next;
    } cases[] = {
        {"", "", "01"},       {"01", "", "0101"},     {"", "01", "02"},       {"01", "0109", "010a"},
        {"", "0z", "10"},     {"", "yz", "z0"},       {"0a", "0a0y", "0a0z"}, {"", "1z", "20"},
        {"0101", "01019z", "0101a0"},
    };
    // A missing result is turned into a readable text, so an unexpected overflow shows up as a
    // failed comparison with its input instead of reading an empty optional.
    for (const auto& c : cases)
        EXPECT_EQ(NextLevelCode(c.parent, c.largest).value_or("<overflow>"), c.next) << c.parent.toStdString()
                                                                                      << " / " << c.largest.toStdString();
    // zz is the last of the two-character codes. The count must stop there: a third character
    // would break the fixed width of a level, and a carry under 01 would run into the parent's
    // part.
    EXPECT_FALSE(NextLevelCode("", "zz").has_value());
    EXPECT_FALSE(NextLevelCode("01", "01zz").has_value());
}

TEST(CategoryCodes, AddingAllocatesCodesUnderTheParent)
{
    TestDatabases dbs;
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(-1, "五金")).isOk());
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(-1, "电器", "A1")).isOk());
    // The children need the key the database really gave the first category, so it is read back
    // and not assumed to be 1.
    const int hardware = Stored().at(0).id;
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(hardware, "螺丝", {}, 1)).isOk());
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(hardware, "O'Brien 钉", "B'2", 1)).isOk());

    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 4);
    // An empty code stores the generated code in both columns; a typed one goes to tablecode only.
    EXPECT_EQ(rows[0].levelcode, "01");
    EXPECT_EQ(rows[0].tablecode, "01");
    EXPECT_EQ(rows[0].parentid, -1);
    EXPECT_EQ(rows[0].namecode, NameCode("五金"));
    // The typed code A1 does not disturb the counting: the second top-level category still gets
    // levelcode 02, and the children of 01 get 0101 and 0102.
    EXPECT_EQ(rows[1].levelcode, "02");
    EXPECT_EQ(rows[1].tablecode, "A1");
    EXPECT_EQ(rows[2].levelcode, "0101");
    EXPECT_EQ(rows[2].parentid, hardware);
    EXPECT_EQ(rows[3].levelcode, "0102");
    EXPECT_EQ(rows[3].tablecode, "B'2");
    EXPECT_EQ(rows[3].name, "O'Brien 钉");
}

TEST(CategoryCodes, AllocationContinuesFromTheLargestSiblingOnly)
{
    // These rows are inserted directly and not through a save, so the key counter is set to 4 by
    // hand. The next two saves then land behind them, at index 4 and 5.
    TestDatabases dbs;
    // Siblings of another parent and deeper codes must not count.
    dbs.execData("insert into aa_goodstype(goodstypeid,name,parentid,levelcode,tablecode) values"
                 " (1,'a',-1,'0y','0y'),(2,'b',1,'0y09','0y09'),(3,'c',2,'0y09zz','x'),(4,'d',-1,'yz','yz');"
                 "delete from xt_tablekey where tablename='aa_goodstype';"
                 "insert into xt_tablekey(tablename,maxkey) values ('aa_goodstype',4);");
    // The top-level siblings are 0y and yz. The larger one decides, so the new code is z0.
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(-1, "top")).isOk());
    // Category 1 has the one direct child 0y09, which gives 0y0a. Counting the grandchild 0y09zz
    // as well would spoil this.
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(1, "child", {}, 1)).isOk());
    // The only child of category 2 already ends in zz, so no code is left. The row count of 6
    // below, four seeded and two added, shows that the refusal stored nothing.
    EXPECT_EQ(SaveCategoryRecord(App().database, Add(2, "full", {}, 1)).message(), kCategoryOverflow);
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[4].levelcode, "z0");
    EXPECT_EQ(rows[5].levelcode, "0y0a");
}

TEST(CategoryCodes, AddingIsRefusedForTakenCodesAndVanishedParents)
{
    TestDatabases dbs;
    ASSERT_TRUE(SaveCategoryRecord(App().database, Add(-1, "五金", "K1")).isOk());
    EXPECT_EQ(SaveCategoryRecord(App().database, Add(-1, "别的", "K1")).message(), kCategoryCodeTaken);
    // No category has key 999, so there is no parent code to build on and the save is refused.
    EXPECT_EQ(SaveCategoryRecord(App().database, Add(999, "孤儿", {}, 1)).message(), kCategoryParentGone);
    // Two adds without a code never collide with each other.
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(-1, "一")).isOk());
    EXPECT_TRUE(SaveCategoryRecord(App().database, Add(-1, "二")).isOk());
    // K1 and the two categories without a typed code; the two refused saves left no row.
    EXPECT_EQ(Stored().size(), 3);
}

TEST(CategoryCodes, ChangingWritesOnlyWhatChanged)
{
    TestDatabases dbs;
    ASSERT_TRUE(SaveCategoryRecord(App().database, Add(-1, "五金", "K1")).isOk());
    ASSERT_TRUE(SaveCategoryRecord(App().database, Add(-1, "电器", "K2")).isOk());
    const auto before = Stored();
    // Puts a marker into namecode that no save would produce, so that a needless rewrite of the
    // initials becomes visible.
    dbs.execData("update aa_goodstype set namecode='keep' where goodstypeid=" + QString::number(before[0].id));

    CategorySave edit = Add(-1, "五金", "K9", 2);
    edit.key = before[0].id;
    // lastName and lastCode hold the values as they were loaded. What has changed is judged
    // against them, so here just the code counts as changed.
    edit.lastName = "五金";
    edit.lastCode = "K1";
    EXPECT_TRUE(SaveCategoryRecord(App().database, edit).isOk());
    auto rows = Stored();
    EXPECT_EQ(rows[0].tablecode, "K9");
    EXPECT_EQ(rows[0].namecode, "keep"); // the name was not written
    EXPECT_EQ(rows[0].levelcode, before[0].levelcode);

    // The row now holds K9, so the remembered code has to move along with it before the next
    // change.
    edit.lastCode = "K9";
    edit.code = "K2"; // taken by the other category
    EXPECT_EQ(SaveCategoryRecord(App().database, edit).message(), QStringLiteral("保存失败！该资料已存在！"));

    // Code and remembered code are equal again, which leaves the name as the one difference. This
    // time the initials must follow the new name.
    edit.code = "K9";
    edit.name = "五金工具";
    EXPECT_TRUE(SaveCategoryRecord(App().database, edit).isOk());
    rows = Stored();
    EXPECT_EQ(rows[0].name, "五金工具");
    EXPECT_EQ(rows[0].namecode, NameCode("五金工具"));

    // The name still differs from lastName, so there is something to write and the missing row is
    // noticed.
    edit.key = 4242;
    edit.name = "gone";
    EXPECT_EQ(SaveCategoryRecord(App().database, edit).message(), QStringLiteral("保存失败！该资料不存在！"));
}

TEST(CategoryCodes, NothingChangedIsNoWork)
{
    TestDatabases dbs;
    CategorySave edit = Add(-1, "五金", "K1", 2);
    edit.key = 77; // no such row: any database work would fail
    edit.lastName = "五金";
    edit.lastCode = "K1";
    EXPECT_FALSE(CategoryChanged(edit));
    // The outcome has a kind of its own, so a caller can tell an unchanged form from a failed
    // save.
    EXPECT_EQ(SaveCategoryRecord(App().database, edit).kind(), Outcome::Kind::NothingToDo);
}

TEST(CategoryCodes, ArrangeNestsByParentInRowOrder)
{
    const RowSet rows = CategoryRows({
        {1, -1, "A", "01", "01"},
        {3, 1, "A2", "0102", "0102"},
        {2, 1, "A1", "0101", "0101"},
        {4, 99, "orphan", "05", "05"},
        {5, 5, "self", "06", "06"},
        {6, 7, "loop1", "07", "07"},
        {7, 6, "loop2", "08", "08"},
        {8, 2, "A1a", "010101", "010101"},
    });
    // Parents are found by key wherever they stand in the rows: loop1 at index 5 gets index 6, a
    // later row. Category 8 has parent 2, which stands at index 2 because the rows keep their
    // order and are not sorted by key.
    const CategoryForest plain = ArrangeCategories(rows, false, "goodstypeid");
    ASSERT_EQ(plain.nodes.size(), 8);
    // In a loop of parents the node that would close it stays at top level.
    const QVector<int> expectedParents{-1, 0, 0, -1, -1, 6, -1, 2};
    EXPECT_EQ(plain.parentIndex, expectedParents);
    EXPECT_EQ(plain.nodes[1].name, "A2");
    EXPECT_EQ(plain.nodes[7].levelcode, "010101");

    // The added root takes index 0 and moves the others up by one, so the orphan is now at index
    // 4. Its id -1 is the value top-level categories hold as parentid.
    const CategoryForest rooted = ArrangeCategories(rows, true, "goodstypeid");
    ASSERT_EQ(rooted.nodes.size(), 9);
    EXPECT_EQ(rooted.nodes[0].name, "全部");
    EXPECT_EQ(rooted.nodes[0].id, -1);
    EXPECT_EQ(rooted.parentIndex[0], -1);
    EXPECT_EQ(rooted.parentIndex[1], 0); // top-level categories go under the root
    EXPECT_EQ(rooted.parentIndex[4], -1); // a missing parent stays at top level
}
