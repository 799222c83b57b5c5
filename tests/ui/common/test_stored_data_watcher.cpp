// The watcher says that stored data changed when another connection wrote,
// and holds its reads while the window is not ready, while a task holds the
// program's input and while another modal window is up.
#include "ui/common/stored_data_watcher.h"

#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"

#include <QDialog>
#include <QSemaphore>
#include <QWidget>
#include <gtest/gtest.h>
#include <atomic>

namespace {

// Counts the changed signals of a watcher on a shown window. The tests compare with a count taken
// after the first reads, not with zero, so a signal during start-up does no harm.
class StoredDataWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        // The watcher gets a function, not a value, so a test can flip ready while the watcher
        // runs.
        watcher = new StoredDataWatcher(&window, [this] { return ready; });
        // Short against the 400 that letItRead waits, so about eight reads fit into one such
        // pause.
        watcher->setInterval(50);
        QObject::connect(watcher, &StoredDataWatcher::changed, [this] { ++changes; });
    }
    void write()
    {
        // The number grows with each call (101, 102 and so on), so each write stores a new text.
        dbs.execData(QStringLiteral("update xt_userinfo set remark='%1'").arg(++written));
    }
    // Gives the watcher time for several reads.
    static void letItRead() { WaitUntil([] { return false; }, 400); }

    // Declared first and therefore destroyed last, after the window.
    TestDatabases dbs;
    QWidget window;
    StoredDataWatcher* watcher = nullptr;
    bool ready = true;
    int changes = 0;
    int written = 100;
};

} // namespace

TEST_F(StoredDataWatcherTest, SaysSoOnceForEachWriteOfAnotherConnection)
{
    letItRead();
    const int settled = changes;
    letItRead();
    EXPECT_EQ(changes, settled) << "nothing was written";
    write();
    ASSERT_TRUE(WaitUntil([&] { return changes == settled + 1; }, 3000));
    // A second pause after the signal shows that the same write is not reported again.
    letItRead();
    EXPECT_EQ(changes, settled + 1);
}

TEST_F(StoredDataWatcherTest, WaitsWhileTheWindowIsNotReady)
{
    letItRead();
    const int settled = changes;
    ready = false;
    write();
    letItRead();
    EXPECT_EQ(changes, settled);
    // No further write follows: the one made while not ready was held back, not lost.
    ready = true;
    EXPECT_TRUE(WaitUntil([&] { return changes == settled + 1; }, 3000));
}

TEST_F(StoredDataWatcherTest, WaitsWhileATaskHoldsTheInputOrAnotherModalWindowIsUp)
{
    letItRead();
    const int settled = changes;
    // This single write stays pending through both blocks below and is reported once, after the
    // second.
    write();
    {
        // A task of another window, held in its middle.
        QWidget other;
        other.show();
        QSemaphore release;
        std::atomic<bool> entered{false}, ended{false};
        // The task's own work is empty, so the gate is what keeps it running until release.
        SetTaskGate([&] {
            entered = true;
            release.acquire();
        });
        RunTask(&other, QStringLiteral("正在保存数据，请稍候......"), [] {}, [&] { ended = true; });
        ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
        // Removed once the task is inside it, so no later task is held and no gate is left that
        // refers to the locals of this block.
        SetTaskGate({});
        ASSERT_TRUE(InputBlockedByTask());
        letItRead();
        EXPECT_EQ(changes, settled);
        release.release();
        // The closing step writes to ended, so the block may not be left before it has run.
        ASSERT_TRUE(WaitUntil([&] { return ended.load(); }));
    }
    {
        QDialog modal;
        modal.setModal(true);
        // Shown with show() and not exec(), so the test goes on while the dialog is up. Leaving
        // the block destroys it.
        modal.show();
        letItRead();
        EXPECT_EQ(changes, settled);
    }
    EXPECT_TRUE(WaitUntil([&] { return changes == settled + 1; }, 3000));
}

TEST_F(StoredDataWatcherTest, AHiddenWindowIsToldWhenItShowsAgain)
{
    letItRead();
    const int settled = changes;
    window.hide();
    write();
    letItRead();
    EXPECT_EQ(changes, settled);
    window.show();
    EXPECT_TRUE(WaitUntil([&] { return changes == settled + 1; }, 3000));
}
