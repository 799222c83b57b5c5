// The token of a remembered login is kept in the user's configuration folder,
// the user's alone, one file per data folder.
#include "core/auth/passwords.h"
#include "core/auth/workstation_token.h"
#include "support/print_qstring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Permission bits without the file type, taken from the entry itself and not from a link's target.
// A path that cannot be examined gives 07777, which no expectation here accepts.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// Runs with the umask of a desktop session (022), so nothing is private by accident.
class WorkstationTokenTest : public ::testing::Test {
protected:
    // Creates the two data folders but not config(), so a test sees whether writing a token makes
    // it. The mask holds for the whole process, so the earlier one is kept for TearDown.
    void SetUp() override
    {
        saved_ = ::umask(022);
        ASSERT_TRUE(QDir().mkpath(dataA()));
        ASSERT_TRUE(QDir().mkpath(dataB()));
    }
    // GoogleTest calls this even when an ASSERT in SetUp fails, so the mask does not leak into
    // other tests.
    void TearDown() override { ::umask(saved_); }

    // Two levels deep below a fresh home, so neither .config nor the folder inside it exists yet.
    QString config() const { return home_.path() + QStringLiteral("/.config/Veltrim"); }
    QString dataA() const { return home_.path() + QStringLiteral("/shop-a"); }
    QString dataB() const { return home_.path() + QStringLiteral("/shop-b"); }

    QTemporaryDir home_;
    // Overwritten in SetUp with the mask that was in force.
    mode_t saved_ = 022;
};

const QString kClerk = QStringLiteral("李四");

TEST_F(WorkstationTokenTest, TheTokenFileIsTheUsersAloneInAFolderOfHisOwn)
{
    const WorkstationTokenFile file(config(), dataA());
    const WorkstationToken token{kClerk, NewLoginToken()};
    ASSERT_TRUE(file.write(token));
    EXPECT_EQ(ModeOf(config()), mode_t(0700));
    EXPECT_EQ(ModeOf(file.path()), mode_t(0600));
    EXPECT_EQ(QFileInfo(file.path()).absolutePath(), config());
    // Reads back from disk: both the operator's name and the token have to survive the trip.
    const WorkstationToken back = file.read();
    EXPECT_EQ(back.name, token.name);
    EXPECT_EQ(back.token, token.token);
    EXPECT_EQ(QDir(config()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file.path()).fileName()})
        << "no work file is left beside it";
}

TEST_F(WorkstationTokenTest, AConfigurationFolderOpenToOthersIsClosedWhenATokenIsWritten)
{
    ASSERT_TRUE(QDir().mkpath(config()));
    // Sets the mode explicitly, so the test starts from an open folder; write() must tighten an
    // existing folder and not only one it creates.
    ASSERT_EQ(::chmod(QFile::encodeName(config()).constData(), 0755), 0);
    const WorkstationTokenFile file(config(), dataA());
    ASSERT_TRUE(file.write({kClerk, NewLoginToken()}));
    EXPECT_EQ(ModeOf(config()), mode_t(0700));
    EXPECT_EQ(ModeOf(file.path()), mode_t(0600));
}

TEST_F(WorkstationTokenTest, TwoDataFoldersKeepTheirOwnTokens)
{
    const WorkstationToken a{kClerk, NewLoginToken()};
    const WorkstationToken b{QStringLiteral("管理员"), NewLoginToken()};
    // Each call builds a new WorkstationTokenFile, so the tokens can only come from the files and
    // not from an object's memory.
    ASSERT_TRUE(WorkstationTokenFile(config(), dataA()).write(a));
    ASSERT_TRUE(WorkstationTokenFile(config(), dataB()).write(b));
    EXPECT_NE(WorkstationTokenFile(config(), dataA()).path(), WorkstationTokenFile(config(), dataB()).path());
    EXPECT_EQ(WorkstationTokenFile(config(), dataA()).read().token, a.token);
    EXPECT_EQ(WorkstationTokenFile(config(), dataB()).read().token, b.token);
    // Another spelling of the same folder finds the same token.
    EXPECT_EQ(WorkstationTokenFile(config(), dataA() + QStringLiteral("/../shop-a/")).read().token, a.token);

    ASSERT_TRUE(WorkstationTokenFile(config(), dataA()).remove());
    // Removing one folder's token leaves the other's file alone.
    EXPECT_TRUE(WorkstationTokenFile(config(), dataA()).read().isEmpty());
    EXPECT_EQ(WorkstationTokenFile(config(), dataB()).read().token, b.token);
    EXPECT_TRUE(WorkstationTokenFile(config(), dataA()).remove()) << "nothing to remove is no failure";
}

TEST_F(WorkstationTokenTest, AFileThatIsNoTokenOfThisFolderGivesNothing)
{
    const WorkstationTokenFile a(config(), dataA());
    const WorkstationTokenFile b(config(), dataB());
    // Also creates config(), without which the loop below could not open a.path() for writing.
    ASSERT_TRUE(b.write({kClerk, NewLoginToken()}));
    // Keeps the real file of folder B, complete and well-formed, so in the first case only the
    // data folder it names is wrong.
    const QByteArray ofFolderB = [&] {
        QFile f(b.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QByteArray token = NewLoginToken().toLatin1();
    // The canonical path, with links and ".." resolved, is the form the file has to name for
    // read() to accept it.
    const QByteArray folderA = QDir(dataA()).canonicalPath().toUtf8();
    // Each content differs from the accepted one in a single respect. In "no token" the value
    // "secret" lacks the token's form. In "too large", 102400 spaces stand before valid JSON;
    // leading spaces are legal there, so only the size can cause the refusal.
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"the file of another data folder", ofFolderB},
        {"not JSON", "token=" + token},
        {"no operator", R"({"dataFolder":")" + folderA + R"(","token":")" + token + R"("})"},
        {"no token", R"({"dataFolder":")" + folderA + R"(","operator":"x","token":"secret"})"},
        {"no data folder", R"({"operator":"x","token":")" + token + R"("})"},
        {"too large", QByteArray(100 * 1024, ' ') + R"({"dataFolder":")" + folderA + R"(","operator":"x","token":")" + token + R"("})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(a.path());
        // Truncating matters because the cases share one path and a shorter content would
        // otherwise keep the tail of the one before.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_TRUE(a.read().isEmpty());
    }
    // The well-formed one is read, so the cases above fail for their own reason.
    QFile f(a.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"dataFolder":")" + folderA + R"(","operator":"x","token":")" + token + R"("})");
    f.close();
    EXPECT_EQ(a.read().token, QString::fromLatin1(token));
}

TEST_F(WorkstationTokenTest, UserConfigFolderFollowsTheUsersConfigurationHome)
{
    // A null result means the variable was not set, while an empty one means it was set to
    // nothing; the restore below depends on that difference.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + QStringLiteral("/cfg")));
    // Only this call needs the changed environment. It is put back before the check, since it
    // applies to the whole process.
    const QString folder = UserConfigFolder();
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(folder, home_.path() + QStringLiteral("/cfg/Veltrim"));
}

} // namespace
