// Backup and restore of a PostgreSQL server's database with pg_dump and
// pg_restore, and the refusals that leave the database as it was.

#include "core/admin/backup.h"
#include "core/admin/database_rekey.h"
#include "core/admin/server_backup.h"
#include "core/db/database.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "support/postgres_cluster.h"
#include "ui/state/app.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Gives each test a database with one sale in it and an open connection. Tests change the
// customer's name after a backup, so that reading it back tells whether a restore took place: 甲 is
// the state from SetUp, 乙 the later one.
class ServerBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        cluster_ = PostgresCluster::shared();
        // Without a usable PostgreSQL installation the tests are skipped with the reason.
        // GTEST_SKIP returns from SetUp, and the test body is then not run.
        if (!cluster_)
            GTEST_SKIP() << PostgresCluster::reason().toStdString();
        uri_ = cluster_->createDatabase(QStringLiteral("backups"));
        server_ = ServerConnection::open(uri_);
        ASSERT_TRUE(InitializeServer(*server_).isOk());
        server_->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name,totalamt) values(1,'SK-1','甲',10)"));
    }

    QString FreePath(const QString& name) const { return FreeBackupPath(dir_.path(), name); }
    // Reads through server_, so a test that closed the connection for a restore has to open it
    // again before calling this.
    QString Customer() { return server_->scalar(QStringLiteral("select kh_name from ss_sale where saleid=1")).toString(); }

    PostgresCluster* cluster_ = nullptr;
    QString uri_;
    // Owned here so that a test can close it with reset() before a restore and open a new one
    // afterwards.
    std::unique_ptr<ServerConnection> server_;
    // Serves as the place for dump files, as the program's folder in the derived fixture, and as a
    // PATH entry without client tools.
    QTemporaryDir dir_;
};

} // namespace

TEST_F(ServerBackup, ARestoreBringsBackWhatTheBackupHeld)
{
    const QString file = dir_.filePath(ServerBackupFileName(QDateTime(QDate(2027, 1, 4), QTime(9, 30))));
    EXPECT_TRUE(file.endsWith(QStringLiteral("服务器备份_20270104_093000.dump")));
    ASSERT_TRUE(BackupServer(uri_, file).isOk());
    // Changed after the dump was written, so the 甲 read at the end can only come from the dump.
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
    // The trigger goes into the database itself, so the dump taken next carries it. The backup
    // accepts that; the refusal comes at the restore and names the trigger.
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
    // The dump holds 甲, so 乙 shows that the refusal came before any row was replaced.
    EXPECT_EQ(Customer(), QStringLiteral("乙"));
}

