// Where the program keeps its data: the choice of the folder, the first
// start's copy of the delivered files, and the folder's lock.
#include "core/db/database_files.h"
#include "core/state/data_folder.h"
#include "support/print_qstring.h"
#include "support/small_filesystem.h"
#include "support/test_databases.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Missing parent folders are made first, because opening a file for writing does not create them.
// A file that already exists is replaced. The ASSERT returns from this helper only, so after a
// failed open the calling test goes on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A delivered folder as an installed program has it: the three databases,
// a folder of print styles with a subfolder, and a loose text file.
void MakeDelivered(const QString& folder, qint64 databaseSize = 64)
{
    // The databases are filler, databaseSize times the letter d, so tests built on them can
    // compare names, bytes and sizes but cannot open them.
    for (const QString& db : {DataDatabasePath(folder), GridDatabasePath(folder), UpdateDatabasePath(folder)})
        WriteFile(db, QByteArray(databaseSize, 'd'));
    WriteFile(folder + "/Print/ss_receipt_y1.fr3", "<style/>");
    WriteFile(folder + "/Print/more/extra.fr3", "<extra/>");
    WriteFile(folder + "/TP_updatelog8.1.txt", "log");
}

// Paths are relative, so the lists of two different folders can be compared directly, and sorted,
// because QDirIterator promises no order. Hidden files are listed so that leftovers under dot
// names show up. Empty folders do not appear.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// The first row offers both an explicit folder and a program folder with databases, and the
// explicit one wins. The last row shows that a trailing slash is dropped. The test never creates
// /srv/shop, so an explicit folder is taken without having to exist.
TEST(ChooseDataFolder, ExplicitFolderThenProgramFolderWithDatabasesThenUserFolder)
{
    QTemporaryDir withDatabases, bare;
    MakeDelivered(withDatabases.path());
    struct Case {
        QString explicitFolder;
        QString programDir;
        QString expected;
    } cases[] = {
        {"/srv/shop", withDatabases.path(), "/srv/shop"},
        {"", withDatabases.path(), withDatabases.path()},
        {"", bare.path(), "/home/u/.local/share/Veltrim"},
        {"/srv/shop/", bare.path(), "/srv/shop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDataFolder(c.explicitFolder, c.programDir, "/home/u/.local/share/Veltrim"), c.expected)
            << c.explicitFolder << " " << c.programDir;
}

// Only the shape of the result is checked, absolute and ending in /shop-data. The folder that the
// relative name is resolved against is left open.
TEST(ChooseDataFolder, RelativeExplicitFolderIsMadeAbsolute)
{
    const QString chosen = ChooseDataFolder("shop-data", "/nowhere", "/home/u/x");
    EXPECT_TRUE(QDir::isAbsolutePath(chosen));
    EXPECT_TRUE(chosen.endsWith("/shop-data"));
}

// The last part of the path is replaced by share/veltrim. A trailing slash must not count as a
// part of its own: /opt/veltrim/bin/ would otherwise give /opt/veltrim/bin/share/veltrim.
TEST(DeliveredFolder, IsShareVeltrimBesideBin)
{
    EXPECT_EQ(DeliveredFolder("/usr/bin"), "/usr/share/veltrim");
    EXPECT_EQ(DeliveredFolder("/opt/veltrim/bin/"), "/opt/veltrim/share/veltrim");
}

// What a first start leaves in the user's folder: the databases and styles
// become the user's; the rest is read from the installation.
QStringList CopiedFiles()
{
    return {"Print/.delivered.sha256", "Print/more/extra.fr3", "Print/ss_receipt_y1.fr3", "TP_datacfg8.1.db",
            "TP_gridcfg8.1.db"};
}

TEST(PrepareDataFolder, FirstStartCopiesTheUsersOwnFilesAndLeavesTheRestInTheInstallation)
{
    QTemporaryDir delivered, home;
    MakeDelivered(delivered.path());
    const QString data = home.path() + "/.local/share/Veltrim";

    const Outcome first = PrepareDataFolder(data, delivered.path());
    EXPECT_EQ(first.kind(), Outcome::Kind::Ok) << first.message();
    EXPECT_EQ(FilesBelow(data), CopiedFiles());
    QFile copied(data + "/Print/more/extra.fr3");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "<extra/>");
}

TEST(PrepareDataFolder, LaterStartsNeverOverwriteAndOnlyFillWhatIsMissing)
{
    QTemporaryDir delivered, data;
    MakeDelivered(delivered.path());
    ASSERT_TRUE(PrepareDataFolder(data.path(), delivered.path()).isOk());

    // The user's work: a receipt saved, a style edited, the grid layouts lost.
    WriteFile(DataDatabasePath(data.path()), "the shop's receipts");
    WriteFile(data.path() + "/Print/ss_receipt_y1.fr3", "<edited/>");
    QFile::remove(GridDatabasePath(data.path()));
    QDir(data.path() + "/Print/more").removeRecursively();

    const Outcome again = PrepareDataFolder(data.path(), delivered.path());
    EXPECT_EQ(again.kind(), Outcome::Kind::Ok);
    EXPECT_EQ(ReadFileBytes(DataDatabasePath(data.path())), "the shop's receipts");
    EXPECT_EQ(ReadFileBytes(data.path() + "/Print/ss_receipt_y1.fr3"), "<edited/>");
    // A database missing from the data folder comes back; a folder that exists
    // is the user's and is not filled from the delivered one.
    EXPECT_TRUE(QFile::exists(GridDatabasePath(data.path())));
    EXPECT_FALSE(QFile::exists(data.path() + "/Print/more/extra.fr3"));

    EXPECT_EQ(PrepareDataFolder(data.path(), delivered.path()).kind(), Outcome::Kind::NothingToDo);
}

TEST(PrepareDataFolder, AFolderOfAnEarlierReleaseKeepsItsFullCopyAndGainsNothing)
{
    QTemporaryDir delivered, data;
    MakeDelivered(delivered.path());
    // Earlier releases copied everything: the upgrade scripts and the log too.
    for (const QString& db : {DataDatabasePath(data.path()), GridDatabasePath(data.path()), UpdateDatabasePath(data.path())})
        WriteFile(db, "old copy");
    WriteFile(data.path() + "/TP_updatelog8.1.txt", "old log");
    WriteFile(data.path() + "/Print/ss_receipt_y1.fr3", "<style/>");

    const Outcome prepared = PrepareDataFolder(data.path(), delivered.path());
    EXPECT_NE(prepared.kind(), Outcome::Kind::Failed) << prepared.message();
    for (const QString& db : {DataDatabasePath(data.path()), GridDatabasePath(data.path()), UpdateDatabasePath(data.path())})
        EXPECT_EQ(ReadFileBytes(db), "old copy") << db;
    EXPECT_EQ(ReadFileBytes(data.path() + "/TP_updatelog8.1.txt"), "old log");
    // The style equal to the delivered one is recorded as unedited.
    EXPECT_TRUE(ReadFileBytes(data.path() + "/Print/.delivered.sha256").contains("ss_receipt_y1.fr3"));
}

TEST(SharedFolder, IsTheInstallationsShareFolderElseTheProgramFolder)
{
    QTemporaryDir installed, bare;
    ASSERT_TRUE(QDir().mkpath(installed.path() + "/share/veltrim"));
    ASSERT_TRUE(QDir().mkpath(installed.path() + "/bin"));
    EXPECT_EQ(SharedFolder(installed.path() + "/bin"), installed.path() + "/share/veltrim");
    EXPECT_EQ(SharedFolder(bare.path()), bare.path());
}

TEST(PrepareDataFolder, AFileInPlaceOfTheFolderIsRefusedNamingIt)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/not-a-folder";
    WriteFile(file, "x");
    // With an empty delivered path there is nothing to copy, so the refusal has to come from the
    // file standing where the folder should be.
    const Outcome outcome = PrepareDataFolder(file, {});
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(outcome.message().contains(file)) << outcome.message();
    EXPECT_EQ(ReadFileBytes(file), "x");
}

