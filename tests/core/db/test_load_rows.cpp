#include "core/db/sqlite_connection.h"
#include "core/db/database.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "support/test_databases.h"

#include <QDate>
#include <QDir>
#include <sqlite3.h>
#include <gtest/gtest.h>

namespace {

// Fills xt_log with rows 1..count.
void FillLog(const TestDatabases& dbs, int count)
{
    // The first arg replaces every %1, so row 2 becomes (2,'op',...,'c2',2,0) with the same number
    // in logid, billcode and billid. The second arg is the separating comma, left off after the
    // last row. The count must be at least 1, because a values clause without rows is not a valid
    // statement.
    QString sql = "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) values ";
    for (int i = 1; i <= count; ++i)
        sql += QStringLiteral("(%1,'op','2024-01-01 00:00:00','x','c%1',%1,0)%2").arg(i).arg(i < count ? "," : "");
    dbs.execData(sql);
}

QString TodaysLog()
{
    // The log is read as UTF-16, so the byte count is halved to get the number of code units.
    const QByteArray bytes = ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate()));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

} // namespace

TEST(LoadRowsStatement, BuildsTheStatementOfEachMode)
{
    EXPECT_EQ(LoadRowsStatement(QueryMode::Paged, "xt_log a", "*", "logid desc", true, "logid", 3, "", 30),
              QStringLiteral("select top 30 * from xt_log a where 1=1 and (logid <= (select logid from xt_log a where "
                             "1=1 order by logid desc limit 1 offset 60)) order by logid desc"));
    EXPECT_EQ(LoadRowsStatement(QueryMode::Paged, "aa_goods a", "*", "goodsid asc", false, "goodsid", 1, "useflag=0", 30),
              QStringLiteral("select top 30 * from aa_goods a where (useflag=0) order by goodsid asc"));
    // A filter joined by "or" stays whole beside the page's own condition.
    EXPECT_EQ(LoadRowsStatement(QueryMode::Paged, "xt_log a", "logid", "logid asc", false, "logid", 2, "a=1 or b=2", 5),
              QStringLiteral("select top 5 logid from xt_log a where (a=1 or b=2) and (logid >= (select logid from "
                             "xt_log a where (a=1 or b=2) order by logid asc limit 1 offset 5)) order by logid asc"));
    // An order that is not the key keeps the key bound of the rows before the page.
    EXPECT_EQ(LoadRowsStatement(QueryMode::Paged, "xt_log a", "logid", "opdate desc", true, "logid", 2, "", 5),
              QStringLiteral("select top 5 logid from xt_log a where 1=1 and (logid <= (select min(logid) from (select "
                             "top 6 logid from xt_log a where 1=1 order by opdate desc) as t)) order by opdate desc"));
    EXPECT_EQ(LoadRowsStatement(QueryMode::Plain, "t", "a,b", "a asc", false, {}, 1, "", 30),
              QStringLiteral("select a,b from t where 1=1 order by a asc"));
    EXPECT_EQ(LoadRowsStatement(QueryMode::PlainUncounted, "t", "*", "a asc", false, {}, 1, "x=1 and y=2", 30),
              QStringLiteral("select * from t where (x=1 and y=2) order by a asc"));
    EXPECT_EQ(LoadRowsStatement(QueryMode::Unordered, "t", "*", "a asc", false, {}, 1, "", 30),
              QStringLiteral("select * from t where 1=1"));
    EXPECT_TRUE(LoadRowsStatement(QueryMode(7), "t", "*", "a", false, {}, 1, "", 30).isEmpty());
}

// GoogleTest builds a new fixture object for each test, so rows written by one test do not have to
// be removed for the next; a test adds whatever rows it needs itself.
class LoadRowsTest : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(LoadRowsTest, PagesThroughSixtyOneRowsInBothDirections)
{
    FillLog(dbs, 61);
    struct Case {
        bool descending;
        int page;
        int rows;
        int firstKey;
    };
    // 61 rows at 30 a page make pages of 30, 30 and 1. Descending, page 2 starts at key 61-30 = 31
    // and page 3 holds only key 1; ascending, page 2 also starts at 31 and page 3 holds only key
    // 61. The lone last row would show an error of one in the page count or in the start key.
    const Case cases[] = {{true, 1, 30, 61}, {true, 2, 30, 31}, {true, 3, 1, 1},
                          {false, 1, 30, 1}, {false, 2, 30, 31}, {false, 3, 1, 61}};
    for (const Case& c : cases) {
        RowSet rs;
        const LoadTotals t = LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*",
                                      c.descending ? "logid desc" : "logid asc", c.descending, "logid", c.page);
        EXPECT_TRUE(t.ok);
        EXPECT_EQ(t.recordCount, 61);
        EXPECT_EQ(t.pageCount, 3);
        ASSERT_EQ(rs.rowCount(), c.rows) << "page " << c.page;
        EXPECT_EQ(rs.integer(0, "logid"), c.firstKey) << "page " << c.page;
    }
}