TEST_F(ServerBackup, AFileThatIsNoDumpIsRefusedAndChangesNothing)
{
    const QString file = dir_.filePath(QStringLiteral("not.dump"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // PGDMP is how a custom-format dump really begins. The file passes a look at its first bytes
    // and has to be recognised by what follows.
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
    // dir_ holds no programs, so neither pg_dump nor pg_restore can be found. PATH belongs to the
    // whole process and is put back before the first check, so that later tests find their tools.
    qputenv("PATH", dir_.path().toLocal8Bit());
    const Outcome backup = BackupServer(uri_, dir_.filePath(QStringLiteral("x.dump")));
    // This file does not exist, yet the expected answer is about the client tools, so their
    // absence is what gets reported.
    const Outcome restore = RestoreServer(uri_, dir_.filePath(QStringLiteral("x.dump")));
    qputenv("PATH", path);
    for (const Outcome& answer : {backup, restore}) {
        EXPECT_EQ(answer.kind(), Outcome::Kind::Refused);
        EXPECT_NE(answer.message().indexOf(QStringLiteral("postgresql-client")), -1) << answer.message().toStdString();
    }
    // The refused backup must not leave an empty or partial file that could pass for a dump.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("x.dump"))));
}

TEST_F(ServerBackup, CompactionAndTheTableListWorkOnTheServer)
{
    EXPECT_TRUE(CompactServer(*server_).isOk());
    // The names come back in lower case and without a schema in front, which is the form the
    // lookups below rely on.
    const QStringList tables = ServerTableNames(*server_);
    EXPECT_TRUE(tables.contains(QStringLiteral("ss_sale")));
    EXPECT_TRUE(tables.contains(QStringLiteral("xt_gridcfg")));
    EXPECT_TRUE(tables.contains(QStringLiteral("detaildb")));
}

// The program's own backup, restore and compaction when its database is a
// server's: the same entry points as for the folder's files, through the
// client tools, with backups named and kept as the folder's are.
namespace {

struct Listing {
    // -1 also stands for a pg_restore that did not end normally. Tests compare with 0, so a crash
    // is not taken for a readable dump.
    int status = -1;
    QString text;
};

// The table of contents of a dump as the real pg_restore reads it.
Listing PgRestoreList(const QString& file)
{
    QProcess process;
    // With --list pg_restore only reads the archive and needs no database. The arguments are
    // passed as a list without a shell, so file names need no quoting.
    process.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// A pg_dump in front of the real one that writes down its arguments, one a
// line, and the PGPASSWORD it was given.
class RecordingPgDump {
public:
    RecordingPgDump() : path_(qgetenv("PATH"))
    {
        const QString script = dir_.filePath(QStringLiteral("pg_dump"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nprintf '%s' \"$PGPASSWORD\" > '%2'\n"
                                      "exec '%3' \"$@\"\n")
                           .arg(arguments(), environment(), QStandardPaths::findExecutable(QStringLiteral("pg_dump")))
                           .toUtf8());
        // Closed before use so that the text is on disk, and because Linux refuses to run a file
        // that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old PATH stays behind the new entry, so pg_restore and the shell's commands are
        // still found.
        qputenv("PATH", dir_.path().toLocal8Bit() + ':' + path_);
    }
    ~RecordingPgDump() { qputenv("PATH", path_); }
    QString arguments() const { return dir_.filePath(QStringLiteral("arguments")); }
    QString environment() const { return dir_.filePath(QStringLiteral("environment")); }
    static QString read(const QString& file)
    {
        QFile f(file);
        // A missing file reads as empty text, so a check that something is absent needs another
        // one that the recording took place.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// Points the program's global database at the test's server, so the program's own entry points run
// against it. dir_ is the program's folder, and the backup folder is derived from it.
class ProgramOnServer : public ServerBackup {
protected:
    void SetUp() override
    {
        ServerBackup::SetUp();
        // A skip in the base class returns from its SetUp but not from this one, so it has to be
        // asked for before uri_ is used.
        if (IsSkipped())
            return;
        was_ = App().database;
        login_ = ServerLogin{uri_, {}};
        App().database = Database(dir_.path(), login_);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a failed test body as well, so the next test does not
        // inherit a database whose folder is about to be deleted.
        App().database = was_;
    }
    QString backupFolder() const { return BackupFolder(dir_.path()); }
    QStringList Backups(const QString& pattern) const
    {
        // Sorted by name, which for names that differ only in their time stamp is also the order
        // in time. A folder that does not exist gives an empty list, so "no backups" holds in that
        // case too.
        return QDir(backupFolder()).entryList({pattern}, QDir::Files, QDir::Name);
    }

    Database was_;
    ServerLogin login_;
};

} // namespace

TEST_F(ProgramOnServer, TheOperatorsBackupIsADumpThatPgRestoreLists)
{
    const QDateTime moment(QDate(2027, 1, 4), QTime(9, 30));
    // The engine decides the ending: for a server the name closes with _server.dump.
    const QString name = ManualBackupFileName(QStringLiteral("张三"), moment, App().database.engine());
    EXPECT_EQ(name, QStringLiteral("8.1_张三_手动备份_20270104_093000_server.dump"));
    const QString target = FreePath(name);
    const Outcome done = ManualBackup(App().database, target, kDefaultBackupsKept, login_);
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    EXPECT_EQ(done.message(), kBackupSucceeded);
    const Listing listing = PgRestoreList(target);
    ASSERT_EQ(listing.status, 0);
    // TABLE DATA is the entry for the rows. A dump of the table definitions alone would not have
    // it.
    EXPECT_NE(listing.text.indexOf(QStringLiteral("TABLE DATA public ss_sale")), -1) << listing.text.toStdString();
    // A backup holds the whole database, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // A second one beside it gets a name of its own.
    EXPECT_EQ(QFileInfo(FreePath(name)).fileName(), QStringLiteral("8.1_张三_手动备份_20270104_093000_2_server.dump"));
}

TEST_F(ProgramOnServer, ExitBackupsAreDumpsInTheBackupFolderKeptToTheirCount)
{
    QDir().mkpath(backupFolder());
    // A backup of the folder's files from before the move to the server stays.
    const QString fileBackup = QDir(backupFolder()).filePath(QStringLiteral("8.1_张三_退出备份_20270101_080000_data.bak"));
    QFile made(fileBackup);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    QStringList written;
    for (int night = 0; night < 3; ++night) {
        QString file;
        // The nights of 4, 5 and 6 January with a limit of 2: the third backup pushes out the
        // first. Each dump is listed right after it is made, since the first is gone by the end.
        const Outcome done = AutoBackup(App().database, QStringLiteral("张三"),
                                        QDateTime(QDate(2027, 1, 4).addDays(night), QTime(23, 0)), &file, 2, login_);
        ASSERT_TRUE(done.isOk()) << done.message().toStdString();
        written << QFileInfo(file).fileName();
        EXPECT_EQ(PgRestoreList(file).status, 0);
    }
    // mid(1) drops the first name, leaving those of 5 and 6 January.
    EXPECT_EQ(Backups(QStringLiteral("*退出备份*_server.dump")), written.mid(1));
    EXPECT_TRUE(QFileInfo::exists(fileBackup));
}

TEST_F(ProgramOnServer, ARestoreBringsTheRowsBackAndKeepsWhatItReplaced)
{
    const QString target = FreePath(QStringLiteral("b_server.dump"));
    ASSERT_TRUE(ManualBackup(App().database, target, kDefaultBackupsKept, login_).isOk());
    server_->exec(QStringLiteral("update ss_sale set kh_name='乙'"));
    // A row the dump does not know. The count of 1 after the restore shows that the tables were
    // replaced and not merged.
    server_->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name,totalamt) values(2,'SK-2','丙',5)"));
    {
        // The inner block ends the loan, so the connection lies idle in the pool when the restore
        // begins. The same query is sent through the pool again afterwards and has to work on the
        // new tables.
        PooledConnection used = App().database.data(); // an idle connection of the pool with statements prepared
        used->scalar(QStringLiteral("select count(*) from ss_sale"));
    }
    server_.reset();
    const RestoreResult result = RestoreDataDatabase(App().database, target, QStringLiteral("张三"),
                                                     QDateTime(QDate(2027, 1, 5), QTime(8, 0)), kDefaultBackupsKept, {},
                                                     login_);
    ASSERT_TRUE(result.restored) << result.message.toStdString();
    EXPECT_EQ(result.message, kRestoreSucceeded);
    server_ = ServerConnection::open(uri_);
    EXPECT_EQ(Customer(), QStringLiteral("甲"));
    EXPECT_EQ(server_->scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), 1);
    EXPECT_EQ(App().database.data()->scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), 1);
    // What the restore replaced is a dump of its own in the backup folder.
    EXPECT_EQ(QFileInfo(result.replacedCopy).fileName(), QStringLiteral("8.1_张三_恢复前备份_20270105_080000_server.dump"));
    EXPECT_NE(PgRestoreList(result.replacedCopy).text.indexOf(QStringLiteral("ss_sale")), -1);
}

TEST_F(ProgramOnServer, AFileThatIsNoDumpIsRefusedWithoutAnyBackupOrChange)
{
    const QString file = FreePath(QStringLiteral("x_data.bak"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The opening text of an SQLite file, in a file named like a backup of the folder's files: a
    // plausible mistake for somebody who has moved to the server.
    f.write("SQLite format 3");
    f.close();
    server_->exec(QStringLiteral("update ss_sale set kh_name='乙'"));
    const RestoreResult result = RestoreDataDatabase(App().database, file, QStringLiteral("张三"),
                                                     QDateTime::currentDateTime(), kDefaultBackupsKept, {}, login_);
    EXPECT_FALSE(result.restored);
    EXPECT_NE(result.message.indexOf(QStringLiteral("不是服务器数据库的有效备份")), -1) << result.message.toStdString();
    EXPECT_EQ(Customer(), QStringLiteral("乙"));
    // The file is examined before the present state is saved, so a refused file leaves no backup
    // behind.
    EXPECT_TRUE(Backups(QStringLiteral("*")).isEmpty());
}

TEST_F(ProgramOnServer, CompactionDumpsFirstAndThenVacuumsEveryTable)
{
    const auto vacuumed = [this] {
        // PostgreSQL sets last_vacuum and last_analyze for commands given by hand; autovacuum has
        // columns of its own. The count therefore goes from 0 to 1 through the compaction and not
        // through the server's background work.
        return server_->scalar(QStringLiteral("select count(*) from pg_stat_user_tables where relname='ss_sale' "
                                              "and last_vacuum is not null and last_analyze is not null"))
            .toInt();
    };
    ASSERT_EQ(vacuumed(), 0);
    const Outcome done = CompactDataDatabase(App().database, QStringLiteral("张三"),
                                             QDateTime(QDate(2027, 1, 4), QTime(12, 0)), kDefaultBackupsKept, login_);
    ASSERT_TRUE(done.isOk()) << done.message().toStdString();
    EXPECT_EQ(done.message(), kCompactSucceeded);
    EXPECT_EQ(vacuumed(), 1);
    // Comparing the whole list shows that exactly one dump was made, named as a backup before
    // compaction.
    EXPECT_EQ(Backups(QStringLiteral("*_server.dump")), QStringList{QStringLiteral("8.1_张三_压缩前备份_20270104_120000_server.dump")});
}

TEST_F(ProgramOnServer, WithoutTheClientToolsEveryStepSaysWhatToInstallAndDoesNothing)
{
    // Made while the tools are still available, so the restore below gets a valid file and can
    // fail only for want of them. It lies in dir_ itself and not in the backup folder, which has
    // to be empty at the end.
    const QString good = FreePath(QStringLiteral("good_server.dump"));
    ASSERT_TRUE(ManualBackup(App().database, good, kDefaultBackupsKept, login_).isOk());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir_.path().toLocal8Bit());
    const QString target = FreePath(QStringLiteral("m_server.dump"));
    const Outcome manual = ManualBackup(App().database, target, kDefaultBackupsKept, login_);
    // The null pointer says that the caller does not want the name of the written file.
    const Outcome exit = AutoBackup(App().database, QStringLiteral("张三"), QDateTime::currentDateTime(), nullptr,
                                    kDefaultBackupsKept, login_);
    const Outcome compacted = CompactDataDatabase(App().database, QStringLiteral("张三"), QDateTime::currentDateTime(),
                                                  kDefaultBackupsKept, login_);
    const RestoreResult restored = RestoreDataDatabase(App().database, good, QStringLiteral("张三"),
                                                       QDateTime::currentDateTime(), kDefaultBackupsKept, {}, login_);
    qputenv("PATH", path);
    // Brings both result types to one form: an Outcome reports failure, a RestoreResult reports
    // success and is negated.
    struct Case {
        const char* step;
        bool failure;
        QString message;
    };
    for (const Case& c : {Case{"manual", manual.isFailure(), manual.message()},
                          Case{"exit", exit.isFailure(), exit.message()},
                          Case{"compaction", compacted.isFailure(), compacted.message()},
                          Case{"restore", !restored.restored, restored.message}}) {
        SCOPED_TRACE(c.step);
        EXPECT_TRUE(c.failure);
        EXPECT_NE(c.message.indexOf(QStringLiteral("postgresql-client")), -1) << c.message.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(Backups(QStringLiteral("*")).isEmpty()) << Backups(QStringLiteral("*")).join(' ').toStdString();
    // Compaction makes its dump first. Without one it must stop, so the table shows no vacuum.
    EXPECT_EQ(server_->scalar(QStringLiteral("select count(*) from pg_stat_user_tables where relname='ss_sale' "
                                             "and last_vacuum is not null"))
                  .toInt(),
              0);
}

TEST_F(ProgramOnServer, TheLoginsPasswordReachesPgDumpOnlyThroughItsEnvironment)
{
    const QString secret = QStringLiteral("geheim-7b1");
    cluster_->setPasswordRole(secret);
    // The path of the address is "/name", and mid(1) takes off the slash.
    const QString database = QUrl(uri_).path().mid(1);
    const QString address = cluster_->passwordRoleUriOf(database);
    LibpqPasswordFile none; // no ~/.pgpass to fall back on
    struct Case {
        const char* name;
        ServerLogin login;
    };
    QUrl withPassword(address);
    withPassword.setPassword(secret);
    for (const Case& c : {Case{"the login's password", ServerLogin{address, secret}},
                          Case{"a password written into the address", ServerLogin{withPassword.toString(), {}}}}) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so its recordings belong to this case alone and PATH is back
        // to normal when the round ends.
        RecordingPgDump recorder;
        // Has the right password in both rounds. What varies is the login handed to ManualBackup,
        // once with the password beside the address and once inside it.
        const Database onServer(dir_.path(), ServerLogin{address, secret});
        const QString target = FreePath(QStringLiteral("p_server.dump"));
        const Outcome done = ManualBackup(onServer, target, kDefaultBackupsKept, c.login);
        ASSERT_TRUE(done.isOk()) << done.message().toStdString();
        EXPECT_EQ(PgRestoreList(target).status, 0);
        const QString arguments = RecordingPgDump::read(recorder.arguments());
        // Proves that the arguments were recorded. Without this an empty recording would pass the
        // next check, which looks for the absence of the password.
        EXPECT_NE(arguments.indexOf(QStringLiteral("--dbname=")), -1) << arguments.toStdString();
        EXPECT_EQ(arguments.indexOf(secret), -1) << arguments.toStdString();
        // The script writes the variable without a line break, so the whole file has to equal the
        // password.
        EXPECT_EQ(RecordingPgDump::read(recorder.environment()), secret);
        // Frees the name, so the second round writes to the same path again.
        QFile::remove(target);
    }
    // Without the password pg_dump is refused by the server and says so; it never waits for a prompt.
    const Database onServer(dir_.path(), ServerLogin{address, {}});
    const Outcome refused = ManualBackup(onServer, FreePath(QStringLiteral("q_server.dump")), kDefaultBackupsKept,
                                         ServerLogin{address, {}});
    // Failed and not Refused: here pg_dump was found and started, while missing tools are answered
    // with Refused.
    EXPECT_EQ(refused.kind(), Outcome::Kind::Failed);
    EXPECT_NE(refused.message().indexOf(QStringLiteral("备份服务器数据库失败")), -1) << refused.message().toStdString();
}

TEST_F(ProgramOnServer, TheFilesPasswordChangeIsRefusedOnAServer)
{
    const PasswordChangeResult changed = ChangeDatabasePassword(App().database, QStringLiteral("neu"), QStringLiteral("张三"));
    EXPECT_EQ(changed.outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(changed.outcome.message(), kDatabasePasswordOnServer);
    // The refusal comes before any backup is made for the change.
    EXPECT_TRUE(Backups(QStringLiteral("*")).isEmpty());
}

TEST_F(ProgramOnServer, ARestoreThatCannotKeepWhatItWouldReplaceRestoresNothing)
{
    const QString good = FreePath(QStringLiteral("good_server.dump"));
    ASSERT_TRUE(ManualBackup(App().database, good, kDefaultBackupsKept, login_).isOk());
    server_->exec(QStringLiteral("update ss_sale set kh_name='乙'"));
    // pg_restore is there, pg_dump is not.
    QTemporaryDir tools;
    // The link is made while PATH is still complete, because the search for pg_restore depends on
    // it.
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("pg_restore")),
                            tools.filePath(QStringLiteral("pg_restore"))));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toLocal8Bit());
    // pg_restore can examine the dump, so the file itself is accepted. The step that fails is
    // saving the present state, which needs pg_dump and has to come before any table is replaced.
    const RestoreResult result = RestoreDataDatabase(App().database, good, QStringLiteral("张三"),
                                                     QDateTime::currentDateTime(), kDefaultBackupsKept, {}, login_);
    qputenv("PATH", path);
    EXPECT_FALSE(result.restored);
    EXPECT_TRUE(result.message.startsWith(kServerRestoreNotStarted)) << result.message.toStdString();
    EXPECT_NE(result.message.indexOf(QStringLiteral("pg_dump")), -1) << result.message.toStdString();
    // 乙 is in no dump at this point, so going on with the restore would have lost it for good.
    EXPECT_EQ(Customer(), QStringLiteral("乙"));
}
