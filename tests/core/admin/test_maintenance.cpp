/*
 * Checks the two refresh jobs of the maintenance screen: resetting the key counters in xt_tablekey
 * and recomputing the initials in namecode. Each test plants wrong, missing or odd data, runs
 * RefreshTables in one mode and reads the tables back through the pool. The last test makes one
 * write fail and expects both modes to leave all sampled values as they were.
 */
#include "core/admin/maintenance.h"
#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/db/record_writes.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// Borrows a connection for this one query and returns it at once, so callers see what has been
// committed.
QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

// maxkey of a table, or -1 when xt_tablekey has no row for it.
int MaxKey(const QString& table)
{
    // The -1 keeps a missing row apart from a counter of 0, which is a legitimate value for an
    // empty table.
    const QVariant v = Scalar("select maxkey from xt_tablekey where tablename='" + table + "'");
    return v.isNull() ? -1 : v.toInt();
}

QString NameCodeOf(const QString& table, const QString& keyColumn, int key)
{
    return Scalar("select namecode from " + table + " where " + keyColumn + "=" + QString::number(key)).toString();
}

class MaintenanceTest : public ::testing::Test {
protected:
    TestDatabases dbs;
};

} // namespace

TEST_F(MaintenanceTest, KeyRefreshSetsEveryCounterToTheLargestKeyOfItsTable)
{
    // Covers the ways a counter can be off: missing (aa_goods), too low (ss_sale at 1, largest key
    // 3), too high (aa_unit at 99) and set for an empty table (aa_brand at 7).
    dbs.execData("insert into aa_goods(goodsid,name) values(5,'甲'),(17,'乙');"   // no counter row yet
                 "insert into ss_sale(saleid,kh_name) values(3,'客户');"
                 "insert into xt_tablekey(tablename,maxkey) values('ss_sale',1),('aa_brand',7);"
                 "update xt_tablekey set maxkey=99 where tablename='aa_unit';"     // delivered units go to 5
                 "create table xt_notes(note text);");                              // no key column

    EXPECT_EQ(RefreshTables(App().database, RefreshMode::Keys).message(), kRefreshSucceeded);

    const std::pair<const char*, int> expected[] = {
        {"aa_goods", 17}, {"ss_sale", 3}, {"aa_brand", 0}, {"aa_unit", 5},
        {"aa_staff", 1},  {"xt_accountset", 11}, {"ss_saledetail", 0}, {"xt_log", 0},
    };
    for (const auto& [table, key] : expected)
        EXPECT_EQ(MaxKey(table), key) << table;

    // Every table that follows the key rule now has its counter at its largest key.
    const QStringList tables = [] {
        // The lambda gives its connection back before the loop below borrows others through Scalar
        // and MaxKey.
        PooledConnection con = App().database.data();
        return UserTableNames(*con);
    }();
    for (const QString& table : tables) {
        // The text index's tables (tx_) have no keys handed out either, nor the
        // grid layouts and upgrade scripts, which share the data's database on a server.
        if (table == "xt_tablekey" || table == "aa_stafflvcfg" || table == "xt_notes" || table.startsWith("tx_")
            || table == "xt_gridcfg" || table == "detaildb") {
            // Tables outside the key rule must not be given a counter row at all.
            EXPECT_EQ(MaxKey(table), -1) << table.toStdString();
            continue;
        }
        // The key column is named after the table without its three-character prefix, plus "id":
        // ss_sale gives saleid. An empty table yields 0 through coalesce.
        const int largest = Scalar("select coalesce(max(" + table.mid(3) + "id),0) from " + table).toInt();
        EXPECT_EQ(MaxKey(table), largest) << table.toStdString();
    }

    // The next inserts continue after the largest key.
    PooledConnection con = App().database.data();
    // The keys are drawn inside a transaction that is rolled back, so the test leaves the counters
    // unchanged.
    con->begin();
    // The largest goodsid is 17, so the next key is 18. The empty aa_brand starts at 1.
    EXPECT_EQ(NextTableKey("aa_goods", *con), 18);
    EXPECT_EQ(NextTableKey("aa_brand", *con), 1);
    EXPECT_EQ(NextTableKey("aa_unit", *con), 6);
    con->rollback();
}

