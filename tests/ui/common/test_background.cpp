/*
 * Real tasks are started with RunTask and watched while qWaitFor keeps the event loop turning,
 * because the work runs on another thread and the closing steps come back through that loop.
 * Semaphores hold a task in its middle, so the blocked state is checked at a known point and not
 * by timing. The wait window and the input block are shared by the whole process, so the tests see
 * their tasks end and then check that both are released. The steps capture locals by reference,
 * another reason to wait for the end before leaving.
 */
#include "ui/common/background.h"
#include "ui/common/wait_window.h"

#include <QApplication>
#include <QSemaphore>
#include <QCloseEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

TEST(WaitWindow, ElapsedTextCountsWholeSeconds)
{
    // The values just below a full second show that the time is cut, not rounded: 65999 ms gives
    // 65. Past a minute the text still counts seconds.
    const std::pair<qint64, const char*> cases[] = {{0, "用时0秒"}, {999, "用时0秒"}, {1000, "用时1秒"}, {65000, "用时65秒"}, {65999, "用时65秒"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(WaitWindow::ElapsedText(ms), QString::fromUtf8(text));
}

TEST(WaitWindow, ShowDisablesTheOwnerAndHideRestartsTheClock)
{
    QWidget owner;
    owner.show();
    ShowWait(&owner, QStringLiteral("正在保存数据，请稍候......"));
    WaitWindow* wait = SharedWaitWindow();
    EXPECT_TRUE(wait->isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(wait->contentText(), QStringLiteral("正在保存数据，请稍候......"));
    EXPECT_EQ(wait->size(), QSize(450, 180));
    // The text advances only while events are processed, which qWaitFor does between its looks at
    // the condition.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait->timeText() == QStringLiteral("用时1秒"); }, 3000));
    HideWait(&owner);
    EXPECT_FALSE(wait->isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(wait->timeText(), QStringLiteral("用时0秒"));
}

TEST(Background, TaskRunsOffTheUiThreadAndFinishesOnIt)
{
    QWidget owner;
    owner.show();
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    // Starts as true so that the check below fails if the question inside the task was never
    // asked.
    bool ownerEnabledWhileWorking = true;
    std::atomic<bool> finished{false};
    RunTask(&owner, QStringLiteral("正在加载数据，请稍候......"),
            [&] {
                workThread = QThread::currentThread();
                // Widgets belong to the UI thread, so the worker has the owner's state read there.
                RunOnUiThread([&] { ownerEnabledWhileWorking = owner.isEnabled(); });
                // The exception leaves the work step, and the closing step must still run, or the
                // wait below times out.
                throw std::runtime_error("a failing task still ends cleanly");
            },
            [&] {
                doneThread = QThread::currentThread();
                finished = true;
            });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 5000));
    EXPECT_NE(workThread, qApp->thread());
    EXPECT_EQ(doneThread, qApp->thread());
    EXPECT_FALSE(ownerEnabledWhileWorking);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(SharedWaitWindow()->isVisible());
}

TEST(Background, OverlappingTasksHoldTheInputUntilTheLastEnds)
{
    QWidget first, second, bystander;
    for (QWidget* w : {&first, &second, &bystander})
        w->show();
    QSemaphore releaseFirst, releaseSecond;
    std::atomic<int> finished{0};
    // Each task blocks on its own semaphore, so the test decides which one ends first.
    RunTask(&first, QStringLiteral("第一个"), [&] { releaseFirst.acquire(); }, [&] { ++finished; });
    RunTask(&second, QStringLiteral("第二个"), [&] { releaseSecond.acquire(); }, [&] { ++finished; });
    WaitWindow* wait = SharedWaitWindow();
    EXPECT_EQ(wait->contentText(), QStringLiteral("第二个"));
    EXPECT_FALSE(bystander.isEnabled()); // every window, not only the owners
    // The window system's close request reaches no window meanwhile.
    QCloseEvent closeBox;
    // An event built in code is not spontaneous. The flag makes it look like one from the window
    // system.
    QSpontaneKeyEvent::setSpontaneous(&closeBox);
    qApp->notify(&bystander, &closeBox); // as the window system delivers it
    // A QCloseEvent starts out accepted, so false means that it was actively refused.
    EXPECT_FALSE(closeBox.isAccepted());

    releaseFirst.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load() == 1; }, 5000));
    // The first task's end hides nothing while the second runs.
    EXPECT_TRUE(wait->isVisible());
    EXPECT_TRUE(InputBlockedByTask());
    EXPECT_FALSE(bystander.isEnabled());

    releaseSecond.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load() == 2; }, 5000));
    EXPECT_FALSE(wait->isVisible());
    EXPECT_FALSE(InputBlockedByTask());
    for (QWidget* w : {&first, &second, &bystander})
        EXPECT_TRUE(w->isEnabled());
    // A fresh event is needed because the first one stays marked as refused.
    QCloseEvent later;
    QSpontaneKeyEvent::setSpontaneous(&later);
    qApp->notify(&bystander, &later);
    EXPECT_TRUE(later.isAccepted());
}

TEST(Background, ADestroyedOwnerGetsNoResultButTheOrphanStepRuns)
{
    auto owner = std::make_unique<QWidget>();
    owner->show();
    QSemaphore release;
    bool done = false, orphaned = false;
    RunTask(owner.get(), QStringLiteral("正在保存数据，请稍候......"), [&] { release.acquire(); }, [&] { done = true; },
            [&] { orphaned = true; });
    // The owner dies while the work still waits on the semaphore, so the task surely ends without
    // it.
    owner.reset();
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return orphaned; }, 5000));
    EXPECT_FALSE(done);
    EXPECT_FALSE(InputBlockedByTask());
}
