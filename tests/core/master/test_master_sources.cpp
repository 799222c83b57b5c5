/*
 * Checks dictionary, department, lookup and log queries, and the saves of company info and
 * operator preferences, against databases opened for the test. The fixture builds its
 * TestDatabases member first and SetUp then replaces the rows of four tables, so a test knows
 * exactly which rows it can get back. Rows written through dbs are read through App().database,
 * and results are compared as string lists, which makes row order part of the check.
 */
#include "core/admin/company_info.h"
#include "core/admin/operation_log.h"
#include "core/db/database.h"
#include "core/master/lookup_queries.h"
#include "core/master/master_sources.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

class MasterSources : public ::testing::Test {
protected:
    TestDatabases dbs;
    void SetUp() override
    {
        dbs.execData("delete from aa_remark; delete from aa_department; delete from xt_userinfo; delete from xt_log;"
                     "insert into aa_remark(remarkid,name,typeflag,defaultflag,useflag) values "
                     "(1,'收讫',0,0,0),(2,'备注二',0,0,1),(3,'说明',1,0,0);"
                     "insert into aa_department(departmentid,name,useflag) values (1,'销售部',0),(2,'旧部门',1),(3,'财务部',0);"
                     "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) values "
                     "(1,'甲','2024-01-01','新增','SK1',7,0),(2,'甲','2024-01-02','打印','SK1',7,0),"
                     "(3,'甲','2024-01-02','新增','CP1',7,1),(4,'甲','2024-01-03','新增','SK2',8,0);");
    }
    const Database& db() const { return App().database; }
};

} // namespace

TEST_F(MasterSources, DictionaryRowsKeepTheKindsConditionBesideTheFilter)
{
    const MasterSource remarks = DictionarySource(DictionaryKindOf(Dictionary::ReceiptRemark));
    RowSet rows;
    EXPECT_TRUE(LoadMasterRows(db(), rows, remarks, QueryMode::Plain).ok);
    // The source itself does not filter on useflag, so row 2 with useflag 1 is listed too, ahead
    // of row 1.
    EXPECT_EQ(ColumnTexts(rows, "name"), QStringList({"备注二", "收讫"})); // not the receipt notes (typeflag 1)
    // A filter with "or" must not widen the kind's own condition.
    static_cast<void>(LoadMasterRows(db(), rows, remarks, QueryMode::Plain, {}, 1, "useflag=0 or remarkid=3"));
    // Row 2 fails useflag=0, and row 3 matches remarkid=3 but has typeflag 1, so only row 1
    // remains. Without brackets round the filter, "and" would bind before "or" and row 3 would
    // come back.
    EXPECT_EQ(ColumnTexts(rows, "name"), QStringList({"收讫"}));
}

TEST_F(MasterSources, OneRecordByKeyAndTheDepartmentTree)
{
    RowSet rows;
    EXPECT_TRUE(LoadMasterRecord(db(), rows, DepartmentSource(), 3).ok);
    EXPECT_EQ(ColumnTexts(rows, "name"), QStringList({"财务部"}));
    // The RowSet still holds the record loaded above; a load replaces the rows instead of adding
    // to them.
    EXPECT_TRUE(LoadDepartmentTree(db(), rows).ok);
    EXPECT_EQ(ColumnTexts(rows, "name"), QStringList({"财务部", "销售部"})); // in use only, by name
    // The inserted departments name no parent, and the tree gives -1 for them.
    EXPECT_EQ(ColumnTexts(rows, "parentid"), QStringList({"-1", "-1"}));
}

TEST_F(MasterSources, LookupsOfLineColumnsAndStaffRoles)
{
    const std::optional<LookupSource> unit = LineColumnLookup("UNIT_NAME");
    // An assertion, not an expectation, because the next lines dereference the optional.
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->table, DictionaryKindOf(Dictionary::Unit).table);
    EXPECT_EQ(unit->keyColumn, DictionaryKindOf(Dictionary::Unit).keyColumn);
    EXPECT_FALSE(LineColumnLookup("remark"));
    EXPECT_TRUE(LooksUpStaff(StaffLookup(StaffRole::Payee).table));
    EXPECT_NE(StaffLookup(StaffRole::Payee).extraFilter, StaffLookup(StaffRole::Operator).extraFilter);
    EXPECT_TRUE(LooksUpGoods(GoodsLookup().table));
    EXPECT_TRUE(LooksUpCustomers(CustomerLookup().table));
}

TEST_F(MasterSources, OneDocumentsLogEntriesAndTheLogNewestFirst)
{
    RowSet rows;
    // Log row 3 also has billid 7 but logflag 1, and row 4 belongs to bill 8, so rows 1 and 2
    // remain, oldest first.
    EXPECT_TRUE(LoadDocumentLog(db(), rows, 7, 0).ok);
    EXPECT_EQ(ColumnTexts(rows, "opcontent"), QStringList({"新增", "打印"}));
    // Two rows a page, page 1: of the four entries only the newest two come back.
    EXPECT_TRUE(LoadOperationLog(db().withPageSize(2), rows, QueryMode::Paged, 1, {}).ok);
    EXPECT_EQ(ColumnTexts(rows, "logid"), QStringList({"4", "3"}));
}

TEST_F(MasterSources, CompanyInfoIsAddedOnceThenChangedInPlace)
{
    CompanyInfo info{.name = "O'Brien 商行", .linkman = "张三"};
    // Without a key the save inserts; with the key read back below it updates that row. The
    // apostrophe in the name must survive the SQL.
    EXPECT_TRUE(SaveCompanyInfo(db(), info, std::nullopt).isOk());
    RowSet rows;
    static_cast<void>(LoadCompanyInfo(db(), rows));
    ASSERT_EQ(rows.rowCount(), 1);
    info.phone = "123";
    EXPECT_TRUE(SaveCompanyInfo(db(), info, rows.integer(0, "userinfoid")).isOk());
    static_cast<void>(LoadCompanyInfo(db(), rows));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(0, "username"), "O'Brien 商行");
    EXPECT_EQ(rows.text(0, "phone"), "123");
    // A row deleted meanwhile is reported, not recreated.
    EXPECT_EQ(SaveCompanyInfo(db(), info, 99).message(), QStringLiteral("保存失败！该资料不存在！"));
}

TEST_F(MasterSources, PreferencesOfAnUnknownOperatorAreRefused)
{
    EXPECT_EQ(SaveOperatorPreferences(db(), "没有这个人", 5, true, false).message(), QStringLiteral("保存失败！该资料不存在！"));
}