// Keys 3, 6, 9, ... with a gap in the middle; every seventh row is a 'y' row.
void FillSparseLog(const TestDatabases& dbs, int count)
{
    // With a count of 100, rows 1 to 50 get keys 3 to 150 and rows 51 to 100 get keys 1153 to
    // 1300, so a page's start cannot be worked out from the key values. Rows 7, 14, up to 98 are
    // the 14 'y' rows.
    QString sql = "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) values ";
    for (int i = 1; i <= count; ++i)
        sql += QStringLiteral("(%1,'op','2024-01-01 00:00:00','%2','c%1',%1,0)%3")
                   .arg(i * 3 + (i > count / 2 ? 1000 : 0))
                   .arg(i % 7 == 0 ? "y" : "x")
                   .arg(i < count ? "," : "");
    dbs.execData(sql);
}

QList<int> Keys(const RowSet& rs)
{
    QList<int> keys;
    for (int r = 0; r < rs.rowCount(); ++r)
        keys << rs.integer(r, "logid");
    return keys;
}

// Every page, however it is reached (first, next, previous, last, a jump, a
// page after a write), holds exactly the rows of the whole ordered list at
// its place.
TEST_F(LoadRowsTest, EveryPageHoldsItsRowsWhicheverWayItIsReached)
{
    FillSparseLog(dbs, 100);
    App().settings.pageSize = 7;
    struct Walk {
        const char* name;
        QList<int> pages; // 0 stands for the last page
    };
    const Walk walks[] = {
        {"forward", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"last, then backward", {0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"jumps", {9, 3, 0, 8, 9, 10, 2, 1, 2}},
    };
    // All rows; a thin filter; one dense among the newest keys; one whose rows
    // lie nearly all among the oldest keys, so a walk from the newest end gives up.
    for (const char* filter : {"", "opcontent='y'", "logid>200", "logid<100 or logid in (1201,1300)"})
        for (const bool descending : {true, false})
            for (const Walk& walk : walks) {
                const QString order = descending ? "logid desc" : "logid asc";
                RowSet all;
                // The unpaged list is the yardstick for the pages below. Its direction comes from
                // the order text, so the false passed for descending has no bearing on it.
                ASSERT_TRUE(LoadRows(App().pagedDatabase(), all, QueryMode::Plain, "xt_log a", "*", order, false, {}, 1, filter).ok);
                const QList<int> expected = Keys(all);
                // A write between walks makes every kept count and page key stale.
                App().database.data()->exec("update xt_log set logflag=0 where logid=3");
                for (int page : walk.pages) {
                    // Rounds up: 100 rows give 106/7 = 15 pages, the 14 'y' rows give 20/7 = 2. A
                    // walk's page 9 under the 'y' filter is therefore cut to page 2. The loop
                    // variable is a copy, so the walk itself stays intact for the next filter.
                    const int pages = int((expected.size() + 6) / 7);
                    if (page == 0 || page > pages)
                        page = pages;
                    RowSet rs;
                    const LoadTotals t =
                        LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*", order, descending, "logid", page, filter);
                    ASSERT_TRUE(t.ok);
                    EXPECT_EQ(t.recordCount, expected.size());
                    // mid stops at the end of the list: page 15 of the 100 rows starts at index
                    // 98, so in ascending order just the two keys 1297 and 1300 are expected.
                    EXPECT_EQ(Keys(rs), expected.mid((page - 1) * 7, 7))
                        << "filter '" << filter << "' " << order.toStdString() << ", " << walk.name << ", page " << page;
                }
            }
    // The page size sits in the shared settings, and other tests, such as the one with sixty-one
    // rows, count on 30 without setting it.
    App().settings.pageSize = 30;
}

// After a row is added the kept page keys are not used: the next page does
// not skip or repeat a row.
TEST_F(LoadRowsTest, PageKeysKeptBeforeAWriteAreNotUsedAfterIt)
{
    FillSparseLog(dbs, 20);
    App().settings.pageSize = 5;
    RowSet rs;
    ASSERT_TRUE(LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*", "logid asc", false, "logid", 1).ok);
    ASSERT_TRUE(LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*", "logid asc", false, "logid", 2).ok);
    App().database.data()
        ->exec("insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) values "
               "(1,'op','2024-01-01 00:00:00','x','c',1,0)");
    ASSERT_TRUE(LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*", "logid asc", false, "logid", 3).ok);
    // Before the insert, page 2 ended at key 30, so carrying on from that kept key would start
    // page 3 at 1033. The new key 1 pushes every row one place down: the pages are now 1 to 12, 15
    // to 27, and then 30, 1033 and so on.
    EXPECT_EQ(Keys(rs), (QList<int>{30, 1033, 1036, 1039, 1042}));
    App().settings.pageSize = 30;
}

TEST_F(LoadRowsTest, PagedWithFilterCountsOnlyMatchingRows)
{
    FillLog(dbs, 61);
    RowSet rs;
    // The filter leaves keys 1 to 45, which fill one page of 30 and half of a second, so both
    // totals must come from the filter and not from the 61 rows of the table.
    const LoadTotals t = LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "logid", "logid desc", true, "logid", 1, "logid<=45");
    EXPECT_EQ(t.recordCount, 45);
    EXPECT_EQ(t.pageCount, 2);
    EXPECT_EQ(rs.integer(0, "logid"), 45);
}

TEST_F(LoadRowsTest, TotalsOfEachModeOnEmptyAndFullTables)
{
    RowSet rs;
    // An empty table is a successful load: the target is open with no rows, and there are 0 pages,
    // not 1.
    LoadTotals t = LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*", "logid desc", true, "logid", 1);
    EXPECT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_EQ(t.recordCount, 0);
    EXPECT_EQ(t.pageCount, 0);

    t = LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_log a", "*", "logid asc");
    EXPECT_TRUE(rs.isOpen());
    EXPECT_EQ(t.recordCount, 0);
    EXPECT_EQ(t.pageCount, 0);

    FillLog(dbs, 5);
    // A Plain load reads everything at once, so any rows at all count as one page.
    t = LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_log a", "*", "logid asc");
    EXPECT_EQ(t.recordCount, 5);
    EXPECT_EQ(t.pageCount, 1);

    // These two modes do not count, so the totals stay 0 although 5 rows were read. A caller that
    // needs the number has to ask the row set.
    for (QueryMode mode : {QueryMode::PlainUncounted, QueryMode::Unordered}) {
        t = LoadRows(App().pagedDatabase(), rs, mode, "xt_log a", "*", "logid asc");
        EXPECT_EQ(rs.rowCount(), 5);
        EXPECT_EQ(t.recordCount, 0);
        EXPECT_EQ(t.pageCount, 0);
    }
}

TEST_F(LoadRowsTest, ResultKeepsColumnNamesAndTypes)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, GoodsSource().from, GoodsSource().columns, "a.goodsid asc"));
    ASSERT_TRUE(rs.isOpen());
    EXPECT_TRUE(rs.hasColumn("by_goodstype"));
    EXPECT_TRUE(rs.hasColumn("levelcode"));
    EXPECT_EQ(rs.columns()[rs.columnIndex("price")].type, ColumnType::Float);
    EXPECT_EQ(rs.columns()[rs.columnIndex("name")].type, ColumnType::Text);
    EXPECT_EQ(rs.columns()[rs.columnIndex("startdate")].type, ColumnType::DateTime);
}

