// veltrim-cli server init and migrate against a PostgreSQL cluster of the test
// run's own, as an administrator scripts them.

#include "cli/cli_run.h"
#include "core/admin/backup.h"
#include "core/db/database_files.h"
#include "core/db/server_connection.h"
#include "core/state/server_choice.h"
#include "support/postgres_cluster.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CliServer : public ::testing::Test {
protected:
    // A skip inside SetUp keeps the test body from running, so the tests can use cluster_ and uri_
    // without checking them. Each test asks for a database of its own, which is still empty when
    // init first sees it.
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        uri_ = cluster_->createDatabase(QStringLiteral("cli"));
    }

    // The exit status of "server init" on the test's database.
    int InitServer(const QString& appDir)
    {
        // For tests where init is just the first step. The ones that look at its messages call
        // RunCli themselves.
        return RunCli({QStringLiteral("--database"), uri_, QStringLiteral("server"), QStringLiteral("init")}, appDir)
            .status;
    }

    // Connects anew for each count, so it sees what the binary has committed. The table name is
    // joined into the SQL as it is, so pass fixed names only.
    qint64 Count(const QString& table)
    {
        return ServerConnection::open(uri_)->scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
    }

    // Stays null where no cluster can be had. The fixture borrows this pointer from shared() and
    // does not delete it.
    PostgresCluster* cluster_ = nullptr;
    QString uri_;
};

} // namespace

TEST_F(CliServer, InitSetsUpAnEmptyDatabaseAndRefusesAFilledOne)
{
    // RunCli wants a data folder, and this supplies one. The work itself goes to the server that
    // --database names.
    TestDatabases unused;
    const CliRun first = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("server"), QStringLiteral("init")},
                                unused.appDir());
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_NE(first.out.indexOf(QStringLiteral("服务器数据库已建立")), -1);
    EXPECT_EQ(Count(QStringLiteral("aa_staff")), 1);
    // The same command again. The tables and the one staff row from the first run are now there,
    // so init must stop with status 1 and not set up the database a second time.
    const CliRun second = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("server"), QStringLiteral("init")},
                                 unused.appDir());
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(second.err.startsWith(QStringLiteral("veltrim-cli: "))) << second.err.toStdString();
    EXPECT_NE(second.err.indexOf(QStringLiteral("已有")), -1) << second.err.toStdString();
}

TEST_F(CliServer, MigrateCopiesAFolderNamedInTheEnvironmentsServer)
{
    TestDatabases folder;
    folder.execData(QStringLiteral("INSERT INTO ss_sale(saleid,billcode,billdate,kh_name,totalamt) VALUES "
                                   "(1,'SK-1','2026-12-01','甲',10.5);"));
    // The binary takes the server's address from its inherited environment here. The variable is
    // removed before the first ASSERT, because a failing ASSERT leaves the test at once and later
    // tests would find the address still set.
    qputenv("VELTRIM_DATABASE", uri_.toUtf8());
    const CliRun run = RunCli({QStringLiteral("server"), QStringLiteral("migrate"), QStringLiteral("--from-folder"),
                               folder.appDir()},
                              folder.appDir());
    qunsetenv("VELTRIM_DATABASE");
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_NE(run.out.indexOf(QStringLiteral("ss_sale 1 行")), -1) << run.out.toStdString();
    // migrate reports row counts and sums for comparison with the source. The 10.5 inserted above
    // is shown with two decimals, as 10.50.
    EXPECT_NE(run.out.indexOf(QStringLiteral("ss_sale.totalamt 合计 10.50")), -1) << run.out.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ss_sale")), 1);
}

TEST_F(CliServer, AServerThatCannotBeReachedOrNoAddressIsSaidPlainly)
{
    TestDatabases unused;
    // With neither --database nor the environment variable there is nothing to connect to. That
    // counts as a wrong command line, status 2, and the message names the missing option.
    const CliRun none = RunCli({QStringLiteral("server"), QStringLiteral("init")}, unused.appDir());
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.indexOf(QStringLiteral("--database")), -1) << none.err.toStdString();
    // The address is well formed but nothing is expected to listen on port 1, so this is a failure
    // at work, status 1. connect_timeout keeps the attempt to about two seconds.
    const CliRun away = RunCli({QStringLiteral("--database"),
                                QStringLiteral("postgresql://veltrim@127.0.0.1:1/none?connect_timeout=2"),
                                QStringLiteral("server"), QStringLiteral("init")},
                               unused.appDir());
    EXPECT_EQ(away.status, 1);
    EXPECT_NE(away.err.indexOf(QStringLiteral("连接数据库服务器失败")), -1) << away.err.toStdString();
}