TEST_F(MaintenanceTest, InitialsRefreshRecomputesTheNameCodesOfMasterDataOnly)
{
    // Starts from wrong, NULL and empty codes, since all three must be replaced. The doubled quote
    // stores a single one in the name, which breaks a refresh that builds its SQL without
    // escaping.
    dbs.execData("insert into aa_goods(goodsid,name,namecode) values(1,'北京','x'),(2,'中国银行',NULL),"
                 "(3,'张''三','');"
                 "insert into aa_company(companyid,name,namecode) values(1,'A座101室','old');"
                 "update aa_staff set namecode='zzz' where staffid=1;"
                 "update aa_chargetype set namecode=NULL where chargetypeid=1;"
                 "create table xt_people(peopleid integer primary key, name text, namecode text);"
                 "insert into xt_people values(1,'北京','old');"
                 "create table aa_loose(name text, namecode text);"               // no key column
                 "insert into aa_loose values('北京','old');");

    EXPECT_EQ(RefreshTables(App().database, RefreshMode::Initials).message(), kRefreshSucceeded);

    struct Case {
        const char* table;
        const char* keyColumn;
        int key;
        QString namecode;
    };
    // Chinese characters give their initial, while letters, digits and the quote are kept: A座101室
    // becomes AZ101S. The xt_people row has both name and namecode, yet keeps its old code because
    // of its prefix.
    const Case cases[] = {
        {"aa_goods", "goodsid", 1, "BJ"},
        {"aa_goods", "goodsid", 2, "ZGYX"},
        {"aa_goods", "goodsid", 3, "Z'S"},
        {"aa_company", "companyid", 1, "AZ101S"},
        {"aa_staff", "staffid", 1, "GLY"},          // 管理员
        {"aa_chargetype", "chargetypeid", 1, "XJ"}, // 现金
        {"xt_people", "peopleid", 1, "old"},        // not master data
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameCodeOf(c.table, c.keyColumn, c.key), c.namecode) << c.table << " " << c.key;
    // This table has the right prefix but no key column to address its rows by, so it is passed
    // over without failing the refresh.
    EXPECT_EQ(Scalar("select namecode from aa_loose").toString(), "old");
}

TEST_F(MaintenanceTest, OneFailingStatementRollsBackTheWholeRefresh)
{
    // Values a successful refresh would change: the goods counter from 3 to 17, and both codes
    // from x to BJ. aa_company has no counter row, so a new one would show as well.
    dbs.execData("insert into aa_goods(goodsid,name,namecode) values(17,'北京','x');"
                 "insert into aa_company(companyid,name,namecode) values(4,'北京','x');"
                 "insert into xt_tablekey(tablename,maxkey) values('aa_goods',3);");
    struct Case {
        const char* what;
        RefreshMode mode;
        // The write of a table late in the walk fails.
        const char* table;
        // Limits the failure to matching rows; an empty condition stops every update of the table.
        const char* condition;
    };
    const Case cases[] = {
        {"keys", RefreshMode::Keys, "xt_tablekey", "new.tablename='ss_sale'"},
        {"initials", RefreshMode::Initials, "aa_staff", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only updates of the chosen table are blocked, so writes to other tables go through first
        // and have to be undone.
        dbs.failWrites("stop", "update", c.table, "stopped", c.condition);
        EXPECT_EQ(RefreshTables(App().database, c.mode).message(), kRefreshFailed);
        // The block is lifted before the checks so that it cannot affect the next case, which runs
        // on the same databases.
        dbs.stopWritesFailing("stop", c.table);

        // The same four values are checked after either mode. They also confirm that the next case
        // begins from unchanged data.
        EXPECT_EQ(MaxKey("aa_goods"), 3);
        EXPECT_EQ(MaxKey("aa_company"), -1);
        EXPECT_EQ(NameCodeOf("aa_goods", "goodsid", 17), "x");
        EXPECT_EQ(NameCodeOf("aa_company", "companyid", 4), "x");
    }
}
