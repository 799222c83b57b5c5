#include "core/db/load_rows.h"
#include "core/receipts/bill_query.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

QStringList Codes(const QString& condition)
{
    RowSet rows;
    EXPECT_TRUE(LoadRows(rows, QueryMode::Plain, "ss_sale a", "saleid,billcode", "saleid desc", true, "saleid", 1,
                         condition)
                    .ok)
        << condition.toStdString();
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
    EXPECT_EQ(DateRangeCondition("今日", "billdate"), "datediff('d',billdate,date())=0");
    EXPECT_EQ(DateRangeCondition("上季", "opdate"), "datediff('q',opdate,date())=1");
    EXPECT_EQ(DateRangeCondition("已作废", "billdate"), "billstate=2");
    EXPECT_EQ(DateRangeCondition("全部", "billdate"), "1=1");
    EXPECT_EQ(Codes(DateRangeCondition("今日", "billdate")), QStringList({"A3", "A1"}));
    EXPECT_EQ(Codes(DateRangeCondition("昨日", "billdate")), QStringList({"A2"}));
    EXPECT_EQ(Codes(DateRangeCondition("已作废", "billdate")), QStringList({"A2"}));
    EXPECT_FALSE(Codes(DateRangeCondition("今年", "billdate")).contains("A4"));
}

TEST_F(BillQuery, SearchItemsLookAtReceiptsAndTheirLines)
{
    ASSERT_EQ(BillQuerySearchItems().size(), 18);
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
    EXPECT_EQ(Codes(*BillQuerySearchCondition(14, "G001") + " and " + DateRangeCondition("今日", "billdate")),
              QStringList({"A1"}));
    EXPECT_FALSE(BillQuerySearchCondition(17, "x").has_value());
    EXPECT_EQ(BillQuerySearchCondition(3, ""), " 1=1");
}
