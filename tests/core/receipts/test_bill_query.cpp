/*
 * Checks the SQL conditions behind the receipt list by the receipts they find. DateRangeCondition
 * turns a date or state node into condition text, BillQuerySearchCondition turns a search item and
 * its text into an optional SqlCondition, and ReceiptRegisterCondition joins the two. The
 * fixture's tests run them over four receipts dated relative to today. The last test compares the
 * date ranges with datediff over two years of receipts and then inspects the query plan.
 */
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QSet>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Returns the codes in descending saleid order, so expected lists start with the highest key. It
// uses EXPECT because GoogleTest's ASSERT macros work only in functions returning void; a failed
// load is reported with its condition and the test goes on.
QStringList Codes(const QString& condition)
{
    RowSet rows;
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "ss_sale a", "saleid,billcode", "saleid desc", true, "saleid", 1,
                         condition)
                    .ok)
        << condition.toStdString();
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.text(r, "billcode");
    return codes;
}

// The same query for a structured condition, which goes through LoadRowsWhere; text() serves just
// the failure message.
QStringList Codes(const SqlCondition& condition)
{
    RowSet rows;
    EXPECT_TRUE(LoadRowsWhere(App().pagedDatabase(), rows, QueryMode::Plain, "ss_sale a", "saleid,billcode",
                              "saleid desc", true, "saleid", 1, condition)
                    .ok)
        << condition.text().toStdString();
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.text(r, "billcode");
    return codes;
}

class BillQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDate today = QDate::currentDate();
        const auto day = [&](int daysAgo) { return today.addDays(-daysAgo).toString("yyyy-MM-dd"); };
        // Dates are relative because the tests query the nodes without naming a day. The 400 days
        // of A4 exceed even a leap year's 366, so it falls in an earlier calendar year whenever
        // the test runs. A2 is the one voided receipt.
        dbs.execData(QStringLiteral(
                         "insert into ss_sale(saleid,billcode,billdate,kh_name,linkman,billstate,zf_name) values"
                         " (1,'A1','%1','北京五金','张三',0,NULL),(2,'A2','%2','O''Neil','李四',2,'管理员'),"
                         " (3,'A3','%3','上海电器','王五',0,NULL),(4,'A4','%4','老客户','赵六',0,NULL);"
                         "insert into ss_saledetail(saledetailid,saleid,tablecode,name,goodsmodal) values"
                         " (1,1,'G001','螺丝','M6'),(2,3,'G002','电钻','X1'),(3,4,'G001','螺丝','M8');")
                         .arg(day(0), day(1), day(0), day(400)));
    }
    TestDatabases dbs;
};

} // namespace

TEST_F(BillQuery, DateRangeAndStateNodes)
{
    // A range on the bare column, which its index can serve.
    EXPECT_EQ(DateRangeCondition("今日", "billdate", QDate(2026, 12, 13)),
              "(billdate>=#2026-12-13# and billdate<#2026-12-14#)");
    // The quarter before January lies in the previous year. The upper bound is the first day after
    // the range and is excluded, so a time of day on December 31 still counts. The column name
    // comes from the caller.
    EXPECT_EQ(DateRangeCondition("上季", "opdate", QDate(2026, 1, 15)), "(opdate>=#2025-10-01# and opdate<#2026-01-01#)");
    // The voided node tests the state and ignores the date column it is given.
    EXPECT_EQ(DateRangeCondition("已作废", "billdate"), "billstate=2");
    // The node for everything still yields a condition, so it can be joined with others by "and".
    EXPECT_EQ(DateRangeCondition("全部", "billdate"), "1=1");
    EXPECT_EQ(Codes(DateRangeCondition("今日", "billdate")), QStringList({"A3", "A1"}));
    // A2 is voided and is still found here: a date node does not filter by state.
    EXPECT_EQ(Codes(DateRangeCondition("昨日", "billdate")), QStringList({"A2"}));
    EXPECT_EQ(Codes(DateRangeCondition("已作废", "billdate")), QStringList({"A2"}));
    EXPECT_FALSE(Codes(DateRangeCondition("今年", "billdate")).contains("A4"));
}

