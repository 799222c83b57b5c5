/*
 * Tests of backup, restore and compaction, run against a fresh set of databases for each fixture
 * test. A typical test writes marker rows into aa_color or aa_goods, calls a function under test
 * with a fixed operator name and moment, then opens the resulting files directly and compares
 * rows, names or raw bytes. Two kinds of access are mixed on purpose: connections opened by path,
 * which belong to the test, and pooled ones, which stay open when idle. Before raw bytes of the
 * live file are compared, the pool has to be closed, otherwise recent commits may still sit in the
 * WAL.
 */
#include "core/admin/backup.h"
#include "core/state/folder_access.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Worked out again at each call, so the path follows the application folder currently set and
// nothing is carried from one test to the next.
QString DataFile() { return DataDatabasePath(App().facts.appDir); }

// The connection is outside the pool, so closing the pool's idle connections does not end it. It
// lasts as long as the returned pointer, which some tests use to hold a transaction or the WAL
// open.
std::unique_ptr<DbConnection> Open(const QString& file) { return DbConnection::open(file, DatabasePassword()); }

// Names of aa_color in key order.
QStringList Colors(DbConnection& con)
{
    // The fixed order lets tests compare whole lists with the rows they inserted.
    const RowSet rs = con.query("select name from aa_color order by colorid");
    QStringList names;
    for (int r = 0; r < rs.rowCount(); ++r)
        names << rs.text(r, "name");
    return names;
}

// The temporary connection lives until the end of the full expression, so the names are read
// before the file is closed again.
QStringList ColorsIn(const QString& file) { return Colors(*Open(file)); }

// Reads through the pool, as the program does, so after a restore it also shows that pooled
// connections see the new file and not the replaced one.
QStringList LiveColors()
{
    PooledConnection con = App().database.data();
    return Colors(*con);
}

void LiveExec(const QString& sql)
{
    // Going back to the pool at the end of the scope does not close the connection. The row may
    // therefore still be in the WAL when the next step of a test begins.
    PooledConnection con = App().database.data();
    con->exec(sql);
}

// "ok" for a sound database file.
QString IntegrityOf(const QString& file)
{
    auto con = Open(file);
    return con->scalar("pragma integrity_check").toString();
}

int CountIn(const QString& file, const QString& sql)
{
    auto con = Open(file);
    return con->scalar(sql).toInt();
}

// Closes every pooled connection, so the WAL is checkpointed and removed and
// the data file alone holds the database.
void CloseConnections() { App().database.closeIdle(); }

// Replaces whatever the file held. A failed open or a short write gives false, and the file is
// flushed and closed when f goes out of scope, before the caller can look at it.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Hidden and system files are included so that a stray work file would also be counted. Subfolders
// are not listed, and a folder that does not exist gives an empty list.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// GoogleTest builds a new fixture for each test, so dbs gives every test its own databases and one
// test's rows or damage cannot reach another.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_ON_SERVER("backup, restore and compaction of the data files (the server's are tested in ServerBackup)");
        // A fixed name, because the tests build the file names they expect from the same operator.
        App().session.operatorName = QStringLiteral("张三");
    }
    // Files made through this lie beside the live databases and not in the backup folder, so they
    // do not disturb the counts and listings taken there.
    QString path(const QString& name) const { return QDir(dbs.appDir()).filePath(name); }
    QString backupFolder() const { return BackupFolder(dbs.appDir()); }

    TestDatabases dbs;
};

// The derived fixtures add nothing; they give restore and compaction their own suite names for
// filtering while sharing the same set-up.
class RestoreTest : public BackupTest {};
class CompactTest : public BackupTest {};

} // namespace