TEST_F(LoadRowsTest, FailingStatementLeavesTargetClosedAndLogsIt)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_log a", "*", "logid asc"));
    ASSERT_TRUE(rs.isOpen());
    const LoadTotals t = LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_log a", "nosuchcolumn", "logid asc");
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(rs.isOpen());
    const QString log = TodaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("code：A_10000")));
    EXPECT_TRUE(log.contains(QStringLiteral("(select nosuchcolumn from xt_log a where 1=1 order by logid asc)\r\n")));
}

TEST_F(LoadRowsTest, ZeroPageSizeFailsPagedLoadsOnly)
{
    App().settings.pageSize = 0;
    RowSet rs;
    // A size of zero cannot divide a list into pages, so the Paged load reports failure and leaves
    // the target closed. Plain does not use the size and still works.
    EXPECT_FALSE(LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "xt_log a", "*", "logid desc", true, "logid", 1).ok);
    EXPECT_FALSE(rs.isOpen());
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_log a", "*", "logid desc").ok);
    App().settings.pageSize = 30;
}

TEST(PreferKeyOrder, DenseFiltersWalkTheKeySparseOnesUseTheirIndex)
{
    // Walking the key pays off when matches are dense. If 300 matches lie evenly among 1,000,000
    // keys, a page of 30 means passing about 100,000 keys; at 250,000 matches it is about 120.
    // keysBefore is the number of keys to pass before the matching span begins; cases that leave
    // it out get 0. The 700 receipts behind 250,000 newer keys are dense in their own span, yet
    // reaching them costs too much.
    const struct {
        const char* what;
        int page;
        qint64 matching;
        qint64 span;
        bool keyOrder;
        qint64 keysBefore = 0;
    } cases[] = {
        {"all receipts, first page", 1, 1000000, 1000000, true},
        {"all receipts, page 1000", 1000, 1000000, 1000000, true},
        {"last year's quarter, page 1", 1, 250000, 1000000, true},
        {"last year's quarter, page 8000", 8000, 250000, 1000000, true},
        {"today's 300 receipts", 1, 300, 1000000, false},
        {"one customer's 20 receipts", 1, 20, 1000000, false},
        {"a thin filter, far down", 300, 10000, 1000000, false},
        {"nothing matches", 1, 0, 1000000, false},
        {"an empty table", 1, 0, 0, false},
        {"today's 300 receipts, the newest keys", 1, 300, 300, true, 0},
        {"a day a year ago, 700 receipts behind 250,000 newer ones", 1, 700, 700, false, 250000},
        {"last year, 250,000 receipts behind this year's 250,000", 1, 250000, 250000, true, 250000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferKeyOrder(c.page, 30, c.matching, c.span, c.keysBefore), c.keyOrder) << c.what;
}

TEST_F(LoadRowsTest, EveryPageOfDenseAndSparseFiltersHoldsTheRightRows)
{
    FillLog(dbs, 200);
    dbs.execData("update xt_log set op_name='rare' where logid in (7,93,150,151,199);");
    App().settings.pageSize = 7;
    for (const QString& filter : {QString(), QStringLiteral("logid%2=0"), QStringLiteral("op_name='rare'")}) {
        RowSet all;
        static_cast<void>(LoadRows(App().pagedDatabase(), all, QueryMode::Plain, "xt_log a", "logid", "logid desc", true, "logid", 1, filter));
        const int pages = (all.rowCount() + 6) / 7;
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(filter.toStdString() + " page " + std::to_string(page));
            RowSet rows;
            const LoadTotals t = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "logid", "logid desc", true, "logid",
                                          page, filter);
            ASSERT_TRUE(t.ok);
            EXPECT_EQ(t.recordCount, all.rowCount());
            const int first = (page - 1) * 7;
            ASSERT_EQ(rows.rowCount(), std::min(7, all.rowCount() - first));
            for (int r = 0; r < rows.rowCount(); ++r)
                EXPECT_EQ(rows.integer(r, "logid"), all.integer(first + r, "logid"));
        }
    }
    App().settings.pageSize = 30;
}

