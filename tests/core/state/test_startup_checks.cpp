#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "ui/state/app.h"
#include "core/state/startup_checks.h"
#include "support/test_databases.h"

#include <QFile>
#include <gtest/gtest.h>

class StartupChecks : public ::testing::Test {
protected:
    void SetUp() override { SKIP_ON_SERVER("the start's checks of the data files"); }
    TestDatabases dbs;
};

TEST_F(StartupChecks, AllPresentAndReadable)
{
    EXPECT_EQ(CheckDatabaseFiles(dbs.appDir()).message(), QString());
    EXPECT_EQ(CheckDataDatabaseOpens(App().database).message(), QString());
}

TEST_F(StartupChecks, FirstMissingFileIsReported)
{
    // Files are removed one after another and stay removed. With grid and update both gone the
    // grid is still the one named, and once the data file is gone too, that one is: the order is
    // data, grid, update.
    const QString dir = dbs.appDir();
    QFile::remove(GridDatabasePath(dir));
    EXPECT_EQ(CheckDatabaseFiles(dir).message(), QStringLiteral("表格文件丢失！"));
    QFile::remove(UpdateDatabasePath(dir));
    EXPECT_EQ(CheckDatabaseFiles(dir).message(), QStringLiteral("表格文件丢失！"));
    QFile::remove(DataDatabasePath(dir));
    EXPECT_EQ(CheckDatabaseFiles(dir).message(), QStringLiteral("数据文件丢失！"));
}

TEST_F(StartupChecks, OnlyTheUpdateFileMissing)
{
    QFile::remove(UpdateDatabasePath(dbs.appDir()));
    EXPECT_EQ(CheckDatabaseFiles(dbs.appDir()).message(), QStringLiteral("更新文件丢失！"));
}

TEST_F(StartupChecks, UnreadableDataFilesGiveTheEngineMessageWithTheCauseAndStayUntouched)
{
    const QString path = DataDatabasePath(dbs.appDir());
    App().database.closeIdle();
    const QByteArray original = ReadFileBytes(path);
    QByteArray damaged = original;
    for (int i = 0; i < 4096 && i < damaged.size(); ++i)
        damaged[i] = char(i * 7);
    // A file of whole pages that opens with no key may be one of another
    // password (the start then asks for it); a short file or an empty one never is.
    const struct {
        QByteArray content;
        bool mayBeAnotherPassword;
    } cases[] = {{QByteArray("this is a text file, not a database\n"), false}, {damaged, true}, {QByteArray(), false}};
    for (const auto& [content, mayBeAnotherPassword] : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        bool wrongPassword = !mayBeAnotherPassword;
        const QString message = CheckDataDatabaseOpens(App().database, &wrongPassword).message();
        EXPECT_EQ(wrongPassword, mayBeAnotherPassword) << content.left(20).toStdString();
        ASSERT_TRUE(message.startsWith(QStringLiteral("当前操作系统未安装数据库引擎！\n"))) << message.toStdString();
        EXPECT_GT(message.size(), QStringLiteral("当前操作系统未安装数据库引擎！\n").size());
        EXPECT_EQ(ReadFileBytes(path), content);
    }
}

TEST_F(StartupChecks, WrongPasswordIsRefusedAndTheFileIsUnchanged)
{
    const QString path = DataDatabasePath(dbs.appDir());
    App().database.closeIdle();
    const QByteArray before = ReadFileBytes(path);
    bool wrongPassword = false;
    const QString message =
        CheckDataDatabaseOpens(Database(dbs.appDir(), QStringLiteral("not-the-password")), &wrongPassword).message();
    EXPECT_TRUE(wrongPassword);
    EXPECT_TRUE(message.startsWith(QStringLiteral("当前操作系统未安装数据库引擎！\n")));
    EXPECT_TRUE(message.contains(QStringLiteral("not a database")));
    EXPECT_FALSE(message.contains(QStringLiteral("not-the-password")));
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(CheckDataDatabaseOpens(App().database, &wrongPassword).message(), QString());
    EXPECT_FALSE(wrongPassword);
}

TEST_F(StartupChecks, ADataDatabaseWithATriggerOfUnknownOriginIsRefusedNamingItAndLeftUntouched)
{
    dbs.execData("create trigger tr_cut after insert on ss_saledetail begin update ss_saledetail set amt=amt*0.9; end");
    const QString path = DataDatabasePath(dbs.appDir());
    App().database.closeIdle();
    const QByteArray before = ReadFileBytes(path);
    const Outcome opened = CheckDataDatabaseOpens(App().database);
    EXPECT_EQ(opened.kind(), Outcome::Kind::Refused);
    EXPECT_TRUE(opened.message().startsWith(QStringLiteral("数据库包含未知的数据库对象：触发器 tr_cut，已拒绝打开。")))
        << opened.message().toStdString();
    App().database.closeIdle();
    EXPECT_EQ(ReadFileBytes(path), before);
}
