#include "core/state/app_state.h"
#include "core/state/settings.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

class Settings : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(Settings, DeliveredSettingsLoad)
{
    LoadSettings();
    const AppState& s = App();
    EXPECT_EQ(s.pageSize, 30);
    EXPECT_EQ(s.amtPoint, 2);
    EXPECT_FALSE(s.amtMinus);
    EXPECT_TRUE(s.companyName.contains(QStringLiteral("Veltrim")));
}

TEST_F(Settings, KeyStoredTwiceTakesTheRowWithTheLowerKey)
{
    dbs.execData("insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values (20,0,'pagesize','99')");
    dbs.execData("update xt_accountset set cfgvalues='50' where accountsetid=1");
    LoadSettings();
    EXPECT_EQ(App().pageSize, 50);
}

TEST_F(Settings, ValuesAreReadAsTheirKinds)
{
    dbs.execData("update xt_accountset set cfgvalues='￥' where cfgkey='amtunit';"
                 "update xt_accountset set cfgvalues='7' where cfgkey='amtminus';"
                 "update xt_accountset set cfgvalues='  我的收据  ' where cfgkey='softname';"
                 "update xt_accountset set cfgvalues='1' where cfgkey in ('printfixed','lower2upper','editbillcode');"
                 // Keys compare with case: this row is ignored.
                 "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values (30,0,'PAGESIZE','5');"
                 // Internal values are not settings.
                 "insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues) values (31,1,'pagesize','6');");
    LoadSettings();
    const AppState& s = App();
    EXPECT_EQ(s.amtUnit, QStringLiteral("￥"));
    EXPECT_TRUE(s.amtMinus);
    EXPECT_EQ(s.softName, QStringLiteral("  我的收据  "));
    EXPECT_TRUE(s.printFixed);
    EXPECT_TRUE(s.lower2Upper);
    EXPECT_TRUE(s.editBillCode);
    EXPECT_FALSE(s.editBillDate);
    EXPECT_FALSE(s.repeatPrint);
    EXPECT_EQ(s.pageSize, 30);
}

TEST_F(Settings, UnreadableAmountDecimalsBecomeTwoAndAMissingRowLeavesZero)
{
    dbs.execData("update xt_accountset set cfgvalues='x' where cfgkey='amtpoint'");
    LoadSettings();
    EXPECT_EQ(App().amtPoint, 2);

    ResetLoadedState();
    dbs.execData("delete from xt_accountset where cfgkey='amtpoint'");
    LoadSettings();
    EXPECT_EQ(App().amtPoint, 0);
}

TEST_F(Settings, UnreadableNumberStopsLoadingAtThatRow)
{
    // Rows load from the highest key down: amtminus (3) comes after amtpoint (5) and pagesize (1) last.
    dbs.execData("update xt_accountset set cfgvalues='abc' where cfgkey='amtminus';"
                 "update xt_accountset set cfgvalues='3' where cfgkey='amtpoint';"
                 "update xt_accountset set cfgvalues='40' where cfgkey='pagesize';");
    EXPECT_THROW(LoadSettings(), std::exception);
    EXPECT_EQ(App().amtPoint, 3);
    EXPECT_EQ(App().pageSize, 30);
}

TEST_F(Settings, CompanyFromTheRowWithTheHighestKey)
{
    dbs.execData("insert into xt_userinfo(userinfoid,username,linkman,phone,fax,zip,adr) values "
                 "(2,'宏达文具店','李四','010-1234','010-5678','100000','北京市')");
    LoadSettings();
    EXPECT_EQ(App().companyName, QStringLiteral("宏达文具店"));
    EXPECT_EQ(App().linkman, QStringLiteral("李四"));
    EXPECT_EQ(App().zip, QStringLiteral("100000"));

    dbs.execData("delete from xt_userinfo");
    LoadSettings();
    EXPECT_TRUE(App().companyName.isEmpty());
    EXPECT_TRUE(App().adr.isEmpty());
}

TEST_F(Settings, ReceiptDefaultsNeedExactlyOneHolder)
{
    App().operatorName = QStringLiteral("张三");
    dbs.execData("update aa_staff set sk_flag=0;"
                 "insert into aa_staff(staffid,name,useflag,zg_flag,kj_flag,sk_flag) values "
                 "(2,'王五',0,1,1,0),(3,'赵六',0,1,0,0),(4,'钱七',1,0,1,0);"
                 "update aa_chargetype set defaultflag=1 where name='微信';");
    LoadReceiptDefaults();
    const AppState& s = App();
    EXPECT_EQ(s.defaultPayMethod, QStringLiteral("微信")); // two defaults: the first by name
    EXPECT_TRUE(s.defaultSupervisor.isEmpty());           // two supervisors
    EXPECT_EQ(s.defaultAccountant, QStringLiteral("王五")); // the stopped one does not count
    EXPECT_EQ(s.defaultPayee, QStringLiteral("张三"));      // nobody marked: the operator
}

TEST_F(Settings, DeliveredPaymentDefaultAndPayee)
{
    App().operatorName = QStringLiteral("管理员");
    LoadReceiptDefaults();
    EXPECT_EQ(App().defaultPayMethod, QStringLiteral("现金"));
    EXPECT_EQ(App().defaultPayee, QStringLiteral("管理员"));
}