// Date and time are padded to fixed width: 14 March 2022, 00:30:05 becomes 20220314_003005, and
// midnight becomes 000000. An empty operator keeps its place, which leaves two underscores in a
// row after the version.
TEST(BackupNames, AreBuiltFromVersionOperatorKindDateAndTime)
{
    struct Case {
        QString operatorName;
        QDateTime moment;
        QString manual;
        QString automatic;
    };
    const Case cases[] = {
        {"张三", QDateTime(QDate(2022, 3, 14), QTime(0, 30, 5)), "8.1_张三_手动备份_20220314_003005_data.bak",
         "8.1_张三_退出备份_20220314_003005_data.bak"},
        {"李四", QDateTime(QDate(2023, 12, 1), QTime(23, 59, 59)), "8.1_李四_手动备份_20231201_235959_data.bak",
         "8.1_李四_退出备份_20231201_235959_data.bak"},
        {"", QDateTime(QDate(2024, 1, 9), QTime(0, 0)), "8.1__手动备份_20240109_000000_data.bak",
         "8.1__退出备份_20240109_000000_data.bak"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ManualBackupFileName(c.operatorName, c.moment), c.manual);
        EXPECT_EQ(AutoBackupFileName(c.operatorName, c.moment), c.automatic);
    }
    // This kind is asked for through the general function. Seconds left out of the QTime count as
    // zero, so 00:32 gives 003200.
    EXPECT_EQ(BackupFileName(BackupKind::Scheduled, "管理员", QDateTime(QDate(2022, 3, 14), QTime(0, 32))),
              "8.1_管理员_自动备份_20220314_003200_data.bak");
}

TEST_F(BackupTest, AnOperatorNameCannotMoveTheAutomaticBackupOutOfItsFolder)
{
    // The operator name becomes part of a file name, so the list holds path separators of both
    // styles, a drive-like colon, characters Windows forbids in names, a control character and the
    // parent folder.
    const QString names[] = {"../../outside", "a/b", "a\\b", "c:d", "x*?\"<>|y", "tab\tname", ".."};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        App().session.operatorName = name;
        QString file;
        ASSERT_TRUE(AutoBackup(App().database, App().session.operatorName, QDateTime(QDate(2022, 3, 14), QTime(9, 0)), &file).isOk());
        ASSERT_FALSE(file.isEmpty());
        // Both sides are made absolute first, so a difference in spelling between a relative and
        // an absolute path cannot fail the test.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(backupFolder()).absoluteFilePath());
        EXPECT_TRUE(FolderEntries(backupFolder()).contains(QFileInfo(file).fileName()));
        // The compared text stops after the time. Two of these names may become the same once
        // cleaned, and the later file would then carry a "_2" before "_data.bak".
        EXPECT_TRUE(file.contains("_退出备份_20220314_090000")) << file.toStdString();
    }
    // A slash left in the name would turn the part before it into a folder: "a/b" would ask for a
    // folder "8.1_a" inside the backup folder.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(QDir(dbs.appDir()).filePath("../outside")));
    EXPECT_FALSE(QFileInfo::exists(QDir(dbs.appDir()).filePath("outside")));
}

TEST_F(BackupTest, CopyIsConsistentWhileAnotherConnectionHoldsAWriteTransaction)
{
    // A connection kept open stops the commit below from being checkpointed:
    // the committed row lives only in the WAL, as it does while the program runs.
    auto holder = Open(DataFile());
    dbs.execData("insert into aa_color(colorid,name) values(900,'已提交')");
    // A WAL with content shows that the precondition holds; had the commit been checkpointed, the
    // raw copy below would prove nothing.
    ASSERT_GT(QFileInfo(DataFile() + "-wal").size(), 0);
    const QString rawCopy = path("raw_copy.db");
    ASSERT_TRUE(QFile::copy(DataFile(), rawCopy));
    ASSERT_EQ(ColorsIn(rawCopy), QStringList()) << "a plain file copy would miss the committed row";

    // From here a write transaction stays open across the backup. Row 900 is committed and must be
    // in the copy, row 901 and the goods are not and must be missing.
    auto writer = Open(DataFile());
    writer->begin();
    writer->exec("insert into aa_color(colorid,name) values(901,'未提交')");
    // Each remark is 100 random bytes written as 200 hex digits, so the open transaction carries
    // about 600,000 characters and is not just a page or two.
    writer->execScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                       "INSERT INTO aa_goods(goodsid,name,remark) SELECT i, 'goods'||i, hex(randomblob(100)) FROM n");

    const QString target = path("while_writing_data.bak");
    EXPECT_TRUE(ManualBackup(App().database, target).isOk());
    writer->commit(); // the backup did not get in the writer's way

    EXPECT_EQ(ColorsIn(target), QStringList{"已提交"});
    EXPECT_EQ(CountIn(target, "select count(*) from aa_goods"), 0);
    EXPECT_EQ(IntegrityOf(target), "ok");
    auto copy = Open(target);
    // These rows come from the delivered database and not from the test, so they show that the
    // copy holds the existing content as well as the new row.
    EXPECT_EQ(copy->scalar("select count(*) from xt_accountset").toInt(), 11);
    // The copy must be protected like the original: it opened with the right password above, and a
    // changed one has to throw.
    EXPECT_THROW(DbConnection::open(target, DatabasePassword() + "x"), DbError);
    // The backup is written under this work name, so after a success nothing may remain under it.
    EXPECT_FALSE(QFileInfo::exists(target + ".writing"));
}