TEST(PrepareDataFolder, AReadOnlyFolderIsRefusedNamingIt)
{
    // 1 MiB is far more than the three 64-byte databases and the small texts need, so a failure
    // here comes from the missing write access and not from lack of room.
    SmallFilesystem readOnly(1 << 20, SmallFilesystem::Access::ReadOnly);
    if (!readOnly.available())
        GTEST_SKIP() << readOnly.problem().toStdString();
    QTemporaryDir delivered;
    MakeDelivered(delivered.path());
    // The first folder exists but cannot be written into; the second would have to be created
    // first. Both ways of failing must name the folder that was asked for.
    for (const QString& folder : {readOnly.path(), readOnly.path() + "/Veltrim"}) {
        const Outcome outcome = PrepareDataFolder(folder, delivered.path());
        EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed) << folder;
        EXPECT_TRUE(outcome.message().contains(folder)) << outcome.message();
    }
    EXPECT_TRUE(FilesBelow(readOnly.path()).isEmpty());
}

TEST(PrepareDataFolder, AFullDiskLeavesNothingUnderAFinalName)
{
    SmallFilesystem small(256 * 1024);
    if (!small.available())
        GTEST_SKIP() << small.problem().toStdString();
    QTemporaryDir delivered;
    // Databases of 150 KB each: the first fits, the second does not.
    MakeDelivered(delivered.path(), 150 * 1024);
    const QString data = small.path() + "/Veltrim";

    const Outcome outcome = PrepareDataFolder(data, delivered.path());
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(outcome.message().contains(data)) << outcome.message();
    // What was copied is whole; nothing half-copied or left over under a work name.
    for (const QString& file : FilesBelow(data)) {
        EXPECT_FALSE(file.contains(".part-")) << file;
        if (file.endsWith(".delivered.sha256"))
            continue;
        EXPECT_EQ(QFileInfo(data + "/" + file).size(), QFileInfo(delivered.path() + "/" + file).size()) << file;
    }
    EXPECT_LT(FilesBelow(data).size(), CopiedFiles().size());

    // Once there is room the next start completes the copy.
    ASSERT_TRUE(small.resize(4 << 20));
    EXPECT_TRUE(PrepareDataFolder(data, delivered.path()).isOk());
    EXPECT_EQ(FilesBelow(data), CopiedFiles());
}

TEST(LockDataFolder, OneHolderPerFolder)
{
    QTemporaryDir first, second;
    // The lock lasts as long as the returned holder, so it has to be kept in a variable. The
    // second try on the same folder is refused even though it comes from the same process.
    auto held = LockDataFolder(first.path());
    ASSERT_TRUE(held);
    EXPECT_FALSE(LockDataFolder(first.path()));
    EXPECT_TRUE(LockDataFolder(second.path()));
    // Giving up the holder frees the folder, which the next line proves by locking it again.
    held.reset();
    EXPECT_TRUE(LockDataFolder(first.path()));
}