TEST_F(LoadRowsTest, AFiltersCountIsKeptUntilDataIsWritten)
{
    FillLog(dbs, 61);
    // Loads page 1 in descending order and returns its first key, the newest one. The totals are
    // handed out only when asked for.
    const auto page = [](LoadTotals* totals = nullptr) {
        RowSet rows;
        const LoadTotals t = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "logid", "logid desc", true, "logid", 1, {});
        if (totals)
            *totals = t;
        return rows.integer(0, "logid");
    };
    LoadTotals t;
    EXPECT_EQ(page(&t), 61);
    EXPECT_EQ(t.recordCount, 61);

    // Read again without a write: the kept count serves.
    EXPECT_EQ(page(&t), 61);
    EXPECT_EQ(t.recordCount, 61);

    // A writer outside the pool (another process, here a connection of its
    // own): the database's change counter tells, the filter is counted anew.
    {
        // The braces end this connection's life before the next load, so the insert is finished by
        // the time the count is read again.
        auto outside = App().database.freshData();
        outside->exec("insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag)"
                      " values (62,'op','2024-01-01 00:00:00','x','c62',62,0)");
    }
    EXPECT_EQ(page(&t), 62);
    EXPECT_EQ(t.recordCount, 62);
    EXPECT_EQ(t.pageCount, 3);

    // Any write of this program's own counts the filter again.
    {
        PooledConnection con = App().database.data();
        con->exec("delete from xt_log where logid=1");
    }
    // Deleting the oldest row leaves the newest key at 62, so only the record count, down from 62
    // to 61, can show that the filter was counted again.
    EXPECT_EQ(page(&t), 62);
    EXPECT_EQ(t.recordCount, 61);
}

