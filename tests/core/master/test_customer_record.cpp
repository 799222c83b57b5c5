/*
 * Checks customer searching, inserting and updating over three seeded customers and a small
 * category tree. Searches turn an item number and a text into a condition and compare the names
 * found. Inserts and updates first build their arguments from a CustomerRecord, then pass them to
 * InsertRecord or UpdateRecord, which put the stored row into the RowSet whose address was handed
 * over. The update tests also need the record as it was loaded, because changes are worked out
 * against it.
 */
#include "core/db/load_rows.h"
#include "core/master/customer_record.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// A fixed time, so that the date and time stamps can be compared as exact texts; the 5 seconds
// must come out as 05.
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 30, 5));

// The filter is SQL text over the customer source, where the customer table has the alias a. The
// default 1=1 keeps all rows.
RowSet Customers(const QString& filter = QStringLiteral("1=1"))
{
    RowSet rows;
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, CustomerSource().from, CustomerSource().columns,
                         QStringLiteral("a.companyid asc"), false, {}, 1, filter)
                    .ok);
    return rows;
}

// Returns the matching names in key order, so expected lists must be written in that order. If the
// item has no condition, the failure is recorded and an empty condition is used, which avoids
// reading an empty optional.
QStringList Found(int item, const QString& text)
{
    const std::optional<SqlCondition> condition = CustomerSearchCondition(item, text);
    EXPECT_TRUE(condition.has_value());
    RowSet rows;
    EXPECT_TRUE(LoadRowsWhere(App().pagedDatabase(), rows, QueryMode::Plain, CustomerSource().from,
                              CustomerSource().columns, QStringLiteral("a.companyid asc"), false, {}, 1,
                              condition.value_or(SqlCondition{}))
                    .ok);
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, "name");
    return names;
}

class CustomerRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data covers the cases the tests need: customer 1 sits in a second-level category,
        // customer 3 has none (NULL), is marked with useflag 1 and has a percent sign in its name.
        // The key counter is set to 3 to match the rows inserted directly.
        dbs.execData("insert into aa_companytype(companytypeid,name,parentid,levelcode,tablecode) values"
                     " (1,'批发',-1,'01','01'),(2,'华北',1,'0101','0101'),(3,'零售',-1,'02','02');"
                     "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,remark,"
                     "companytypeid,useflag) values"
                     " (1,'北京五金','BJWJ','K001','张三','010-1234','朝阳路','老客户',2,0),"
                     " (2,'上海电器','SHDQ','K002','李四','021-5555','南京路','',3,0),"
                     " (3,'50%折扣店','ZKD','K003','王五','','','',NULL,1);"
                     "delete from xt_tablekey where tablename='aa_company';"
                     "insert into xt_tablekey(tablename,maxkey) values ('aa_company',3);");
    }
    // GoogleTest creates a new fixture object for each test, so this member is constructed before
    // SetUp uses it and changes made by one test do not reach the next through it.
    TestDatabases dbs;
};

} // namespace

