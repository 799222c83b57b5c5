/*
 * Checks the rules behind the master data lists: how a typed search, a status or a category
 * becomes a condition, which paging buttons follow a load, how rows are deleted and refreshed, and
 * how goods are saved and looked up in receipts. Tests that need data create a TestDatabases
 * first, insert a few rows with fixed keys, and then load or write through App(). The search and
 * category tests share FindGoods, which returns names in key order, so their expected lists depend
 * on the goodsid values. The paging, delete walk, row copy, price and like text tests call the
 * functions directly, without a database. In the goods record test the steps build on each other,
 * as each update is compared with the row the step before it saved.
 */
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/master/goods_record.h"
#include "core/master/master_list_logic.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Names of the goods a search finds, in key order.
QStringList FindGoods(int item, const QString& text, const QString& extra = {})
{
    // item is a position in GoodsSearchItems(). An item that yields no condition fails the test
    // here, and value_or below then lets the load go on without a search.
    const std::optional<SqlCondition> condition = GoodsSearchCondition(item, text);
    EXPECT_TRUE(condition.has_value());
    RowSet rows;
    // extra is pasted behind 1=1, so it must be empty or begin with its own " and". It goes in as
    // fixed SQL text, unlike the typed text, which passes through GoodsSearchCondition.
    const LoadTotals totals = LoadRowsWhere(App().pagedDatabase(), rows, QueryMode::Plain, GoodsSource().from,
                                            GoodsSource().columns, QStringLiteral("goodsid asc"), false,
                                            QStringLiteral("goodsid"), 1,
                                            condition.value_or(SqlCondition{}) && SqlCondition::fixed("1=1" + extra));
    // A failed load would otherwise look like a search without hits and satisfy the case that
    // expects an empty list.
    EXPECT_TRUE(totals.ok);
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, "name");
    return names;
}

} // namespace

