// Setting a server up: the delivered schema and rows in an empty database, a
// folder's tables copied over, and refusals that leave the server as it was.

#include "core/db/database.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "support/postgres_cluster.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a connection to a database named "setup". The tests that expect Tables() to be 0
// after a failed migration depend on that database being empty when they start.
class ServerSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        server_ = ServerConnection::open(cluster_->createDatabase(QStringLiteral("setup")));
    }

    // The table name goes into the SQL as it stands, so callers pass fixed names only.
    qint64 ServerCount(const QString& table)
    {
        return server_->scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
    }

    // Zero after a failed or refused migration means that not even the schema was left behind,
    // which row counts could not show.
    qint64 Tables()
    {
        return server_
            ->scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema='public'"))
            .toLongLong();
    }

    PostgresCluster* cluster_ = nullptr;
    std::unique_ptr<ServerConnection> server_;
};

} // namespace

TEST_F(ServerSetup, InitMakesTheDeliveredRowsAndRefusesASecondTime)
{
    TestDatabases delivered;
    ASSERT_TRUE(InitializeServer(*server_).isOk());
    // ServerCount asks the server, while DataColumn runs the same count on the local data, so
    // neither side's number is written down here and the test survives a change of the delivered
    // rows.
    for (const char* table : {"xt_billconfig", "xt_accountset", "aa_staff", "pr_printcfg", "xt_tablekey"})
        EXPECT_EQ(ServerCount(QLatin1String(table)),
                  DataColumn(QStringLiteral("select count(*) from ") + QLatin1String(table)).value(0).toLongLong())
            << table;
    // The delivered grid layouts of every grid.
    EXPECT_GT(ServerCount(QStringLiteral("xt_gridcfg")), 100);
    // Marks a delivered row, so that a second initialization which wrote the rows again would be
    // noticed by the name going back.
    server_->exec(QStringLiteral("update aa_staff set name='店长' where staffid=1"));
    const Outcome again = InitializeServer(*server_);
    EXPECT_EQ(again.kind(), Outcome::Kind::Refused);
    EXPECT_NE(again.message().indexOf(QStringLiteral("已有")), -1) << again.message().toStdString();
    EXPECT_EQ(server_->scalar(QStringLiteral("select name from aa_staff where staffid=1")).toString(),
              QStringLiteral("店长"));
}

// The bill is stored as SK-2 but looked up as sk-2, so the copied column must also compare without
// regard to case on the server, as the search further down relies on.
TEST_F(ServerSetup, MigrateCopiesEveryTableAndItsTotals)
{
    TestDatabases folder;
    folder.execDataFile(QStringLiteral(
        "INSERT INTO ss_sale(saleid,billcode,billdate,kh_name,totalamt) VALUES (1,'SK-1','2026-12-01','甲',10.5),"
        "(2,'SK-2','2026-12-02','乙',20.25);"
        "INSERT INTO ss_saledetail(saledetailid,saleid,name,qty,price,amt) VALUES (1,1,'笔',1,10.5,10.5),"
        "(2,2,'纸',3,6.75,20.25);"
        "INSERT INTO aa_stafflvcfg(staffid,gridname) VALUES (1,'g');"));
    MigrationReport report;
    const Outcome migrated = MigrateFolderToServer(Database(folder.appDir()), *server_, report);
    ASSERT_TRUE(migrated.isOk()) << migrated.message().toStdString();
    EXPECT_EQ(ServerCount(QStringLiteral("ss_sale")), 2);
    EXPECT_EQ(ServerCount(QStringLiteral("ss_saledetail")), 2);
    // 10.5 + 20.25 = 30.75, and all three have an exact binary form, so no rounding clouds the
    // comparison.
    EXPECT_DOUBLE_EQ(server_->scalar(QStringLiteral("select sum(totalamt) from ss_sale")).toDouble(), 30.75);
    EXPECT_TRUE(report.lines.contains(QStringLiteral("ss_sale 2 行")));
    // Texts and dates arrive as they were stored; the server's own key goes on after the copied ones.
    EXPECT_EQ(server_->scalar(QStringLiteral("select billdate from ss_sale where billcode=?"), {QStringLiteral("sk-2")})
                  .toString(),
              QStringLiteral("2026-12-02"));
    // Names no key, so the server has to hand one out. A counter that had not been moved past the
    // copied row could give a key already in use, and the insert would fail.
    server_->exec(QStringLiteral("insert into aa_stafflvcfg(staffid,gridname) values(1,'h')"));
    EXPECT_EQ(ServerCount(QStringLiteral("aa_stafflvcfg")), 2);
}