// A register open in the program while another program writes: the pages it
// pages to afterwards hold their right rows, not neighbours kept from before.
TEST_F(LoadRowsTest, PagesFollowAWriterOfAnotherProcess)
{
    FillLog(dbs, 61);
    App().settings.pageSize = 10;
    const auto keys = [](int page) {
        RowSet rows;
        static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "logid", "logid desc", true, "logid",
                 page, {}));
        return Keys(rows);
    };
    EXPECT_EQ(keys(1).first(), 61);
    EXPECT_EQ(keys(2).first(), 51);
    // Another program (its own pool, as veltrim-cli has) adds ten newer lines.
    const Database other = dbs.otherHandle();
    {
        PooledConnection con = other.data();
        for (int id = 62; id <= 71; ++id)
            con->exec(QStringLiteral("insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag)"
                                     " values (%1,'op','2024-01-01 00:00:00','x','c',%1,0)")
                          .arg(id));
    }
    EXPECT_EQ(keys(3), (QList<int>{51, 50, 49, 48, 47, 46, 45, 44, 43, 42}));
    EXPECT_EQ(keys(2).first(), 61);
    RowSet rows;
    const LoadTotals t = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "logid", "logid desc",
                                  true, "logid", 1, {});
    EXPECT_EQ(t.recordCount, 71);
    EXPECT_EQ(t.pageCount, 8);
    App().settings.pageSize = 30;
}

TEST_F(LoadRowsTest, EachHandleBringsItsOwnFilesAndPageSize)
{
    FillLog(dbs, 20);
    TestDatabases other; // a second program folder; InitAppState now points at it
    RowSet rs;
    LoadTotals t = LoadRows(dbs.otherHandle(7), rs, QueryMode::Paged, "xt_log a", "*", "logid asc", false,
                            "logid", 2);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.pageCount, 3);
    ASSERT_EQ(rs.rowCount(), 7);
    EXPECT_EQ(rs.integer(0, "logid"), 8);

    t = LoadRows(App().database, rs, QueryMode::Paged, "xt_log a", "*", "logid asc", false, "logid", 1);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.recordCount, 0); // the other folder's log is empty

    t = LoadRows(Database(), rs, QueryMode::Plain, "xt_log a", "*", "logid asc");
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(rs.isOpen());
}