TEST_F(BillQuery, SearchItemsLookAtReceiptsAndTheirLines)
{
    ASSERT_EQ(BillQuerySearchItems().size(), 18);
    // Items 0, 1, 4 and 12 match fields of the receipt itself, while 14 to 16 match its lines and
    // return the receipts that own them: G001 is on lines of receipts 1 and 4, giving A4, A1. A
    // fragment is enough, and the quote in O'N must survive the way into SQL.
    const struct {
        int item;
        QString text;
        QStringList codes;
    } cases[] = {
        {0, "五金", {"A1"}},        {0, "O'N", {"A2"}},          {4, "王五", {"A3"}},
        {12, "管理", {"A2"}},       {14, "G001", {"A4", "A1"}},  {15, "电钻", {"A3"}},
        {16, "M8", {"A4"}},         {1, "A", {"A4", "A3", "A2", "A1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(*BillQuerySearchCondition(c.item, c.text)), c.codes) << c.item << c.text.toStdString();
    // A line search still goes with the date node.
    EXPECT_EQ(Codes(ReceiptRegisterCondition({*BillQuerySearchCondition(14, "G001"), "今日"})), QStringList({"A1"}));
    // Index 17 is the last of the 18 items and has no condition, so callers must test the optional
    // before dereferencing it.
    EXPECT_FALSE(BillQuerySearchCondition(17, "x").has_value());
    // An optional equals a value only when it is filled, so empty text does give a condition here,
    // one without any restriction, unlike item 17.
    EXPECT_EQ(BillQuerySearchCondition(3, ""), SqlCondition{}); // every receipt
}

namespace {

// Collects keys into a set because the two conditions are compared by which rows they find, not by
// order. The caller passes the connection, so both run on the same one.
QSet<int> Keys(DbConnection& con, const QString& condition)
{
    const RowSet rows = con.query("select saleid from ss_sale where " + condition);
    QSet<int> keys;
    for (int r = 0; r < rows.rowCount(); ++r)
        keys.insert(rows.integer(r, "saleid"));
    return keys;
}

} // namespace

TEST(DateRangeNodes, FindTheSameRowsAsJetsDateDiffAndUseTheIndex)
{
    TestDatabases dbs;
    // Every day from December 2022 to January 2025, some with a time of day,
    // one with the "T" separator, and a receipt without a date.
    QString sql;
    int key = 0;
    // The span is wide enough for the extreme days below: last year seen from 2023-01-07 still
    // finds December 2022, and this year seen from 2025-01-01 finds January 2025.
    for (QDate d(2022, 12, 1); d <= QDate(2025, 1, 31); d = d.addDays(1)) {
        const QString day = d.toString("yyyy-MM-dd");
        // key still holds the previous row's number here, so the forms rotate: D1 is a bare date,
        // D2 ends in 23:59:59, D3 has the "T". The late time would be lost from a range that
        // stopped at midnight of its last day.
        const QString stored = key % 3 == 0 ? day : key % 3 == 1 ? day + " 23:59:59" : day + "T00:00:00";
        sql += QStringLiteral("insert into ss_sale(saleid,billcode,billdate,kh_name) values (%1,'D%1','%2','k');").arg(++key).arg(stored);
    }
    // A comparison with NULL is not true, so a range leaves this receipt out, and datediff has to
    // do the same for the sets to match.
    sql += QStringLiteral("insert into ss_sale(saleid,billcode,billdate,kh_name) values (%1,'none',NULL,'k');").arg(++key);
    dbs.execData(sql);

    // Jet's meaning of each node: datediff(unit, billdate, today) = n.
    const struct {
        // datediff counts calendar boundaries crossed, not elapsed time: from 2023-12-31 to
        // 2024-01-01 is one day, but also one month, one quarter and one year. A week boundary
        // lies before Sunday, so 2024-03-02 and 2024-03-03 belong to different weeks.
        const char* node;
        const char* unit;
        int n;
    } nodes[] = {{"今日", "d", 0}, {"昨日", "d", 1},  {"本周", "ww", 0}, {"上周", "ww", 1},   {"本月", "m", 0},
                 {"上月", "m", 1}, {"本季", "q", 0}, {"上季", "q", 1},   {"今年", "yyyy", 0}, {"去年", "yyyy", 1}};
    // Days around month, quarter and year ends, leap days, Saturdays and Sundays.
    const QDate todays[] = {QDate(2024, 2, 29), QDate(2024, 3, 1),  QDate(2023, 12, 31), QDate(2024, 1, 1),
                            QDate(2024, 3, 31), QDate(2024, 4, 1),  QDate(2024, 6, 30),  QDate(2024, 7, 1),
                            QDate(2024, 3, 2),  QDate(2024, 3, 3),  QDate(2023, 3, 1),   QDate(2024, 12, 31),
                            QDate(2025, 1, 1),  QDate(2024, 10, 6), QDate(2023, 1, 7)};
    PooledConnection con = App().database.data();
    int compared = 0;
    for (const QDate& today : todays) {
        for (const auto& n : nodes) {
            // Names the day and node in a failure message, which the loop would otherwise leave
            // open.
            SCOPED_TRACE(today.toString(Qt::ISODate).toStdString() + " " + n.node);
            const QString jet = QStringLiteral("datediff('%1',billdate,#%2#)=%3")
                                    .arg(QLatin1String(n.unit), today.toString("yyyy-MM-dd"))
                                    .arg(n.n);
            const QSet<int> expected = Keys(*con, jet);
            // Two empty sets would be equal and prove nothing, so each pair has to find at least
            // one receipt.
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(Keys(*con, DateRangeCondition(QString::fromUtf8(n.node), "billdate", today)), expected);
            ++compared;
        }
    }
    // 15 days times 10 nodes: all 150 pairs must have been compared.
    EXPECT_EQ(compared, int(std::size(todays) * std::size(nodes)));

    // The plan searches the billdate index instead of scanning every receipt
    // (the server's planner, told to avoid a scan, finds the index usable too).
    const bool onServer = con->engine() == StorageEngine::Server;
    // The setting belongs to the server session, so it has to be made on the connection that runs
    // the explain. It is reset afterwards because the pool may hand that connection out again.
    if (onServer)
        con->execScript("set enable_seqscan to off");
    const RowSet plan = con->query((onServer ? "explain select saleid from ss_sale a where "
                                             : "explain query plan select saleid from ss_sale a where ")
                                   + DateRangeCondition("本月", "billdate", QDate(2024, 3, 2)));
    if (onServer)
        con->execScript("reset enable_seqscan");
    QStringList details;
    // The readable step is in the last column on both engines: SQLite puts it after its id
    // columns, and the server's plan has a single column. The index name may appear in any row, so
    // the rows are joined before the search.
    for (int r = 0; r < plan.rowCount(); ++r)
        details << plan.value(r, plan.columnCount() - 1).toString();
    EXPECT_TRUE(details.join('|').contains("ix_sale_billdate")) << details.join('|').toStdString();
}