TEST_F(BackupTest, ExitBackupsNeverReplaceEachOther)
{
    // One fixed moment is used for several backups, which forces the clash of names that the test
    // is about.
    const QDateTime day(QDate(2022, 3, 14), QTime(0, 30));
    QString first;
    ASSERT_TRUE(AutoBackup(App().database, App().session.operatorName, day, &first).isOk());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(dbs.appDir()).filePath("自动备份数据"));
    EXPECT_EQ(QFileInfo(first).fileName(), AutoBackupFileName("张三", day));
    // The first backup is taken before any colour exists. It has to stay empty later on, which
    // proves that the second backup did not write into it.
    EXPECT_EQ(ColorsIn(first), QStringList());

    // A later exit, even in the same second, writes a new file beside the first.
    dbs.execData("insert into aa_color(colorid,name) values(1,'红')");
    QString again;
    EXPECT_TRUE(AutoBackup(App().database, App().session.operatorName, day, &again).isOk());
    EXPECT_NE(again, first);
    // The number goes between the time and "_data.bak", so the file still ends like any other data
    // backup.
    EXPECT_TRUE(again.endsWith("_20220314_003000_2_data.bak")) << again.toStdString();
    EXPECT_EQ(FolderEntries(backupFolder()).size(), 2);
    EXPECT_EQ(ColorsIn(first), QStringList());
    EXPECT_EQ(ColorsIn(again), QStringList{"红"});

    App().session.operatorName = QStringLiteral("李四");
    QString second;
    EXPECT_TRUE(AutoBackup(App().database, App().session.operatorName, day, &second).isOk());
    EXPECT_NE(second, first);
    QString nextDay;
    EXPECT_TRUE(AutoBackup(App().database, App().session.operatorName, day.addDays(1), &nextDay).isOk());
    EXPECT_FALSE(nextDay.isEmpty());
    // The four files are the first one, its repeat in the same second, the one of the other
    // operator and the one of the next day.
    EXPECT_EQ(FolderEntries(backupFolder()).size(), 4);
    EXPECT_EQ(ColorsIn(second), QStringList{"红"});
}

// A month of nightly backups keeps the newest of each kind; other kinds, older
// date-only names of the kind and foreign files are counted or left as they should be.
TEST_F(BackupTest, EachKindKeepsItsNewestFiles)
{
    const QString folder = backupFolder();
    QDir().mkpath(folder);
    // Two date-only exit backups of an older version of the program's names.
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("8.1_张三_退出备份_20220101_data.bak"), "old"));
    // Another operator on purpose: the limit applies to the kind of backup as a whole, not to each
    // operator.
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("8.1_李四_退出备份_20220102_data.bak"), "old"));
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("8.1_张三_手动备份_20220101_data.bak"), "manual"));
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("notes.txt"), "mine"));
    QStringList written;
    for (int night = 0; night < 30; ++night) {
        QString file;
        // The last argument is the number of files to keep. Pruning happens as part of each
        // backup, so the folder is already down to seven when the loop ends.
        ASSERT_TRUE(AutoBackup(App().database, "张三", QDateTime(QDate(2022, 3, 1).addDays(night), QTime(23, 0)), &file, 7).isOk());
        written << QFileInfo(file).fileName();
    }
    QStringList exits = QDir(folder).entryList({"*_退出备份_*"}, QDir::Files, QDir::Name);
    // Thirty nights from 1 March with seven kept leaves indexes 23 to 29, the files of 24 to 30
    // March. Both January exit backups must be gone as well.
    EXPECT_EQ(exits, written.mid(23));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("8.1_张三_手动备份_20220101_data.bak")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("notes.txt")));

    // The old date-only names are counted and go first.
    EXPECT_EQ(PruneBackups(folder, BackupKind::Exit, 30), 0);
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("8.1_张三_退出备份_20220101_data.bak"), "old"));
    // The restored January file makes eight. One has to go, and it must be that one, though its
    // name has no time part to compare.
    EXPECT_EQ(PruneBackups(folder, BackupKind::Exit, 7), 1);
    EXPECT_EQ(QDir(folder).entryList({"*_退出备份_*"}, QDir::Files, QDir::Name), written.mid(23));
    // Repeats in one second: the later "_N" is the newer.
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("8.1_x_手动备份_20220401_080000_data.bak"), "1"));
    ASSERT_TRUE(WriteFile(QDir(folder).filePath("8.1_x_手动备份_20220401_080000_2_data.bak"), "2"));
    // Three manual backups exist: the one of January and two of the same second in April. Keeping
    // one removes two. Plain name order would not do here, since "_2_data" sorts before "_data"
    // although it is the newer file.
    EXPECT_EQ(PruneBackups(folder, BackupKind::Manual, 1), 2);
    EXPECT_EQ(QDir(folder).entryList({"*_手动备份_*"}, QDir::Files), QStringList({"8.1_x_手动备份_20220401_080000_2_data.bak"}));
}

