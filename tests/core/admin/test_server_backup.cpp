// Backup and restore of a PostgreSQL server's database with pg_dump and
// pg_restore, and the refusals that leave the database as it was.

#include "core/admin/server_backup.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "support/postgres_cluster.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ServerBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        uri_ = cluster_->createDatabase(QStringLiteral("backups"));
        server_ = ServerConnection::open(uri_);
        ASSERT_TRUE(InitializeServer(*server_).isOk());
        server_->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name,totalamt) values(1,'SK-1','甲',10)"));
    }

    QString Customer() { return server_->scalar(QStringLiteral("select kh_name from ss_sale where saleid=1")).toString(); }

    PostgresCluster* cluster_ = nullptr;
    QString uri_;
    std::unique_ptr<ServerConnection> server_;
    QTemporaryDir dir_;
};

} // namespace

TEST_F(ServerBackup, ARestoreBringsBackWhatTheBackupHeld)
{
    const QString file = dir_.filePath(ServerBackupFileName(QDateTime(QDate(2027, 1, 4), QTime(9, 30))));
    EXPECT_TRUE(file.endsWith(QStringLiteral("服务器备份_20270104_093000.dump")));
    ASSERT_TRUE(BackupServer(uri_, file).isOk());
    server_->exec(QStringLiteral("update ss_sale set kh_name='乙'"));
    server_.reset(); // a restore replaces the tables under open connections' feet
    const Outcome restored = RestoreServer(uri_, file);
    ASSERT_TRUE(restored.isOk()) << restored.message().toStdString();
    server_ = ServerConnection::open(uri_);
    EXPECT_EQ(Customer(), QStringLiteral("甲"));
    // The restored database still compares texts without case and knows the Jet functions.
    EXPECT_EQ(server_->scalar(QStringLiteral("select format(totalamt,'0.00') from ss_sale where billcode='sk-1'"))
                  .toString(),
              QStringLiteral("10.00"));
}

TEST_F(ServerBackup, ABackupWithATriggerTheProgramDidNotMakeIsNotRestored)
{
    server_->execScript(QStringLiteral(
        "CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.amt := 0; RETURN NEW; END $$;"
        "CREATE TRIGGER tr_cut BEFORE INSERT ON ss_saledetail FOR EACH ROW EXECUTE FUNCTION cut();"));
    const QString file = dir_.filePath(QStringLiteral("b.dump"));
    ASSERT_TRUE(BackupServer(uri_, file).isOk());
    server_->exec(QStringLiteral("update ss_sale set kh_name='乙'"));
    const Outcome restored = RestoreServer(uri_, file);
    EXPECT_EQ(restored.kind(), Outcome::Kind::Refused);
    EXPECT_NE(restored.message().indexOf(QStringLiteral("tr_cut")), -1) << restored.message().toStdString();
    EXPECT_NE(restored.message().indexOf(QStringLiteral("cut")), -1);
    EXPECT_EQ(Customer(), QStringLiteral("乙"));
}

TEST_F(ServerBackup, AFileThatIsNoDumpIsRefusedAndChangesNothing)
{
    const QString file = dir_.filePath(QStringLiteral("not.dump"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PGDMP but not really");
    f.close();
    const Outcome restored = RestoreServer(uri_, file);
    EXPECT_EQ(restored.kind(), Outcome::Kind::Refused);
    EXPECT_NE(restored.message().indexOf(QStringLiteral("不是服务器数据库的有效备份")), -1);
    EXPECT_EQ(Customer(), QStringLiteral("甲"));
}

TEST_F(ServerBackup, WithoutTheClientToolsBackupAndRestoreSayWhatToInstall)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir_.path().toLocal8Bit());
    const Outcome backup = BackupServer(uri_, dir_.filePath(QStringLiteral("x.dump")));
    const Outcome restore = RestoreServer(uri_, dir_.filePath(QStringLiteral("x.dump")));
    qputenv("PATH", path);
    for (const Outcome& answer : {backup, restore}) {
        EXPECT_EQ(answer.kind(), Outcome::Kind::Refused);
        EXPECT_NE(answer.message().indexOf(QStringLiteral("postgresql-client")), -1) << answer.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("x.dump"))));
}

TEST_F(ServerBackup, CompactionAndTheTableListWorkOnTheServer)
{
    EXPECT_TRUE(CompactServer(*server_).isOk());
    const QStringList tables = ServerTableNames(*server_);
    EXPECT_TRUE(tables.contains(QStringLiteral("ss_sale")));
    EXPECT_TRUE(tables.contains(QStringLiteral("xt_gridcfg")));
    EXPECT_TRUE(tables.contains(QStringLiteral("detaildb")));
}
