#include "ui/state/app.h"
#include "core/state/settings.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

class StoredSettings : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(StoredSettings, DeliveredSettingsLoad)
{
    ASSERT_TRUE(LoadSettings().isOk());
    const AppState& s = App();
    EXPECT_EQ(s.settings.pageSize, 30);
    EXPECT_EQ(s.settings.amtPoint, 2);
    EXPECT_FALSE(s.settings.amtMinus);
    EXPECT_TRUE(s.settings.companyName.contains(QStringLiteral("Veltrim")));
}

TEST_F(StoredSettings, KeyStoredTwiceTakesTheRowWithTheLowerKey)
{
    dbs.execData("insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values (20,0,'pagesize','99')");
    dbs.execData("update xt_accountset set cfgvalues='50' where accountsetid=1");
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_EQ(App().settings.pageSize, 50);
}

TEST_F(StoredSettings, ValuesAreReadAsTheirKinds)
{
    dbs.execData("update xt_accountset set cfgvalues='￥' where cfgkey='amtunit';"
                 "update xt_accountset set cfgvalues='7' where cfgkey='amtminus';"
                 "update xt_accountset set cfgvalues='  我的收据  ' where cfgkey='softname';"
                 "update xt_accountset set cfgvalues='1' where cfgkey in ('printfixed','lower2upper','editbillcode');"
                 // Keys compare with case: this row is ignored.
                 "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values (30,0,'PAGESIZE','5');"
                 // Internal values are not settings.
                 "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values (31,1,'pagesize','6');");
    ASSERT_TRUE(LoadSettings().isOk());
    const AppState& s = App();
    EXPECT_EQ(s.settings.amtUnit, QStringLiteral("￥"));
    EXPECT_TRUE(s.settings.amtMinus);
    EXPECT_EQ(s.settings.softName, QStringLiteral("  我的收据  "));
    EXPECT_TRUE(s.settings.printFixed);
    EXPECT_TRUE(s.settings.lower2Upper);
    EXPECT_TRUE(s.settings.editBillCode);
    EXPECT_FALSE(s.settings.editBillDate);
    EXPECT_FALSE(s.settings.repeatPrint);
    EXPECT_EQ(s.settings.pageSize, 30);
}

TEST_F(StoredSettings, UnreadableAmountDecimalsBecomeTwoAndAMissingRowLeavesZero)
{
    dbs.execData("update xt_accountset set cfgvalues='x' where cfgkey='amtpoint'");
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_EQ(App().settings.amtPoint, 2);

    ResetLoadedState();
    dbs.execData("delete from xt_accountset where cfgkey='amtpoint'");
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_EQ(App().settings.amtPoint, 0);
}

TEST_F(StoredSettings, UnreadableNumberStopsLoadingAtThatRow)
{
    // Rows load from the highest key down: amtminus (3) comes after amtpoint (5) and pagesize (1) last.
    dbs.execData("update xt_accountset set cfgvalues='abc' where cfgkey='amtminus';"
                 "update xt_accountset set cfgvalues='3' where cfgkey='amtpoint';"
                 "update xt_accountset set cfgvalues='40' where cfgkey='pagesize';");
    // Key 5 sets amtPoint to 3, key 3 fails on 'abc', and key 1 with its 40 is not reached. An
    // unreadable amtminus therefore ends the load, while an unreadable amtpoint only falls back to
    // 2.
    const Outcome loaded = LoadSettings();
    EXPECT_EQ(loaded.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(loaded.message().contains(QStringLiteral("amtminus"))) << loaded.message().toStdString();
    // Values applied before the failing row stay in App(); a failed load is not rolled back.
    EXPECT_EQ(App().settings.amtPoint, 3);
    EXPECT_EQ(App().settings.pageSize, 30);
}

TEST_F(StoredSettings, CompanyFromTheRowWithTheHighestKey)
{
    dbs.execData("insert into xt_userinfo(userinfoid,username,linkman,phone,fax,zip,adr) values "
                 "(2,'宏达文具店','李四','010-1234','010-5678','100000','北京市')");
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_EQ(App().settings.companyName, QStringLiteral("宏达文具店"));
    EXPECT_EQ(App().settings.linkman, QStringLiteral("李四"));
    EXPECT_EQ(App().settings.zip, QStringLiteral("100000"));

    dbs.execData("delete from xt_userinfo");
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_TRUE(App().settings.companyName.isEmpty());
    EXPECT_TRUE(App().settings.adr.isEmpty());
}

TEST_F(StoredSettings, ReceiptDefaultsNeedExactlyOneHolder)
{
    // The operator has to be set before the load, because the payee falls back to this name.
    App().session.operatorName = QStringLiteral("张三");
    // Clearing sk_flag for all staff, and inserting the new rows with 0, leaves no marked payee.
    // For zg_flag two people in use remain, 王五 and 赵六; for kj_flag only 王五, because 钱七 has useflag
    // 1.
    dbs.execData("update aa_staff set sk_flag=0;"
                 "insert into aa_staff(staffid,name,useflag,zg_flag,kj_flag,sk_flag) values "
                 "(2,'王五',0,1,1,0),(3,'赵六',0,1,0,0),(4,'钱七',1,0,1,0);"
                 "update aa_chargetype set defaultflag=1 where name='微信';");
    LoadReceiptDefaults();
    const AppState& s = App();
    // Two holders leave a staff role empty, but two default payment methods do not: 微信 sorts
    // before the delivered 现金 (U+5FAE against U+73B0) and is taken.
    EXPECT_EQ(s.receiptDefaults.payMethod, QStringLiteral("微信")); // two defaults: the first by name
    EXPECT_TRUE(s.receiptDefaults.supervisor.isEmpty());           // two supervisors
    EXPECT_EQ(s.receiptDefaults.accountant, QStringLiteral("王五")); // the stopped one does not count
    EXPECT_EQ(s.receiptDefaults.payee, QStringLiteral("张三"));      // nobody marked: the operator
}

TEST_F(StoredSettings, DeliveredPaymentDefaultAndPayee)
{
    App().session.operatorName = QStringLiteral("管理员");
    LoadReceiptDefaults();
    EXPECT_EQ(App().receiptDefaults.payMethod, QStringLiteral("现金"));
    EXPECT_EQ(App().receiptDefaults.payee, QStringLiteral("管理员"));
}

// A settings or company table that cannot be read fails the reading with the
// cause, so the start can say so; it never passes for the defaults.
TEST_F(StoredSettings, TablesThatCannotBeReadFailWithTheirCause)
{
    struct Case {
        const char* breakSql;
        const char* cause;       // in the embedded engine's words
        const char* serverCause; // in the server's
    };
    const Case cases[] = {
        {"drop table xt_accountset; create table xt_accountset(accountsetid integer primary key);", "no such column",
         "column \"cfgkey\" does not exist"},
        {"drop table xt_userinfo;", "no such table", "relation \"xt_userinfo\" does not exist"},
    };
    for (const Case& c : cases) {
        TestDatabases fresh;
        fresh.execData(QString::fromUtf8(c.breakSql));
        Settings read;
        const Outcome outcome = ReadSettings(App().database, App().facts.versionText(), read);
        EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed) << c.breakSql;
        EXPECT_TRUE(outcome.message().contains(QString::fromUtf8(fresh.onServer() ? c.serverCause : c.cause)))
            << outcome.message().toStdString();
    }
}