// A killed backup or restore leaves work files; the next start removes them
// when nobody else works on the folder, and leaves them while someone does.
TEST_F(BackupTest, LeftoversOfAKilledBackupGoAtTheNextLoneStart)
{
    const QString folder = backupFolder();
    QDir().mkpath(folder);
    // Both places where work files arise are covered: ".writing" in the backup folder and
    // ".restoring" beside the live database, each with the WAL that SQLite may leave next to it.
    const QStringList leftovers = {QDir(folder).filePath("8.1_张三_退出备份_20220314_003000_data.bak.writing"),
                                   QDir(folder).filePath("8.1_张三_退出备份_20220314_003000_data.bak.writing-wal"),
                                   DataFile() + ".restoring", DataFile() + ".restoring-wal"};
    for (const QString& file : leftovers)
        ASSERT_TRUE(WriteFile(file, "half"));
    // A finished backup has the same name pattern without the work suffix, so the clean-up must
    // tell the two apart by the ending.
    const QString kept = QDir(folder).filePath("8.1_张三_退出备份_20220313_003000_data.bak");
    ASSERT_TRUE(WriteFile(kept, "whole"));

    // Two locks on the same folder stand in for two running programs. Shared access lets both be
    // held at once.
    FolderLock mine, other;
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "test", std::chrono::seconds(1), mine).isOk());
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "other", std::chrono::seconds(1), other).isOk());
    // The second holder could be in the middle of a backup, and deleting its work file would ruin
    // it. So this call must do nothing.
    RemoveBackupLeftoversWhenAlone(mine, dbs.appDir());
    for (const QString& file : leftovers)
        EXPECT_TRUE(QFileInfo::exists(file)) << "another holder may be writing " << file.toStdString();
    other.release();
    RemoveBackupLeftoversWhenAlone(mine, dbs.appDir());
    for (const QString& file : leftovers)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(DataFile()));
    // Being alone can be found out by trying for stronger access. Whatever the clean-up does, the
    // caller must get its lock back as shared, so that others can still enter the folder.
    EXPECT_EQ(mine.access(), FolderAccess::Shared);
}

TEST_F(BackupTest, ManualBackupOverwritesTheChosenFile)
{
    const QString target = path("chosen_data.bak");
    // The old content is no database, so the colours can be read below only if the file was
    // replaced as a whole.
    ASSERT_TRUE(WriteFile(target, "an older file of that name"));
    dbs.execData("insert into aa_color(colorid,name) values(1,'蓝')");
    EXPECT_TRUE(ManualBackup(App().database, target).isOk());
    EXPECT_EQ(ColorsIn(target), QStringList{"蓝"});
}