TEST(MasterListLogic, LikeTextEscapesWildcardsAndQuotes)
{
    // The strings are C++ literals, so "50\\%" is the text 50\%. The backslash is escaped too,
    // because it is the escape character itself: left single, it would take the character after it
    // along. In the last case both quotes are doubled while "%" and "_" each get a backslash.
    const struct {
        QString in, out;
    } cases[] = {
        {"abc", "abc"},
        {"O'Neil", "O''Neil"},
        {"50%", "50\\%"},
        {"a_b", "a\\_b"},
        {"c:\\tmp", "c:\\\\tmp"},
        {"'%_'", "''\\%\\_''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LikeText(c.in), c.out) << c.in.toStdString();
}

TEST(MasterListLogic, SearchFindsTextLiterallyWhateverItHolds)
{
    TestDatabases dbs;
    // Goods 2 and 3 are a pair for the wildcards: read as a pattern, "50%" would also match "500
    // off", and "x_y" would also match "xzy". They differ in useflag as well, which lets the
    // status cases tell them apart.
    dbs.execData("insert into aa_goods(goodsid,name,namecode,tablecode,goodsmodal,remark,useflag,goodstypeid) values"
                 " (1,'O''Neil bolt','ONB','G1','M8','',0,0),"
                 " (2,'ring 50% off','R','G2','x_y','',0,0),"
                 " (3,'ring 500 off','R','G3','xzy','',1,0),"
                 " (4,'plain','P','G4','','it''s here',1,0);");
    // Item 1 with "g" finds all four goods through their codes G1 to G4, although "plain" has no g
    // in its name, and in spite of the different case. Item 0 reaches the remark, so the
    // apostrophe also finds "plain".
    const struct {
        int item;
        QString text;
        QString extra;
        QStringList expected;
    } cases[] = {
        {0, "'", "", {"O'Neil bolt", "plain"}},           // apostrophe in a name and in a remark
        {2, "50%", "", {"ring 50% off"}},                   // "%" matches itself only
        {3, "x_y", "", {"ring 50% off"}},                   // "_" matches itself only
        {1, "g", "", {"O'Neil bolt", "ring 50% off", "ring 500 off", "plain"}},
        {2, "onb", "", {"O'Neil bolt"}},                    // initials
        {0, "', 1=1 or '", "", {}},                         // quotes stay text
        {0, "ring", StatusCondition(StatusFilter::InUse), {"ring 50% off"}},
        {0, "ring", StatusCondition(StatusFilter::Stopped), {"ring 500 off"}},
        {0, "", StatusCondition(StatusFilter::Stopped), {"ring 500 off", "plain"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindGoods(c.item, c.text, c.extra), c.expected) << c.item << " " << c.text.toStdString();
    // No condition and an empty condition are different answers. The last item returns nullopt,
    // which a caller has to test for before using it; an empty text under item 4 returns a
    // condition that can still be combined with others.
    EXPECT_FALSE(GoodsSearchCondition(GoodsSearchItems().size() - 1, "x").has_value()); // 显示全部
    EXPECT_EQ(GoodsSearchCondition(4, ""), SqlCondition{}); // every row
}

TEST(MasterListLogic, CategoryConditionTakesTheCategoryAndEverythingBelow)
{
    TestDatabases dbs;
    // A level code starts with the code of its parent: 001001 lies below 001. Goods 4 has
    // goodstypeid 0, which matches no category row.
    dbs.execData("insert into aa_goodstype(goodstypeid,name,parentid,levelcode,tablecode) values"
                 " (1,'A',-1,'001','001'),(2,'A1',1,'001001','001001'),(3,'B',-1,'002','002'),"
                 " (4,'odd',-1,'00_','00_');"
                 "insert into aa_goods(goodsid,name,goodstypeid) values (1,'a',1),(2,'a1',2),(3,'b',3),(4,'none',0),"
                 " (5,'odd',4);");
    // The empty search under item 4 adds no restriction, so the category alone decides. Code 001
    // takes goods 1 directly and goods 2 through 001001.
    EXPECT_EQ(FindGoods(4, "", CategoryCondition("001")), (QStringList{"a", "a1"}));
    EXPECT_EQ(FindGoods(4, "", CategoryCondition("001001")), (QStringList{"a1"}));
    // As a pattern, 00_ would match 001 and 002 too; it has to be taken literally. The empty code
    // below sets no limit and so includes goods 4, which has no category.
    EXPECT_EQ(FindGoods(4, "", CategoryCondition("00_")), (QStringList{"odd"}));
    EXPECT_EQ(FindGoods(4, "", CategoryCondition("")).size(), 5);
}

TEST(MasterListLogic, PagingButtonsAfterALoad)
{
    struct B {
        bool first, previous, next, last, all;
    };
    // The fifth flag is true where there is more than one page and the action is not All, whatever
    // allBefore held: it turns from false to true in the first row and from true to false in the
    // second. With one page or none, all five flags are false.
    const struct {
        int page;
        PageAction action;
        int totalPages;
        bool allBefore;
        int expectedPage;
        B buttons;
    } cases[] = {
        {1, PageAction::First, 3, false, 1, {false, false, true, true, true}},
        {1, PageAction::First, 1, true, 1, {false, false, false, false, false}},
        {1, PageAction::First, 0, true, 1, {false, false, false, false, false}},
        {2, PageAction::Next, 3, true, 2, {true, true, true, true, true}},
        {3, PageAction::Next, 3, true, 3, {true, true, false, false, true}},
        {4, PageAction::Next, 3, true, 3, {true, true, false, false, true}}, // lowered to the last page
        {3, PageAction::Last, 3, true, 3, {true, true, false, false, true}},
        {2, PageAction::Previous, 3, true, 2, {true, true, true, true, true}},
        {1, PageAction::Previous, 3, true, 1, {false, false, true, true, true}},
        {1, PageAction::All, 3, true, 1, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        const PagingResult r = PagingAfterLoad(c.page, c.action, c.totalPages, 0, c.allBefore);
        // Adds the page and action to the message of any check below, which would otherwise not
        // tell which case failed.
        SCOPED_TRACE(testing::Message() << "page " << c.page << " action " << int(c.action));
        EXPECT_EQ(r.page, c.expectedPage);
        EXPECT_EQ(r.buttons.first, c.buttons.first);
        EXPECT_EQ(r.buttons.previous, c.buttons.previous);
        EXPECT_EQ(r.buttons.next, c.buttons.next);
        EXPECT_EQ(r.buttons.last, c.buttons.last);
        EXPECT_EQ(r.buttons.all, c.buttons.all);
    }
}

TEST(MasterListLogic, DeleteWalkGoesBackwardsReportsAndStopsAtAFailure)
{
    QStringList conditions;
    QVector<int> deleted;
    // Stands in for the database delete and covers three results: success, a returned failure for
    // key 12 and an exception for key 11.
    const auto deleteRow = [&](const QString& condition) -> Outcome {
        conditions << condition;
        if (condition == "goodsid=12")
            return Outcome::failed(QStringLiteral("删除失败！"));
        if (condition == "goodsid=11")
            throw std::runtime_error("disk gone");
        return Outcome::ok();
    };
    // The pairs are list position and key, given out of order on purpose. The walk takes the
    // highest position first, so a row removed from the list does not shift the positions still to
    // be handled.
    const QString report = RunDeleteWalk({{0, 10}, {4, 14}, {1, 11}, {2, 12}, {3, 13}}, "goodsid", deleteRow,
                                         [&](int position) { deleted << position; });
    // The returned failure at key 12 does not end the walk, since key 11 is still tried. The
    // exception at key 11 does, so key 10 is never asked for.
    EXPECT_EQ(conditions, (QStringList{"goodsid=14", "goodsid=13", "goodsid=12", "goodsid=11"}));
    // The callback runs for successful deletes alone, so positions 2 and 1 are missing here.
    EXPECT_EQ(deleted, (QVector<int>{4, 3}));
    // Position 2 is reported as 3, because the report counts from one. The exception's line
    // carries no position, and both lines end with a line break.
    EXPECT_EQ(report, QStringLiteral("序号3：删除失败！\r\n操作失败：disk gone！\r\n"));
}

TEST(MasterListLogic, CopyToListRowStopsAtTheFirstMissingColumn)
{
    RowSet list;
    // The two rows hold their columns in different order, so values have to be matched by name.
    // "extra" exists in the list alone and stands before "remark".
    list.assign({{"goodsid", ColumnType::Integer}, {"picfile", ColumnType::Text}, {"name", ColumnType::Text},
                 {"extra", ColumnType::Text}, {"remark", ColumnType::Text}},
                {{1, "p.png", "old", "x", "old remark"}});
    RowSet record;
    record.assign({{"name", ColumnType::Text}, {"goodsid", ColumnType::Integer}, {"picfile", ColumnType::Text},
                   {"remark", ColumnType::Text}},
                  {{"new", 7, "q.png", "new remark"}});
    // The walk follows the list's columns: goodsid is copied, picfile is passed over because it is
    // named here, name is copied, and extra ends the walk. A column named here keeps its value
    // without stopping the copy.
    CopyRecordToListRow(record, list, 0, {"picfile"});
    EXPECT_EQ(list.integer(0, "goodsid"), 7);
    EXPECT_EQ(list.text(0, "picfile"), "p.png");
    EXPECT_EQ(list.text(0, "name"), "new");
    EXPECT_EQ(list.text(0, "remark"), "old remark"); // after "extra", which the record lacks
}

TEST(GoodsRecord, PriceNormalisation)
{
    // The second value says whether a negative price is allowed; if not, it becomes 0. Text that
    // is no number also becomes 0, while a valid number keeps its spelling, so "1e3" is not
    // rewritten as 1000. Full-width forms are converted before these rules apply, which is why
    // "－５" gives "-5" or "0" just like "-5".
    const struct {
        QString in;
        bool negative;
        QString out;
    } cases[] = {
        {"12.5", false, "12.5"}, {" 3 ", false, "3"}, {"-5", false, "0"}, {"-5", true, "-5"},
        {"abc", true, "0"},      {"", false, "0"},    {"1e3", false, "1e3"},
        // Typed through a Chinese input method: full-width forms, 。 as the point.
        {"１２．５", false, "12.5"}, {"3。5", false, "3.5"}, {"－５", true, "-5"}, {"－５", false, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalisePrice(c.in, c.negative), c.out) << c.in.toStdString();
}

TEST(GoodsRecord, InsertAndUpdateAgainstTheDatabase)
{
    TestDatabases dbs;
    App().session.operatorName = QStringLiteral("张三");
    // A fixed time lets the stamps be compared as exact text further down.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    GoodsRecord r;
    r.name = QStringLiteral("螺丝'钉");
    r.price = "2.5";
    r.goodstypeid = 0;
    RowSet saved;
    // r has no tablecode, so the insert assigns one. saved receives the row as stored, including
    // that code and the by_goodstype column, and is the source for the later steps.
    EXPECT_TRUE(InsertRecord(App().database, GoodsInsertArgs(r, now, App().session.acting(), &saved)).isOk());
    ASSERT_EQ(saved.rowCount(), 1);
    EXPECT_EQ(saved.text(0, "tablecode"), "CP00001"); // numbering rule 1
    EXPECT_EQ(saved.text(0, "name"), QStringLiteral("螺丝'钉"));
    EXPECT_EQ(saved.text(0, "updateop"), QStringLiteral("张三"));
    EXPECT_EQ(saved.text(0, "startdate").left(10), "2026-03-04");
    EXPECT_TRUE(saved.hasColumn("by_goodstype"));

    // A second record with that code is a duplicate.
    GoodsRecord twin = r;
    twin.tablecode = "CP00001";
    RowSet unused;
    EXPECT_EQ(InsertRecord(App().database, GoodsInsertArgs(twin, now, ActingOperator{0, "x", {}}, &unused)).message(), QStringLiteral("产品编号重复！"));

    // Nothing changed: only the stamp is written.
    const GoodsRecord loaded = GoodsRecord::FromRow(saved, 0);
    // loaded is the state before editing. The update functions take the edited record first and
    // this state second, and write the differences between them.
    EXPECT_FALSE(GoodsRecordChanged(loaded, loaded));
    EXPECT_EQ(GoodsUpdateAssignments(loaded, loaded, now, "李四"),
              QStringLiteral("updatetime='2026-03-04 05:06:07',updateop='李四'"));

    // A category set and then cleared is written as its key and as 0.
    dbs.execData("insert into aa_goodstype(goodstypeid,name,parentid,levelcode,tablecode) values (5,'五金',-1,'001','001');");
    const int key = saved.integer(0, "goodsid");
    GoodsRecord withType = loaded;
    withType.goodstypeid = 5;
    EXPECT_TRUE(UpdateRecord(App().database, GoodsUpdateArgs(key, withType, loaded, now, "李四", &saved)).isOk());
    EXPECT_EQ(saved.text(0, "by_goodstype"), QStringLiteral("五金"));
    // The comparison has to start from the row as it is now stored. Against typed the category
    // goes from 5 to 0 and is written; against loaded, where it was already 0, there would be no
    // difference and the 5 would stay in the database.
    const GoodsRecord typed = GoodsRecord::FromRow(saved, 0);
    GoodsRecord cleared = typed;
    cleared.goodstypeid = 0;
    EXPECT_TRUE(GoodsUpdateAssignments(cleared, typed, now, "x").startsWith("goodstypeid=0,"));
    EXPECT_TRUE(UpdateRecord(App().database, GoodsUpdateArgs(key, cleared, typed, now, "李四", &saved)).isOk());
    EXPECT_EQ(saved.integer(0, "goodstypeid"), 0);
}

// The receipts that use goods (by code on their lines) and customers (by name
// as the payer), for the delete question.
TEST(ReceiptsUsingRecords, GoodsByLineCodeCustomersByPayer)
{
    TestDatabases dbs;
    // Receipt A has two lines with CP1, receipt B one with CP2, and receipt C a line with an empty
    // code, just like goods 3. A and B are paid by 宏达.
    dbs.execData("insert into aa_goods(goodsid,name,tablecode) values (1,'笔','CP1'),(2,'纸','CP2'),(3,'墨','');"
                 "insert into aa_company(companyid,name,tablecode) values (1,'宏达','K1'),(2,'远景','K2');"
                 "insert into ss_sale(saleid,billcode,kh_name) values (1,'A','宏达'),(2,'B','宏达'),(3,'C','其他');"
                 "insert into ss_saledetail(saledetailid,saleid,tablecode,name) values"
                 " (1,1,'CP1','笔'),(2,1,'CP1','笔'),(3,2,'CP2','纸'),(4,3,'','墨');");
    // Receipts are counted, not lines: goods 1 gives 1 although A names it twice, and goods 1 and
    // 2 together give A and B. Goods 3 gives 0, because an empty code must not match the empty
    // code on C. Staff and an empty key list give 0 as well.
    const struct {
        const MasterSource& source;
        QVector<int> keys;
        int receipts;
    } cases[] = {{GoodsSource(), {1}, 1},        {GoodsSource(), {1, 2}, 2}, {GoodsSource(), {3}, 0},
                 {CustomerSource(), {1}, 2},     {CustomerSource(), {2}, 0}, {StaffSource(), {1}, 0},
                 {CustomerSource(), {}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ReceiptsUsingRecords(App().database, c.source, c.keys), c.receipts)
            << c.source.table.toStdString() << " " << c.keys.size();
    // A count of zero and an absent count lead to the same plain question.
    EXPECT_EQ(DeleteRecordsQuestion(0), QStringLiteral("是否确定删除？"));
    EXPECT_EQ(DeleteRecordsQuestion(std::nullopt), QStringLiteral("是否确定删除？"));
}