TEST_F(ServerSetup, MigrateCarriesEveryTextAndNumberExactlyAcrossSlices)
{
    TestDatabases folder;
    // More lines than one slice of the copy holds, and texts with every
    // character the copy's format escapes.
    folder.execDataFile(QStringLiteral(
        "INSERT INTO ss_sale(saleid,billcode,kh_name,totalamt) VALUES (1,'SK-1','甲',0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20005) "
        "INSERT INTO ss_saledetail(saledetailid,saleid,name,qty,price,amt) SELECT i,1,'行'||i,i,0.1,0.1*i FROM n;"
        "INSERT INTO aa_company(companyid,name,adr,linkman,phone) VALUES "
        "(1,'tab\tand\\back','line1\nline2\rend',NULL,'\\.'),(2,'\\N','',' x ','%_');"));
    // Opens the folder's data anew for each query, so the expected values come from the source
    // itself and not from constants.
    const auto folderText = [&](const QString& sql) {
        return Database(folder.appDir()).data()->scalar(sql).toString();
    };
    MigrationReport report;
    const Outcome migrated = MigrateFolderToServer(Database(folder.appDir()), *server_, report);
    ASSERT_TRUE(migrated.isOk()) << migrated.message().toStdString();
    EXPECT_EQ(ServerCount(QStringLiteral("ss_saledetail")), 20005);
    EXPECT_EQ(server_->scalar(QStringLiteral("select name from ss_saledetail where saledetailid=20005")).toString(),
              QStringLiteral("行20005"));
    // Compared for equality and not for nearness: 0.1 has no exact binary form, so an amount
    // shortened on its way through text could shift the sum of about 20011001.5.
    EXPECT_EQ(server_->scalar(QStringLiteral("select sum(amt) from ss_saledetail")).toDouble(),
              folderText(QStringLiteral("select sum(amt) from ss_saledetail")).toDouble());
    // Reads each text column of both rows. In PostgreSQL's COPY text format \N stands for NULL and
    // \. ends the data, so as plain texts these two must be escaped to arrive at all.
    for (const char* column : {"name", "adr", "linkman", "phone"})
        for (int key : {1, 2}) {
            const QString sql = QStringLiteral("select %1 from aa_company where companyid=%2").arg(QLatin1String(column)).arg(key);
            const QVariant there = server_->scalar(sql);
            EXPECT_EQ(there.toString(), folderText(sql)) << sql.toStdString();
            // A NULL and an empty text both turn into an empty string, so the comparison above
            // cannot tell them apart and the null state is checked by itself.
            EXPECT_EQ(there.isNull(), Database(folder.appDir()).data()->scalar(sql).isNull()) << sql.toStdString();
        }
}

// The first row is valid and only the second holds 'twice' in printqty, so the error comes up
// while rows are being copied. The tables made before that point must go as well, which is why
// Tables() has to be 0.
TEST_F(ServerSetup, AValueTheServerCannotTakeUndoesTheWholeMigration)
{
    TestDatabases folder;
    // SQLite keeps a text in an integer column; the server will not.
    folder.execDataFile(QStringLiteral(
        "INSERT INTO ss_sale(saleid,billcode,kh_name,printqty) VALUES (1,'SK-1','甲',0),(2,'SK-2','乙','twice');"));
    MigrationReport report;
    const Outcome migrated = MigrateFolderToServer(Database(folder.appDir()), *server_, report);
    // Failed, not Refused: the migration had begun and was undone. The folder with a foreign
    // trigger is Refused instead.
    EXPECT_EQ(migrated.kind(), Outcome::Kind::Failed);
    EXPECT_NE(migrated.message().indexOf(QStringLiteral("未做任何改动")), -1) << migrated.message().toStdString();
    EXPECT_EQ(Tables(), 0);
}

// The migration has to stop and name the object it does not know, so that the user can find it,
// and it must leave the server without tables.
TEST_F(ServerSetup, AFolderWithObjectsTheProgramDidNotMakeIsNotMigrated)
{
    TestDatabases folder;
    folder.execDataFile(QStringLiteral("CREATE TRIGGER tr_cut AFTER INSERT ON ss_saledetail BEGIN "
                                   "UPDATE ss_saledetail SET amt=0; END;"));
    MigrationReport report;
    const Outcome migrated = MigrateFolderToServer(Database(folder.appDir()), *server_, report);
    EXPECT_EQ(migrated.kind(), Outcome::Kind::Refused);
    EXPECT_NE(migrated.message().indexOf(QStringLiteral("tr_cut")), -1) << migrated.message().toStdString();
    EXPECT_EQ(Tables(), 0);
}