TEST_F(BackupTest, FailedBackupsShowNothingAndLeaveNoFile)
{
    // The automatic backup cannot make its folder when a file has its name.
    ASSERT_TRUE(WriteFile(backupFolder(), "in the way"));
    QString written;
    const Outcome automatic = AutoBackup(App().database, App().session.operatorName, QDateTime(QDate(2022, 3, 14), QTime(1, 0)), &written);
    EXPECT_EQ(automatic.kind(), Outcome::Kind::Failed);
    EXPECT_FALSE(automatic.message().isEmpty()) << "the cause goes with the failure";
    // The path must stay empty on failure, so that a caller cannot report a file that was not
    // written.
    EXPECT_EQ(written, QString());

    dbs.execData("insert into aa_color(colorid,name) values(1,'白')");
    // Closing the pool brings the new row from the WAL into the data file. Without this the bytes
    // read next could change later through a checkpoint and not through a backup.
    CloseConnections();
    const QByteArray liveBytes = ReadFileBytes(DataFile());
    const QByteArray gridBytes = ReadFileBytes(GridDatabasePath(App().facts.appDir));

    const QString missingFolder = path("no/such/folder/x_data.bak");
    // The last two targets are live databases. Writing a backup over either would destroy data in
    // use, so they must be refused before the file is touched.
    const std::pair<QString, QString> targets[] = {{"no folder", missingFolder},
                                                   {"no name", QString()},
                                                   {"the data database", DataFile()},
                                                   {"the grid database", GridDatabasePath(App().facts.appDir)}};
    for (const auto& [what, target] : targets) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_FALSE(ManualBackup(App().database, target).isOk());
    }
    // The attempts may have opened pooled connections again, so the pool is closed once more
    // before the bytes are compared.
    CloseConnections();
    EXPECT_EQ(ReadFileBytes(DataFile()), liveBytes);
    EXPECT_EQ(ReadFileBytes(GridDatabasePath(App().facts.appDir)), gridBytes);
    // A missing folder is an error and is not created, and no work file is left for it either.
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
    EXPECT_FALSE(QFileInfo::exists(missingFolder + ".writing"));
}

// --- Restore ---------------------------------------------------------------

