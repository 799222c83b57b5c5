#include "core/admin/unique_codes.h"
#include "core/db/connection_pool.h"
#include "core/db/record_writes.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

class UniqueCodes : public ::testing::Test {
protected:
    TestDatabases dbs;

    // A data database written before the unique indexes existed.
    void dropIndexes() const
    {
        dbs.execData("drop index ux_sale_billcode; drop index ux_goods_tablecode; drop index ux_company_tablecode;"
                     "drop index ux_staff_tablecode; drop index ux_department_name;");
    }
};

} // namespace

TEST_F(UniqueCodes, DeliveredDatabaseHasThemAll)
{
    const UniqueCodesReport report = EnsureUniqueCodes(App().database, "系统");
    EXPECT_EQ(report.outcome.kind(), Outcome::Kind::NothingToDo);
    EXPECT_EQ(report.renamed, 0);
}

// Duplicates are renamed, never deleted: the oldest record keeps its code,
// the later ones get "-重复1", "-重复2" (passing over a name already taken),
// one log line each; then the indexes hold.
TEST_F(UniqueCodes, AnOlderFileWithDuplicatesIsRepairedAndLogged)
{
    dropIndexes();
    dbs.execData("insert into ss_sale(saleid,billcode,billtype,kh_name) values"
                 " (1,'SK-1',0,'a'),(2,'SK-1',0,'b'),(3,'sk-1',1,'c'),(4,'SK-2',0,'d'),(5,'',0,'e'),(6,'',0,'f');"
                 "insert into aa_goods(goodsid,name,tablecode) values"
                 " (10,'笔','CP1'),(11,'纸','CP1'),(12,'墨','CP1-重复1');"
                 "insert into aa_department(departmentid,name) values (20,'销售部'),(21,'销售部');");

    const UniqueCodesReport report = EnsureUniqueCodes(App().database, "系统");
    ASSERT_EQ(report.outcome.kind(), Outcome::Kind::Ok) << report.outcome.message().toStdString();
    EXPECT_EQ(report.renamed, 4);
    EXPECT_EQ(report.outcome.message(), RenamedCodesNotice(4));

    EXPECT_EQ(DataColumn("select billcode from ss_sale where saleid<=6 order by saleid"),
              (QStringList{"SK-1", "SK-1-重复1", "sk-1-重复2", "SK-2", "", ""}));
    EXPECT_EQ(DataColumn("select tablecode from aa_goods where goodsid>=10 order by goodsid"),
              (QStringList{"CP1", "CP1-重复2", "CP1-重复1"}));
    EXPECT_EQ(DataColumn("select name from aa_department where departmentid>=20 order by departmentid"),
              (QStringList{"销售部", "销售部-重复1"}));
    EXPECT_EQ(DataColumn("select billcode||'|'||billid||'|'||logflag from xt_log where opcontent like '【改号】%'"
                         " order by logid"),
              (QStringList{"SK-1-重复1|2|0", "sk-1-重复2|3|0", "CP1-重复2|11|301", "销售部-重复1|21|303"}));

    // Said once: the next start finds nothing to do.
    EXPECT_EQ(EnsureUniqueCodes(App().database, "系统").outcome.kind(), Outcome::Kind::NothingToDo);
    // Now the database itself refuses a second record with a taken code.
    EXPECT_ANY_THROW(dbs.execData("insert into aa_goods(goodsid,name,tablecode) values (13,'x','cp1')"));
    EXPECT_NO_THROW(dbs.execData("insert into aa_goods(goodsid,name,tablecode) values (14,'y','')"));
}

// A writer whose check passed before another one stored the same code is
// refused by the index with the duplicate's message, not "保存失败！".
TEST_F(UniqueCodes, AnInsertRacingPastItsCheckGetsTheDuplicateMessage)
{
    dbs.execData("insert into aa_goods(goodsid,name,tablecode) values (1,'笔','CP7')");
    InsertRecordArgs args;
    args.table = "aa_goods";
    args.columns = "name,tablecode";
    args.values = "'纸','CP7'";
    args.duplicateCondition = "goodsid<0"; // no check of its own: only the index stands in the way
    args.duplicateLabel = "产品编号";
    args.keyColumn = "goodsid";
    const Outcome answer = InsertRecord(App().database, args);
    EXPECT_EQ(answer.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(answer.message(), QStringLiteral("产品编号重复！"));
    EXPECT_EQ(DataColumn("select count(*) from aa_goods where tablecode='CP7'"), QStringList{"1"});
}

// Find-or-create in one write transaction: a row the condition finds is
// taken (and reloaded) instead of inserting another.
TEST_F(UniqueCodes, InsertRecordReusesWhatItsConditionFinds)
{
    dbs.execData("insert into aa_company(companyid,name,tablecode) values (5,'宏达','KH00005')");
    RowSet reloaded;
    bool reused = false;
    int key = 0;
    InsertRecordArgs args;
    args.reloadFlag = 1;
    args.reloadTarget = &reloaded;
    args.table = "aa_company";
    args.columns = "name,tablecode";
    args.values = "'宏达','KH9'";
    args.duplicateCondition = "companyid<0";
    args.keyColumn = "companyid";
    args.reuseCondition = "name='宏达'";
    args.reused = &reused;
    args.newKey = &key;
    args.reloadTable = "aa_company";
    args.reloadColumns = "tablecode";
    ASSERT_TRUE(InsertRecord(App().database, args).isOk());
    EXPECT_TRUE(reused);
    EXPECT_EQ(key, 5);
    EXPECT_EQ(ColumnTexts(reloaded, "tablecode"), QStringList{"KH00005"});
    EXPECT_EQ(DataColumn("select count(*) from aa_company where name='宏达'"), QStringList{"1"});

    args.reuseCondition = "name='新客户'";
    args.values = "'新客户','KH9'";
    reused = false;
    ASSERT_TRUE(InsertRecord(App().database, args).isOk());
    EXPECT_FALSE(reused);
    EXPECT_EQ(ColumnTexts(reloaded, "tablecode"), QStringList{"KH9"});
}