TEST_F(CustomerRecords, SearchItemsLookAtTheirColumns)
{
    // Items 0 to 6 search columns; item 7, the last, has no condition. The cases also show that
    // bjwj finds the stored BJWJ and that K00 finds customer 3 in spite of its useflag.
    ASSERT_EQ(CustomerSearchItems().size(), 8);
    const struct {
        int item;
        QString text;
        QStringList names;
    } cases[] = {
        {0, "bjwj", {"北京五金"}},     {0, "K00", {"北京五金", "上海电器", "50%折扣店"}},
        {0, "南京", {"上海电器"}},     {0, "老客户", {}}, // the fuzzy search skips the remark
        {6, "老客户", {"北京五金"}},   {1, "002", {"上海电器"}},
        {3, "王五", {"50%折扣店"}},    {4, "010", {"北京五金"}},
        {5, "朝阳", {"北京五金"}},     {2, "50%", {"50%折扣店"}},
        {0, "", {"北京五金", "上海电器", "50%折扣店"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(c.item, c.text), c.names) << c.item << " " << c.text.toStdString();
    EXPECT_FALSE(CustomerSearchCondition(7, "x").has_value()); // "显示全部"
}

TEST_F(CustomerRecords, InsertNumbersByRuleTwoAndLeavesNoCategoryNull)
{
    CustomerRecord r;
    r.name = "O'Neil 商行";
    r.phone = "123";
    RowSet reloaded;
    const InsertRecordArgs args = CustomerInsertArgs(r, kNow, ActingOperator{0, "管理员", {}}, &reloaded);
    EXPECT_EQ(args.numbering, 1);
    EXPECT_EQ(args.numberingKind, 2);
    // With no category chosen the column is left out of the insert, so the row holds NULL, as the
    // reloaded row confirms below. A stored 0 would point to a category that does not exist.
    EXPECT_FALSE(args.columns.contains("companytypeid"));
    EXPECT_FALSE(args.columns.contains("linkman")); // empty texts are left out
    ASSERT_TRUE(InsertRecord(App().database, args).isOk());
    ASSERT_EQ(reloaded.rowCount(), 1);
    EXPECT_EQ(reloaded.text(0, "name"), "O'Neil 商行");
    EXPECT_TRUE(reloaded.text(0, "tablecode").startsWith("KH")) << reloaded.text(0, "tablecode").toStdString();
    EXPECT_TRUE(reloaded.value(0, "companytypeid").isNull());
    EXPECT_EQ(reloaded.text(0, "startdate"), "2026-12-13");
    EXPECT_EQ(reloaded.text(0, "updatetime"), "2026-12-13 09:30:05");
    EXPECT_EQ(reloaded.text(0, "updateop"), "管理员");

    // A typed code that is taken is refused with the code's label.
    r.tablecode = "K001";
    EXPECT_EQ(InsertRecord(App().database, CustomerInsertArgs(r, kNow, ActingOperator{0, "管理员", {}}, nullptr)).message(), "客户编号重复！");
    r.tablecode = "K900";
    // The insert gives just the category key. The category name and level code in the reloaded row
    // come from category 2, which shows that the reload goes through the joined source.
    r.companytypeid = 2;
    ASSERT_TRUE(InsertRecord(App().database, CustomerInsertArgs(r, kNow, ActingOperator{0, "管理员", {}}, &reloaded)).isOk());
    EXPECT_EQ(reloaded.integer(0, "companytypeid"), 2);
    EXPECT_EQ(reloaded.text(0, "by_companytype"), "华北");
    EXPECT_EQ(reloaded.text(0, "levelcode"), "0101");
}

TEST_F(CustomerRecords, UpdateWritesChangesAndClearsTheCategoryToNull)
{
    RowSet rows = Customers("a.companyid=1");
    // This copy stays untouched as the baseline; the edits go into a second copy, and the
    // assignments are the difference between the two.
    const CustomerRecord loaded = CustomerRecord::FromRow(rows, 0);
    EXPECT_EQ(loaded.companytypeName, "华北");
    CustomerRecord edited = loaded;
    edited.companytypeid = 0;
    edited.phone = "010-9999";
    // The whole text is compared, so the order of the assignments counts too. Category 0 must
    // become NULL, and the quote in the operator's name must be doubled to stay inside its
    // literal.
    EXPECT_EQ(CustomerUpdateAssignments(edited, loaded, kNow, "张'三"),
              "phone='010-9999',companytypeid=NULL,updatetime='2026-12-13 09:30:05',updateop='张''三'");
    ASSERT_TRUE(UpdateRecord(App().database, CustomerUpdateArgs(1, edited, loaded, kNow, "张三", &rows)).isOk());
    EXPECT_TRUE(rows.value(0, "companytypeid").isNull());
    EXPECT_EQ(rows.text(0, "phone"), "010-9999");
    EXPECT_EQ(rows.text(0, "name"), "北京五金");

    // Only the stamp when nothing changed; a code taken by another customer is refused.
    EXPECT_EQ(CustomerUpdateAssignments(loaded, loaded, kNow, "x"), "updatetime='2026-12-13 09:30:05',updateop='x'");
    // The row was changed by the update above, so both the edited record and its baseline are
    // taken again from the reloaded row. K002 belongs to customer 2.
    edited = CustomerRecord::FromRow(rows, 0);
    edited.tablecode = "K002";
    EXPECT_EQ(UpdateRecord(App().database, CustomerUpdateArgs(1, edited, CustomerRecord::FromRow(rows, 0), kNow, "x", nullptr)).message(),
              "保存失败！该资料已存在！");
}