TEST(FilterWithoutTautologies, DropsLeadingConditionsThatHoldForEveryRow)
{
    const struct {
        const char* filter;
        const char* left;
    } cases[] = {
        {"", ""},
        {"1=1", ""},
        {" 1=1", ""},
        {"(1=1)", ""},
        {"1=1 and 1=1", ""},
        {"42=42 and billdate>=#2026-12-01#", "billdate>=#2026-12-01#"},
        {"1=1 AND (a=1 or b=2)", "(a=1 or b=2)"},
        {"1=1 and a=1 or b=2", "a=1 or b=2"}, // (true and a) or b is a or b
        {"1=2", "1=2"},
        {"1=10 and a=1", "1=10 and a=1"},
        {"1=1.5", "1=1.5"},
        {"(1=1 and a=1)", "(1=1 and a=1)"}, // the parenthesis stays whole
        {"1=1 or a=1", "1=1 or a=1"},
        {"a=1 and 1=1", "a=1 and 1=1"},
        {"1=1 andromeda=1", "1=1 andromeda=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterWithoutTautologies(QString::fromLatin1(c.filter)), QString::fromLatin1(c.left)) << c.filter;
}

namespace {

// The virtual machine steps the pool's connection takes while work runs: what a
// statement reads, counted the same way on every machine.
class StepCounter {
public:
    StepCounter()
    {
        PooledConnection con = App().database.data();
        connection_ = &*con;
    }
    template <typename Work>
    qint64 stepsOf(Work&& work)
    {
        const qint64 before = connection_->stepsTaken();
        work();
        return connection_->stepsTaken() - before;
    }

private:
    const DbConnection* connection_ = nullptr;
};

// 20,000 log rows, a month of 2024 each twelfth of them, newest keys newest.
void FillLogByMonth(const TestDatabases& dbs)
{
    dbs.execData("with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
                 "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) "
                 "select i,'op','2024-'||substr(cast(101+(i-1)*12/20000 as text),2)||'-01 00:00:00','x','c'||i,i,0 from n");
}

} // namespace

// Every page of a filter costs about what opening it did, whichever end of the
// table the filter lies at: no walk of the key starts at the table's far end.
TEST_F(LoadRowsTest, EveryPageOfAFilterCostsAboutWhatItsOpeningDid)
{
    SKIP_ON_SERVER("the cost counted in the embedded engine's virtual machine steps");
    FillLogByMonth(dbs);
    StepCounter counter;
    struct Case {
        const char* what;
        const char* filter;
        const char* order;
        bool descending;
    } cases[] = {
        {"the newest month, newest first", "opdate>='2024-12-01'", "logid desc", true},
        {"the newest month, oldest first", "opdate>='2024-12-01'", "logid asc", false},
        {"the oldest month, newest first", "opdate<'2024-02-01'", "logid desc", true},
        {"a month in the middle, newest first", "opdate>='2024-06-01' and opdate<'2024-07-01'", "logid desc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto load = [&](int page, LoadTotals* totals = nullptr) {
            RowSet rows;
            const LoadTotals t = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "*", c.order,
                                          c.descending, "logid", page, c.filter);
            ASSERT_TRUE(t.ok);
            if (totals)
                *totals = t;
        };
        LoadTotals totals;
        const qint64 opening = counter.stepsOf([&] { load(1, &totals); });
        ASSERT_GT(totals.pageCount, 20);
        for (int page : {totals.pageCount, totals.pageCount - 1, totals.pageCount / 2, 3}) {
            // Each page once from nothing kept of it: the neighbours' keys are forgotten with a write.
            dbs.execData("update xt_log set op_name='op' where logid=1");
            load(1);
            // A page in the middle passes the rows before it, as any plan must, and
            // a page from the start first measures the filter's span (a min() and
            // a max() for each row, about three times the instructions a count(*)
            // takes); a walk from the table's far end would read the whole table,
            // some twenty-five times the opening.
            const qint64 steps = counter.stepsOf([&] { load(page); });
            EXPECT_LE(steps, 4 * opening) << "page " << page << " of " << totals.pageCount;
        }
    }
}

// An unfiltered list ("1=1", as the windows start) is counted from the table's
// pages, not row by row: opening it reads about what turning a page does.
TEST_F(LoadRowsTest, AnUnfilteredListIsCountedWithoutReadingItsRows)
{
    SKIP_ON_SERVER("the cost counted in the embedded engine's virtual machine steps");
    FillLogByMonth(dbs);
    StepCounter counter;
    for (const char* filter : {"", "1=1", " 1=1 and 1=1"}) {
        SCOPED_TRACE(filter);
        dbs.execData("update xt_log set op_name='op' where logid=1"); // nothing kept
        LoadTotals totals;
        const auto load = [&](int page) {
            RowSet rows;
            totals = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "*", "logid desc", true,
                              "logid", page, QString::fromLatin1(filter));
            ASSERT_TRUE(totals.ok);
        };
        const qint64 opening = counter.stepsOf([&] { load(1); });
        EXPECT_EQ(totals.recordCount, 20000);
        const qint64 nextPage = counter.stepsOf([&] { load(2); });
        EXPECT_LE(opening, 3 * nextPage);
    }
}

TEST(DataChangeCounter, MovesWithWritesOfThisHandleAndOfAnotherConnectionOnly)
{
    TestDatabases dbs;
    const Database db = App().database;
    const quint64 first = db.dataChangeCounter();
    EXPECT_EQ(db.dataChangeCounter(), first); // reads change nothing
    {
        PooledConnection con = db.data();
        con->inTransactionDo([&] { con->exec(QStringLiteral("update xt_accountset set name=name")); });
    }
    const quint64 afterOwn = db.dataChangeCounter();
    EXPECT_GT(afterOwn, first);
    EXPECT_EQ(db.dataChangeCounter(), afterOwn);
    // Another process's connection (here: one outside the handle's pool).
    dbs.execData(QStringLiteral("update xt_accountset set name=name"));
    EXPECT_GT(db.dataChangeCounter(), afterOwn);
}

