// Under a session's open umask (022) veltrim-cli keeps the data folder its
// user's alone: an open folder is tightened once, and everything it writes
// there is 0600; another user can then read nothing of it.
#include "cli/cli_run.h"
#include "core/admin/backup.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "ui/state/app.h"
#include "support/print_qstring.h"
#include "support/test_databases.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link reports its own mode and not its target's. A path that can't be
// read yields 07777, which makes a missing file count as wide open: it fails a check for 0600 and
// does not slip through.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// Every entry below folder (and folder itself) whose group or others have any right, with its mode.
QStringList OpenEntries(const QString& folder)
{
    // The folder itself is tested apart, because the iterator yields only what lies below it. The
    // mask 077 picks the group and other bits: 0644 & 077 is 044, so the entry is listed, while
    // 0600 & 077 is 0. Modes are printed in octal.
    QStringList open;
    if (ModeOf(folder) & 077)
        open << QStringLiteral(". %1").arg(ModeOf(folder), 0, 8);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (ModeOf(path) & 077)
            open << QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(path)).arg(ModeOf(path), 0, 8);
    }
    return open;
}

// Gives every test the same open starting point, whatever modes the fixture's files were created
// with. Directories need 0755 and not 0644, since without the execute bit a user other than root
// could not reach the entries inside them.
void OpenUp(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
    }
}

// Counts occurrences of the text, so two on one line count as 2. A log that can't be opened gives
// 0.
int LinesSaying(const QString& logFile, const QString& text)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    // The log holds UTF-16, so the byte count is halved to get code units: 10 bytes are 5 units.
    const QString log = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    return int(log.count(text));
}

class PrivateFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().database.closeIdle();
        // The mask belongs to the whole process and child processes inherit it, so TearDown must
        // put the old one back or later tests would run under 022.
        previousMask_ = ::umask(022); // what veltrim-cli inherits
        OpenUp(data());
    }
    void TearDown() override { ::umask(previousMask_); }

    QString data() const { return dbs_.appDir(); }
    CliRun cli(const QStringList& args) const { return RunCli(args, data()); }
    QString todaysLog() const { return data() + "/ErrorLog/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt"; }

    TestDatabases dbs_;
    mode_t previousMask_ = 022;
};

const QString kTightened = QStringLiteral("已改为只有本用户可以读写");

} // namespace

TEST_F(PrivateFolder, AnOpenFolderIsTightenedOnceAndEverythingWrittenIsPrivate)
{
    // Proves that the folder starts open; otherwise the checks at the end could pass without any
    // tightening.
    ASSERT_FALSE(OpenEntries(data()).isEmpty());
    CliRun run = cli({"import", "receipts", QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/receipts.xlsx")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = cli({"backup"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = cli({"export", "receipts", "--from", "2026-01-01", "--to", "2026-12-31", "--format", "xlsx",
               data() + "/收据.xlsx"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = cli({"export", "receipts", "--from", "2026-01-01", "--to", "2026-12-31", "--format", "csv",
               data() + "/收据.csv"});
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(ModeOf(data()), 0700u);
    EXPECT_EQ(OpenEntries(data()), QStringList());
    // OpenEntries looks only at group and other bits. This asks for exactly 0600, and through
    // ModeOf also that each file exists.
    for (const QString& written : {data() + "/收据.xlsx", data() + "/收据.csv", todaysLog()})
        EXPECT_EQ(ModeOf(written), 0600u) << written;
    EXPECT_FALSE(QDir(BackupFolder(data())).isEmpty());
    // Four commands ran on the folder, so a count of 1 shows that the later three found nothing
    // left to tighten.
    EXPECT_EQ(LinesSaying(todaysLog(), kTightened), 1) << "said once, at the first command";
}

TEST_F(PrivateFolder, AnotherUserCanReadNothingOfTheFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing to another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    // The user works on the folder once; before that it was open to all.
    ASSERT_EQ(cli({"check"}).status, 0);

    const QByteArray database = QFile::encodeName(DataDatabasePath(data()));
    const QByteArray folder = QFile::encodeName(data());
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // Paths and ids are worked out before the fork, leaving the child little but system calls. It
    // changes group before user, because after giving up root it could no longer change its group.
    // It leaves through _exit, so it never returns into the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user: may they copy the database, or list the folder?
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const int fd = ::open(database.constData(), O_RDONLY);
        if (fd >= 0)
            ::_exit(1);
        // Only EACCES gives the passing status 0. Another error, such as a missing folder, gives
        // 4, so a wrong path can't pass as a refusal.
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        ::_exit(dir >= 0 ? 2 : (errno == EACCES ? 0 : 4));
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read the database, 2: listed the folder";
}
