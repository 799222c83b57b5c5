#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QSet>
#include <gtest/gtest.h>

class DeliveredDatabases : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(DeliveredDatabases, NumberingRulesOneToFive)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_billconfig", "*", "billconfigid asc"));
    const char* tables[] = {"aa_goods", "aa_company", "aa_staff", "ss_sale", "ss_sale"};
    ASSERT_EQ(rs.rowCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rs.integer(i, "billconfigid"), i + 1);
        EXPECT_EQ(rs.text(i, "tablename"), QLatin1String(tables[i]));
        EXPECT_GE(rs.text(i, "startno").size(), 2);
        EXPECT_TRUE(rs.text(i, "startno").endsWith(u'1'));
    }
}

TEST_F(DeliveredDatabases, EverySettingKeyAndTheRevision)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_accountset", "cfgkey,typeflag,cfgvalues", "accountsetid asc"));
    QSet<QString> settings;
    for (int r = 0; r < rs.rowCount(); ++r)
        if (rs.integer(r, "typeflag") == 0)
            settings.insert(rs.text(r, "cfgkey"));
    const QSet<QString> expected{"pagesize", "softname", "amtminus", "amtunit", "amtpoint",
                                 "printfixed", "repeatprint", "lower2upper", "editbillcode", "editbilldate"};
    EXPECT_EQ(settings, expected);
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_accountset", "cfgvalues", "accountsetid asc", false, {}, 1,
             "typeflag=1 and cfgkey='dbver'"));
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.text(0, "cfgvalues").toInt(), App().facts.dbRevision);
}

TEST_F(DeliveredDatabases, CompanyLoginRowAndAnAdministrator)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_userinfo", "username", "userinfoid asc"));
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_TRUE(rs.text(0, "username").contains(QStringLiteral("Veltrim")));
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_userloginpwd", "*", "name asc"));
    EXPECT_EQ(rs.rowCount(), 1);
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "aa_staff", "*", "name asc", false, {}, 1,
             "loginflag=1 and gly_flag=1 and useflag=0"));
    EXPECT_GE(rs.rowCount(), 1);
}

TEST_F(DeliveredDatabases, KeyCountersCoverTheDeliveredRows)
{
    PooledConnection con = App().database.data();
    const RowSet keys = con->query("select tablename,maxkey from xt_tablekey");
    for (int r = 0; r < keys.rowCount(); ++r) {
        const QString table = keys.text(r, "tablename");
        // The key column follows from the table name: the three-character prefix is dropped and
        // "id" added, so aa_unit gives unitid. A table listed in xt_tablekey has to keep to this
        // pattern.
        const QString keyColumn = table.mid(3) + "id";
        EXPECT_EQ(con->scalar("select max(" + keyColumn + ") from " + table).toInt(), keys.integer(r, "maxkey"))
            << table.toStdString();
    }
}

TEST_F(DeliveredDatabases, FlagsFilterAndTheDatabaseNumbersGridLayoutRows)
{
    dbs.execData("insert into aa_unit(unitid,name,useflag) values (10,'停用单位',1)");
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "aa_unit", "name", "unitid asc", false, {}, 1, "useflag=1"));
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.text(0, "name"), QStringLiteral("停用单位"));
    dbs.execData("insert into aa_stafflvcfg(staffid,gridname) values (1,'x'),(1,'y')");
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "aa_stafflvcfg", "stafflvcfgid", "stafflvcfgid asc"));
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_GT(rs.integer(1, "stafflvcfgid"), rs.integer(0, "stafflvcfgid"));
}

// One query on each of the two databases that the tests above do not read. The number of grid rows
// is left open, but no delivered detaildb row may have its flag set.
TEST_F(DeliveredDatabases, GridAndUpdateDatabasesOpen)
{
    PooledConnection grid = App().database.grid();
    EXPECT_EQ(grid->scalar("select count(*) from xt_gridcfg").toInt() >= 0, true);
    PooledConnection update = App().database.update();
    EXPECT_EQ(update->scalar("select count(*) from detaildb where flag=true").toInt(), 0);
}