namespace {

// The steps of the virtual machine one native statement takes on handle.
qint64 NativeSteps(sqlite3* handle, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return -1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    const qint64 steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? steps : -1;
}

// What the engine's best plan for a page of a filter of xt_log, newest first,
// takes: its count, and the fewest steps of the filter's index, a walk of the
// key, and a walk bounded by the filter's own newest key.
qint64 BestNativeSteps(sqlite3* handle, const QByteArray& filter, int page, int pageSize)
{
    const QByteArray tail = " order by logid desc limit " + QByteArray::number(pageSize) + " offset "
        + QByteArray::number(qint64(page - 1) * pageSize);
    const QByteArray bounded = " and logid<=(select max(+logid) from xt_log where " + filter + ")";
    qint64 best = -1;
    for (const QByteArray& plan : {"select * from xt_log where " + filter + tail,
                                   "select * from xt_log not indexed where " + filter + tail,
                                   "select * from xt_log not indexed where " + filter + bounded + tail}) {
        const qint64 steps = NativeSteps(handle, plan);
        if (steps >= 0 && (best < 0 || steps < best))
            best = steps;
    }
    return NativeSteps(handle, "select count(*) from xt_log where " + filter) + best;
}

} // namespace

// Keys and dates drift apart as a register is used: receipts deleted leave runs
// of keys without rows above the newest ones, and receipts of earlier days
// entered later take the newest keys. The first pages of a period still read
// about what the engine's best plan for the same rows does: the walk of the key
// is bounded by the rows it reads and by the filter's own keys, not by a
// distance in keys from the table's end.
TEST_F(LoadRowsTest, TheFirstPagesOfAPeriodReadLittleWhenKeysAndDatesDriftApart)
{
    SKIP_ON_SERVER("the cost counted in the embedded engine's virtual machine steps");
    struct Case {
        const char* what;
        const char* rows; // added to a year of 20,000 rows whose keys follow their months
        QList<int> pages;
    } cases[] = {
        {"a run of 180,000 keys without rows, three of January at its top",
         "select 200000+500*i,'op','2024-01-15 00:00:00','x','c',i,0 from n where i<=3", {1, 2}},
        {"5,000 receipts of earlier months entered later, then the run of keys",
         "select case when i<=5000 then 20000+i else 200000+i end,'op',printf('2024-%02d-10 00:00:00',1+i%11),"
         "'x','c',i,0 from n where i<=5003",
         {1}},
    };
    const struct {
        const char* what;
        const char* filter;
    } periods[] = {
        {"the newest month", "opdate>='2024-12-01'"},
        {"its first half", "opdate>='2024-12-01' and opdate<'2024-12-16'"},
    };
    for (const Case& c : cases) {
        dbs.execData("delete from xt_log");
        FillLogByMonth(dbs);
        dbs.execData(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<6000) "
                                      "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) ")
                       + c.rows);
        StepCounter counter;
        sqlite3* handle = nullptr;
        {
            PooledConnection con = App().database.data();
            handle = EmbeddedHandle(*con);
        }
        for (const auto& period : periods)
            for (const int page : c.pages) {
                SCOPED_TRACE(std::string(c.what) + ", " + period.what + ", page " + std::to_string(page));
                dbs.execData("update xt_log set op_name='op' where logid=1"); // nothing kept
                RowSet rows;
                LoadTotals totals;
                const qint64 ours = counter.stepsOf([&] {
                    totals = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, "xt_log a", "*", "logid desc",
                                      true, "logid", page, QString::fromLatin1(period.filter));
                });
                ASSERT_TRUE(totals.ok);
                ASSERT_GT(totals.pageCount, 2);
                RowSet all;
                ASSERT_TRUE(LoadRows(App().pagedDatabase(), all, QueryMode::Plain, "xt_log a", "logid", "logid desc",
                                     false, {}, 1, QString::fromLatin1(period.filter))
                                .ok);
                EXPECT_EQ(Keys(rows), Keys(all).mid((page - 1) * 30, 30));
                const qint64 native = BestNativeSteps(handle, period.filter, page, 30);
                ASSERT_GT(native, 0);
                EXPECT_LE(double(ours), 1.5 * double(native)) << ours << " steps against " << native;
            }
    }
}
