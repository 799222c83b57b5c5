// The data folder is its user's alone whatever the session's umask: what the
// program creates is 0600 (folders 0700), an open folder is tightened once.
#include "core/common/private_files.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/error_log.h"
#include "core/state/data_folder.h"
#include "support/print_qstring.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A path that can't be read gives 07777, which matches none of the modes expected here, so a
// missing file fails its check instead of passing. lstat looks at a link itself and not at its
// target. The mask drops the file type bits and keeps the permissions with setuid, setgid and
// sticky.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// The chmod comes last because the umask cuts the mode a file is created with: 0664 under 022
// would end as 0644. The return type has to be void for ASSERT_TRUE to be allowed here.
void Write(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Every path below folder with its mode, in octal ("Print/a.fr3 600").
QStringList ModesBelow(const QString& folder)
{
    QStringList modes;
    // Without QDir::Hidden the listing would miss dot files such as Print/.delivered.sha256.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Base 8 turns the mode into the usual notation: 0600, decimal 384, prints as "600".
        modes << QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(path)).arg(ModeOf(path), 0, 8);
    }
    // The iterator promises no order. Sorting goes by character code, so capitals come before
    // small letters and those before Chinese names; the expected lists must be written in that
    // order.
    modes.sort();
    return modes;
}

// Runs with the process's umask at 022, as a desktop session has it, and
// gives the test process its own mask back afterwards.
class PrivateFiles : public ::testing::Test {
protected:
    // umask returns the mask it replaces, so one call both sets 022 and saves the old value for
    // TearDown.
    void SetUp() override { saved_ = ::umask(022); }
    void TearDown() override { ::umask(saved_); }
    mode_t saved_ = 022;
};

} // namespace

TEST_F(PrivateFiles, AFirstStartMakesTheFolderAndEveryFileItWritesPrivate)
{
    QTemporaryDir delivered, home;
    Write(DataDatabasePath(delivered.path()), "d", 0644);
    Write(delivered.path() + "/Print/ss_receipt_y1.fr3", "<style/>", 0644);
    ::chmod(QFile::encodeName(delivered.path()).constData(), 0755);
    ::chmod(QFile::encodeName(delivered.path() + "/Print").constData(), 0755);
    // Has to run before PrepareDataFolder, since the folder and files made from here on are the
    // ones expected to be private. The delivered files stay at 0644 and 0755, so a copy that kept
    // its source's mode would show.
    KeepNewFilesPrivate();

    const QString data = home.path() + "/Veltrim";
    ASSERT_TRUE(PrepareDataFolder(data, delivered.path()).isOk());
    {
        auto con = DbConnection::open(data + "/new.db", DatabasePassword(), DbConnection::OpenMode::Create);
        // WAL mode and a write make SQLite create the -wal and -shm files beside the database.
        // They exist while the connection is open, so their modes are checked inside this block;
        // the full listing after it expects neither them nor the lock file.
        con->execScript("PRAGMA journal_mode=WAL; create table t(x); insert into t values(1)");
        ErrorLog(data).write(0, -1, 0, "X_1", "a line");
        auto lock = LockDataFolder(data);
        ASSERT_TRUE(lock);
        EXPECT_EQ(ModeOf(data + "/new.db-wal"), 0600u);
        EXPECT_EQ(ModeOf(data + "/new.db-shm"), 0600u);
        EXPECT_EQ(ModeOf(data + "/veltrim.lock"), 0600u);
    }
    EXPECT_EQ(ModeOf(data), 0700u);
    const QString log = ErrorLog(data).pathOf(QDate::currentDate());
    EXPECT_EQ(ModesBelow(data), (QStringList{"ErrorLog 700", QDir(data).relativeFilePath(log) + " 600", "Print 700",
                                             "Print/.delivered.sha256 600", "Print/ss_receipt_y1.fr3 600",
                                             QFileInfo(DataDatabasePath(data)).fileName() + " 600", "new.db 600"}));
    EXPECT_EQ(NewFilePermissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    {
        // Programs started from here create their files as the session would.
        const StartingFileMask session;
        // With the session's mask of 022 back in force, a file Qt asks for as 0666 becomes 0644,
        // readable by others.
        EXPECT_TRUE(NewFilePermissions().testFlag(QFile::ReadOther));
        QFile open(home.path() + "/elsewhere.txt");
        ASSERT_TRUE(open.open(QIODevice::WriteOnly));
        open.close();
        EXPECT_EQ(ModeOf(home.path() + "/elsewhere.txt"), 0644u);
    }
    // The guard's scope has ended, so a new file must be 0600 again.
    QFile back(home.path() + "/again.txt");
    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    back.close();
    EXPECT_EQ(ModeOf(home.path() + "/again.txt"), 0600u);
}

TEST_F(PrivateFiles, AnOpenFolderIsTightenedOnceWithEverythingBelowIt)
{
    // QTemporaryDir makes its folder 0700, so it is opened to 0755 below; otherwise there would be
    // nothing to tighten.
    QTemporaryDir dir;
    const QString data = dir.path();
    Write(data + "/TP_datacfg8.1.db", "d", 0644);
    Write(data + "/自动备份数据/8.1_张三_退出备份_20240101_data.bak", "b", 0664);
    Write(data + "/updater", "u", 0755);
    ::chmod(QFile::encodeName(data + "/自动备份数据").constData(), 0775);
    ::chmod(QFile::encodeName(data).constData(), 0755);

    const QString said = MakeFolderPrivate(data);
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(data)) && said.contains("755")) << said;
    EXPECT_EQ(ModeOf(data), 0700u);
    // Group and other bits go while the owner's stay: 0644 and 0664 become 600, and the
    // executable's 0755 becomes 700, so it can still be started.
    EXPECT_EQ(ModesBelow(data), (QStringList{"TP_datacfg8.1.db 600", "updater 700", "自动备份数据 700",
                                             "自动备份数据/8.1_张三_退出备份_20240101_data.bak 600"}));
    EXPECT_EQ(MakeFolderPrivate(data), QString()) << "a private folder is left alone and nothing is said";
}