TEST_F(CliServer, BackupAndRestoreOfAServerGoThroughItsClientTools)
{
    TestDatabases unused;
    QTemporaryDir backups;
    ASSERT_EQ(InitServer(unused.appDir()), 0);
    const CliRun backup = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("backup"), QStringLiteral("--to"),
                                  backups.path()},
                                 unused.appDir());
    ASSERT_EQ(backup.status, 0) << backup.err.toStdString();
    // "备份成功！ <file>", as for the folder's files.
    const QString file = backup.out.section(u'\n', 0, 0).section(u' ', 1);
    // The path was cut from the first line of output: all that follows the first space, so a path
    // with spaces in it stays whole. The check catches a changed wording of that line before
    // restore is given a wrong name.
    EXPECT_TRUE(QFile::exists(file)) << backup.out.toStdString();
    // Emptying the staff table makes the restore visible: the one row that init created can come
    // back only from the dump.
    ServerConnection::open(uri_)->exec(QStringLiteral("delete from aa_staff"));
    const CliRun restore = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("restore"), file}, unused.appDir());
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(Count(QStringLiteral("aa_staff")), 1);
    // Other commands work on the server too, never on the data folder's files.
    const QByteArray folderData = ReadFileBytes(DataDatabasePath(unused.appDir()));
    // With a server named, import must not fall back to the folder. The folder's data file is
    // compared byte for byte before and after.
    const CliRun other = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("import"), QStringLiteral("goods"),
                                 QStringLiteral("x.xlsx")},
                                unused.appDir());
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.indexOf(QStringLiteral("不能导入 x.xlsx")), -1) << other.err.toStdString();
    EXPECT_EQ(ReadFileBytes(DataDatabasePath(unused.appDir())), folderData);
}

TEST_F(CliServer, TheDataFoldersDatabaseConfNamesTheServerEveryCommandWorksOn)
{
    TestDatabases folder;
    ASSERT_EQ(RunCli({QStringLiteral("--database"), uri_, QStringLiteral("server"), QStringLiteral("init")},
                     folder.appDir())
                  .status,
              0);
    // From here on the folder itself names the server, so check runs without --database and
    // without the environment variable.
    ASSERT_TRUE(WriteServerChoice(folder.appDir(), uri_).isOk());
    const CliRun check = RunCli({QStringLiteral("check")}, folder.appDir());
    ASSERT_EQ(check.status, 0) << check.err.toStdString();
    // The output is split so that ss_sale has to be a line of its own. Finding it inside a longer
    // line would not be enough.
    EXPECT_TRUE(check.out.split(u'\n').contains(QStringLiteral("ss_sale"))) << check.out.toStdString();
}

TEST_F(CliServer, ScheduledBackupsOfAServerAreNamedAndKeptAsTheFoldersAndARestoreKeepsWhatItReplaced)
{
    TestDatabases unused;
    QTemporaryDir backups;
    ASSERT_EQ(InitServer(unused.appDir()), 0);
    // A folder backup of the kind from before the move stays where it is.
    const QString fileBackup = QDir(backups.path()).filePath(QStringLiteral("8.1_张三_自动备份_20270101_080000_data.bak"));
    // An empty file will do, since the test asks just whether it survives. It carries the same
    // operator and the same 自动备份 as the dumps and differs in its ending, so this shows that dumps
    // and folder backups are counted apart.
    QFile made(fileBackup);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    QStringList written;
    for (int run = 0; run < 3; ++run) {
        const CliRun backup = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("--operator"),
                                      QStringLiteral("张三"), QStringLiteral("backup"), QStringLiteral("--to"),
                                      backups.path(), QStringLiteral("--keep"), QStringLiteral("2")},
                                     unused.appDir());
        ASSERT_EQ(backup.status, 0) << backup.err.toStdString();
        // The names are collected in the order of the runs, which is how the test knows later
        // which are the newest.
        written << QFileInfo(backup.out.section(u'\n', 0, 0).section(u' ', 1)).fileName();
        EXPECT_TRUE(written.last().startsWith(QStringLiteral("8.1_张三_自动备份_"))) << written.last().toStdString();
        EXPECT_TRUE(written.last().endsWith(QStringLiteral("_server.dump"))) << written.last().toStdString();
    }
    // The two newest stay.
    QStringList newest = written.mid(1);
    // Of three runs with --keep 2 the first must be gone, so mid(1) leaves the second and third.
    // They are sorted because entryList returns its names sorted.
    newest.sort();
    EXPECT_EQ(QDir(backups.path()).entryList({QStringLiteral("*_server.dump")}, QDir::Files, QDir::Name), newest);
    EXPECT_TRUE(QFile::exists(fileBackup));

    ServerConnection::open(uri_)->exec(QStringLiteral("delete from aa_staff"));
    const CliRun restore = RunCli({QStringLiteral("--database"), uri_, QStringLiteral("restore"),
                                   QDir(backups.path()).filePath(written.last())},
                                  unused.appDir());
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(Count(QStringLiteral("aa_staff")), 1);
    // Before it replaces the server's data, restore saves what was there. That dump goes to the
    // backup folder of the data folder, not to the one given with --to, and the output must name
    // it so that the user can find it.
    const QStringList kept = QDir(BackupFolder(unused.appDir())).entryList({QStringLiteral("*恢复前备份*_server.dump")}, QDir::Files);
    EXPECT_EQ(kept.size(), 1);
    EXPECT_NE(restore.out.indexOf(kept.value(0)), -1) << restore.out.toStdString();
}