TEST_F(RestoreTest, RoundTripKeepsTheReplacedDatabase)
{
    dbs.execData("insert into aa_color(colorid,name) values(1,'备份前')");
    const QString bak = path("round_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, bak).isOk());
    // Kept to show at the end that restoring reads the backup without changing it.
    const QByteArray bakBytes = ReadFileBytes(bak);
    // Written after the backup through the pool, which keeps the connection idle.
    LiveExec("insert into aa_color(colorid,name) values(2,'备份后')");

    const QDateTime now(QDate(2022, 3, 14), QTime(10, 20, 30));
    // At this point an idle pooled connection is still open on the live file and its last row may
    // be in the WAL. The restore has to cope with both before it can swap the file.
    const RestoreResult r = RestoreDataDatabase(App().database, bak, App().session.operatorName, now);
    EXPECT_TRUE(r.restored) << r.detail.toStdString();
    EXPECT_EQ(r.message, kRestoreSucceeded);

    EXPECT_EQ(LiveColors(), QStringList{"备份前"});
    EXPECT_EQ(r.replacedCopy, QDir(backupFolder()).filePath(ReplacedDatabaseFileName("张三", now)));
    // The kept copy must also hold the row written after the backup. Losing it would mean that the
    // WAL was dropped when the old database was set aside.
    EXPECT_EQ(ColorsIn(r.replacedCopy), (QStringList{"备份前", "备份后"}));
    EXPECT_EQ(ReadFileBytes(bak), bakBytes);
    EXPECT_FALSE(QFileInfo::exists(DataFile() + ".restoring"));
    {
        // The inner scope returns the connection to the pool before the next restore, which needs
        // the file free of connections in use.
        PooledConnection con = App().database.data();
        EXPECT_EQ(con->scalar("pragma journal_mode").toString(), "wal");
    }

    // A second restore in the same second keeps its own copy of what it replaced.
    LiveExec("insert into aa_color(colorid,name) values(3,'再次写入')");
    // The moment is the same as before, so both kept copies would want the same name. The earlier
    // one must survive with its own rows.
    const RestoreResult again = RestoreDataDatabase(App().database, bak, App().session.operatorName, now);
    EXPECT_TRUE(again.restored);
    EXPECT_NE(again.replacedCopy, r.replacedCopy);
    EXPECT_EQ(ColorsIn(again.replacedCopy), (QStringList{"备份前", "再次写入"}));
    EXPECT_EQ(ColorsIn(r.replacedCopy), (QStringList{"备份前", "备份后"}));
    EXPECT_EQ(LiveColors(), QStringList{"备份前"});
}

TEST_F(RestoreTest, RefusesFilesThatAreNoDataBackupAndLeavesTheLiveDatabaseAlone)
{
    dbs.execData("insert into aa_color(colorid,name) values(1,'现有')");
    const QString good = path("good_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, good).isOk());
    const QByteArray goodBytes = ReadFileBytes(good);
    // Makes sure that the offsets used below fall inside the file and that half of it is still
    // more than 4096 bytes.
    ASSERT_GT(goodBytes.size(), 8192);

    // Each function builds one unusable file. They range from content that is no database, through
    // damaged copies with the right password, to sound databases that are not the data database:
    // one under another password and the grid layouts.
    const std::pair<const char*, std::function<void(const QString&)>> cases[] = {
        {"text file", [](const QString& f) { WriteFile(f, QString("这不是数据库\r\n第二行").toUtf8()); }},
        {"empty file", [](const QString& f) { WriteFile(f, {}); }},
        {"truncated backup", [&](const QString& f) { WriteFile(f, goodBytes.left(goodBytes.size() / 2)); }},
        {"overwritten page",
         [&](const QString& f) {
             QByteArray b = goodBytes;
             // The length stays the same, so the file size gives no hint and the damage has to be
             // found by reading the pages.
             b.replace(b.size() / 2, 512, QByteArray(512, 'Z'));
             WriteFile(f, b);
         }},
        {"overwritten first page",
         [&](const QString& f) {
             QByteArray b = goodBytes;
             b.replace(100, 64, QByteArray(64, '\0'));
             WriteFile(f, b);
         }},
        {"other password",
         [](const QString& f) {
             // The file is sound and even has a table the data database has, so it is the
             // different password that makes it unreadable here.
             auto con = DbConnection::open(f, "别的密码", DbConnection::OpenMode::Create);
             con->execScript("create table xt_accountset(accountsetid integer primary key, cfgkey text);"
                             "insert into xt_accountset values(1,'pagesize')");
         }},
        {"grid layout database", [](const QString& f) { QFile::copy(GridDatabasePath(App().facts.appDir), f); }},
    };
    int caseNo = 0;
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        // The counter is raised first, so files and rows are numbered from 1 and each case has a
        // file of its own.
        const QString file = path(QString("case%1_data.bak").arg(++caseNo));
        make(file);
        ASSERT_TRUE(QFileInfo::exists(file));

        CloseConnections();
        const QByteArray liveBytes = ReadFileBytes(DataFile());
        // With no WAL present, the bytes just read are the whole live database.
        ASSERT_FALSE(QFileInfo::exists(DataFile() + "-wal"));

        const RestoreResult r = RestoreDataDatabase(App().database, file, App().session.operatorName);
        EXPECT_FALSE(r.restored);
        EXPECT_EQ(r.message, kRestoreNotABackup);
        EXPECT_FALSE(r.detail.isEmpty());
        // The detail may be shown or logged, so an error text that quotes the password would give
        // it away.
        EXPECT_FALSE(r.detail.contains(DatabasePassword()));
        EXPECT_EQ(r.replacedCopy, QString());

        EXPECT_EQ(ReadFileBytes(DataFile()), liveBytes);
        EXPECT_FALSE(QFileInfo::exists(DataFile() + "-wal"));
        EXPECT_FALSE(QFileInfo::exists(DataFile() + ".restoring"));
        // The folder is created when the live database is set aside. Its absence shows that the
        // refusal came before that step.
        EXPECT_FALSE(QFileInfo::exists(backupFolder()));

        // Still in use as before.
        LiveExec(QString("insert into aa_color(colorid,name) values(%1,'用例%1')").arg(100 + caseNo));
        // Each round adds one row under its own key: after the third case there are keys 1, 101,
        // 102 and 103, so 4 rows.
        EXPECT_EQ(LiveColors().size(), 1 + caseNo);
    }
}

TEST_F(RestoreTest, RefusesABackupHoldingObjectsTheProgramDidNotMakeNamingThem)
{
    dbs.execData("insert into aa_color(colorid,name) values(1,'现有')");
    const QString bak = path("tampered_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, bak).isOk());
    // The backup stays readable and its password is right; just its schema has grown. The
    // temporary connection closes at the end of the statement, before the restore opens the file.
    Open(bak)->execScript("create trigger tr_cut after insert on ss_saledetail begin "
                          "update ss_saledetail set price=price*0.9, amt=amt*0.9 "
                          "where saledetailid=new.saledetailid; end;"
                          "create view v_all as select * from ss_sale");
    CloseConnections();
    const QByteArray liveBytes = ReadFileBytes(DataFile());

    const RestoreResult r = RestoreDataDatabase(App().database, bak, App().session.operatorName);
    EXPECT_FALSE(r.restored);
    // The message lists each foreign object with its type, so the user can see why the file was
    // refused.
    EXPECT_EQ(r.message, "备份文件包含未知的数据库对象：触发器 tr_cut、视图 v_all，已拒绝恢复。");
    EXPECT_EQ(ReadFileBytes(DataFile()), liveBytes);
    EXPECT_FALSE(QFileInfo::exists(DataFile() + ".restoring"));
    EXPECT_FALSE(QFileInfo::exists(backupFolder()));
    EXPECT_EQ(LiveColors(), QStringList{"现有"});
}

TEST_F(RestoreTest, AcceptsAnOlderBackupThatLacksObjectsOfThisRelease)
{
    dbs.execData("insert into aa_color(colorid,name) values(1,'旧备份')");
    const QString bak = path("older_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, bak).isOk());
    // Objects that are missing are treated differently from unknown ones: an older file may lack
    // indexes added later, and that must not block a restore.
    Open(bak)->execScript("drop index ux_sale_billcode; drop index ix_goods_barcode");
    // Empties the live table, so the colour can come back only from the backup.
    LiveExec("delete from aa_color");

    const RestoreResult r = RestoreDataDatabase(App().database, bak, App().session.operatorName);
    EXPECT_TRUE(r.restored) << r.message.toStdString() << r.detail.toStdString();
    EXPECT_EQ(LiveColors(), QStringList{"旧备份"});
}

TEST_F(RestoreTest, ABackupReadableByAllBecomesADatabaseOnlyItsUserReads)
{
    const QString bak = path("shared_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, bak).isOk());
    // The file is made readable for group and others. A restore that copied the permissions along
    // would leave the live database just as open.
    ASSERT_TRUE(QFile::setPermissions(bak, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                               | QFile::ReadGroup | QFile::ReadOther));
    const RestoreResult r = RestoreDataDatabase(App().database, bak, App().session.operatorName);
    ASSERT_TRUE(r.restored) << r.detail.toStdString();
    // Qt reports the rights of the current user in separate flags beside those of the owner. These
    // are masked out, and what remains must be exactly read and write for the owner, with nothing
    // for group or others.
    EXPECT_EQ(QFile::permissions(DataFile()) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(RestoreTest, IsAbandonedWhileAnotherConnectionWrites)
{
    const QString bak = path("good_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, bak).isOk());

    auto writer = Open(DataFile());
    writer->begin();
    writer->exec("insert into aa_color(colorid,name) values(1,'正在写入')");
    const RestoreResult r = RestoreDataDatabase(App().database, bak, App().session.operatorName); // waits out the busy timeout
    EXPECT_FALSE(r.restored);
    // The backup itself is good, so the message must be the general failure and not the one for a
    // file that is no backup.
    EXPECT_EQ(r.message, kRestoreFailed);
    EXPECT_FALSE(QFileInfo::exists(DataFile() + ".restoring"));

    writer->commit();
    writer.reset();
    // The row was uncommitted while the restore gave up. Finding it now shows that the writer went
    // on with the same file and its commit was not lost.
    EXPECT_EQ(LiveColors(), QStringList{"正在写入"});
}

TEST_F(RestoreTest, MissingFileIsPassedOverSilently)
{
    // The comma operator closes the pool first and then reads the bytes, in that order.
    const QByteArray liveBytes = (CloseConnections(), ReadFileBytes(DataFile()));
    const RestoreResult r = RestoreDataDatabase(App().database, path("gone_data.bak"), App().session.operatorName);
    EXPECT_FALSE(r.restored);
    // An empty message with restored false means that there is nothing to tell the user.
    EXPECT_EQ(r.message, QString());
    EXPECT_EQ(ReadFileBytes(DataFile()), liveBytes);
}

TEST_F(RestoreTest, TheLiveDatabaseItselfIsRefused)
{
    dbs.execData("insert into aa_color(colorid,name) values(1,'现有')");
    // The live file has the right password and the right tables, so checks of its content would
    // accept it. It has to be recognised as the restore's own target.
    const RestoreResult r = RestoreDataDatabase(App().database, DataFile(), App().session.operatorName);
    EXPECT_FALSE(r.restored);
    EXPECT_EQ(r.message, kRestoreNotABackup);
    EXPECT_EQ(LiveColors(), QStringList{"现有"});
}

TEST_F(RestoreTest, ReplacesADamagedLiveDatabaseAndKeepsItsBytes)
{
    dbs.execData("insert into aa_color(colorid,name) values(1,'完好')");
    const QString bak = path("good_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, bak).isOk());
    CloseConnections();
    // Each round starts from these sound bytes, so the damages do not add up.
    const QByteArray sound = ReadFileBytes(DataFile());

    const std::pair<const char*, int> damages[] = {{"first page", 0}, {"middle page", int(sound.size() / 2)}};
    for (const auto& [what, offset] : damages) {
        SCOPED_TRACE(what);
        // The previous round left a pooled connection open through LiveColors, and the file must
        // not be overwritten underneath it.
        CloseConnections();
        QByteArray damaged = sound;
        damaged.replace(offset, 64, QByteArray(64, 'X'));
        ASSERT_TRUE(WriteFile(DataFile(), damaged));

        const RestoreResult r = RestoreDataDatabase(App().database, bak, App().session.operatorName);
        EXPECT_TRUE(r.restored) << r.detail.toStdString();
        EXPECT_EQ(LiveColors(), QStringList{"完好"});
        EXPECT_EQ(IntegrityOf(DataFile()), "ok");
        // Compared as raw bytes because a damaged file may not open. The old database has to be
        // kept exactly as it was, so that someone can still try to rescue data from it.
        EXPECT_EQ(ReadFileBytes(r.replacedCopy), damaged);
    }
}

// --- Compaction --------------------------------------------------------------

TEST_F(CompactTest, BacksUpFirstThenShrinksTheFileAndKeepsTheData)
{
    dbs.execData("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                 "INSERT INTO aa_goods(goodsid,name,remark) SELECT i, '产品'||i, hex(randomblob(200)) FROM n");
    // Only 100 of the 3000 rows remain. Deleting normally leaves the freed pages inside the file,
    // which is the space compaction has to win back.
    dbs.execData("delete from aa_goods where goodsid>100");
    CloseConnections();
    const qint64 sizeBefore = QFileInfo(DataFile()).size();

    const QDateTime day(QDate(2022, 3, 14), QTime(12, 0));
    EXPECT_EQ(CompactDataDatabase(App().database, App().session.operatorName, day).message(), kCompactSucceeded);
    // Brings the result out of the WAL, so that the size measured next is that of the finished
    // file.
    CloseConnections();

    const qint64 sizeAfter = QFileInfo(DataFile()).size();
    // Each remark has 400 characters, so about 1,200,000 shrink to 40,000. Half the old size is a
    // wide margin that does not depend on page layout.
    EXPECT_LT(sizeAfter, sizeBefore / 2);
    EXPECT_EQ(CountIn(DataFile(), "select count(*) from aa_goods"), 100);
    // The name is built from the key, so this count also shows that rows kept their own values and
    // were not just preserved in number.
    EXPECT_EQ(CountIn(DataFile(), "select count(*) from aa_goods where name='产品'||goodsid"), 100);
    EXPECT_EQ(IntegrityOf(DataFile()), "ok");

    const QString backup = QDir(backupFolder()).filePath(CompactBackupFileName("张三", day));
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(QFileInfo(backup).fileName(), "8.1_张三_压缩前备份_20220314_120000_data.bak");
    // The backup is taken after the delete, so it holds the 100 remaining rows too.
    EXPECT_EQ(CountIn(backup, "select count(*) from aa_goods"), 100);
    EXPECT_EQ(IntegrityOf(backup), "ok");
}

TEST_F(CompactTest, WithoutItsBackupLeavesTheDatabaseUntouched)
{
    // Blocks the backup folder, so the backup that must come before compaction fails and
    // compaction may not go on.
    ASSERT_TRUE(WriteFile(backupFolder(), "in the way"));
    dbs.execData("insert into aa_color(colorid,name) values(1,'黑')");
    CloseConnections();
    const QByteArray liveBytes = ReadFileBytes(DataFile());

    EXPECT_EQ(CompactDataDatabase(App().database, App().session.operatorName, QDateTime(QDate(2022, 3, 14), QTime(12, 0))).message(),
              kCompactFailed);
    CloseConnections();
    // Identical bytes show that no rewriting of the file was started, not merely that the rows
    // survived.
    EXPECT_EQ(ReadFileBytes(DataFile()), liveBytes);
    EXPECT_EQ(LiveColors(), QStringList{"黑"});
}
