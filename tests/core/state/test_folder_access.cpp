#include "core/state/folder_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QString Text(FolderAccess access) { return access == FolderAccess::Shared ? "shared" : "exclusive"; }

} // namespace

// Shared beside shared; exclusive beside nothing. A refusal names who holds
// the folder, by the holder's own words and its process.
TEST(FolderAccessLock, SharedBesideSharedAndExclusiveAlone)
{
    struct Case {
        FolderAccess first;
        FolderAccess second;
        bool secondGetsIt;
    };
    const Case cases[] = {{FolderAccess::Shared, FolderAccess::Shared, true},
                          {FolderAccess::Shared, FolderAccess::Exclusive, false},
                          {FolderAccess::Exclusive, FolderAccess::Shared, false},
                          {FolderAccess::Exclusive, FolderAccess::Exclusive, false}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        FolderLock first, second;
        ASSERT_TRUE(FolderLock::acquire(dir.path(), c.first, "veltrim-cli import", 0ms, first).isOk());
        const Outcome answer = FolderLock::acquire(dir.path(), c.second, "veltrim-cli restore", 100ms, second);
        const std::string what = Text(c.first).toStdString() + " then " + Text(c.second).toStdString();
        EXPECT_EQ(answer.isOk(), c.secondGetsIt) << what;
        EXPECT_EQ(second.held(), c.secondGetsIt) << what;
        if (!c.secondGetsIt) {
            EXPECT_EQ(answer.kind(), Outcome::Kind::Refused) << what;
            EXPECT_TRUE(answer.message().startsWith(kFolderInUseText)) << what;
            EXPECT_TRUE(answer.message().contains(QStringLiteral("veltrim-cli import（进程 %1）").arg(getpid())))
                << answer.message().toStdString();
        }
        first.release();
        EXPECT_TRUE(FolderLock::acquire(dir.path(), FolderAccess::Exclusive, "next", 0ms, second).isOk()) << what;
    }
}

// The program asks for exclusive use of the folder it holds shared: refused
// while another holder works, its shared lock kept meanwhile; granted once
// the other one has gone, and given back afterwards.
TEST(FolderAccessLock, ChangingAHeldLockKeepsItWhenRefused)
{
    QTemporaryDir dir;
    FolderLock program, cli;
    ASSERT_TRUE(FolderLock::acquire(dir.path(), FolderAccess::Shared, "Veltrim 程序", 0ms, program).isOk());
    ASSERT_TRUE(FolderLock::acquire(dir.path(), FolderAccess::Shared, "veltrim-cli import", 0ms, cli).isOk());

    const Outcome refused = program.change(FolderAccess::Exclusive, 100ms);
    EXPECT_EQ(refused.kind(), Outcome::Kind::Refused);
    EXPECT_TRUE(refused.message().contains("veltrim-cli import")) << refused.message().toStdString();
    EXPECT_FALSE(refused.message().contains("Veltrim 程序")) << "the asker is not its own obstacle";
    EXPECT_EQ(program.access(), FolderAccess::Shared);
    // Still shared: a restore elsewhere cannot slip in.
    FolderLock restore;
    EXPECT_FALSE(FolderLock::acquire(dir.path(), FolderAccess::Exclusive, "restore", 0ms, restore).isOk());
    cli.release();
    EXPECT_FALSE(FolderLock::acquire(dir.path(), FolderAccess::Exclusive, "restore", 0ms, restore).isOk());

    EXPECT_TRUE(program.change(FolderAccess::Exclusive, 0ms).isOk());
    EXPECT_FALSE(FolderLock::acquire(dir.path(), FolderAccess::Shared, "veltrim-cli backup", 0ms, cli).isOk());
    EXPECT_TRUE(program.change(FolderAccess::Shared, 0ms).isOk());
    EXPECT_TRUE(FolderLock::acquire(dir.path(), FolderAccess::Shared, "veltrim-cli backup", 0ms, cli).isOk());
}

// A command that finds the folder held waits its bounded time for the holder
// to finish, and goes on when it does.
TEST(FolderAccessLock, WaitsForAHolderThatFinishes)
{
    QTemporaryDir dir;
    FolderLock restore, cli;
    ASSERT_TRUE(FolderLock::acquire(dir.path(), FolderAccess::Exclusive, "restore", 0ms, restore).isOk());
    std::thread finisher([&restore] {
        std::this_thread::sleep_for(200ms);
        restore.release();
    });
    const auto started = std::chrono::steady_clock::now();
    const Outcome answer = FolderLock::acquire(dir.path(), FolderAccess::Shared, "import", 5s, cli);
    finisher.join();
    EXPECT_TRUE(answer.isOk()) << answer.message().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

// Lines left by processes that are gone name nobody and are cleared away;
// a lock's own line goes with it.
TEST(FolderAccessLock, HoldersOfProcessesThatAreGoneAreForgotten)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("veltrim.holders"));
    QFile stale(dir.filePath("veltrim.holders/2147483646-1"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("veltrim-cli import");
    stale.close();
    EXPECT_TRUE(FolderHolders(dir.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(stale.fileName()));

    FolderLock lock;
    ASSERT_TRUE(FolderLock::acquire(dir.path(), FolderAccess::Shared, "Veltrim 程序", 0ms, lock).isOk());
    EXPECT_EQ(FolderHolders(dir.path()), QStringList{QStringLiteral("Veltrim 程序（进程 %1）").arg(getpid())});
    lock.release();
    EXPECT_TRUE(FolderHolders(dir.path()).isEmpty());
}
