// The program's state belongs to the user-interface thread: a task's work that
// reaches it is reported (and fails the test suite), the window thread is not.
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/common/background.h"
#include "ui/state/app.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Counts the reports of App() calls off the user-interface thread while it
// lives, then puts the suite's failing handler back.
class OffThreadReports {
public:
    OffThreadReports()
    {
        SetOffUiThreadHandler([count = count_](const char*) { ++*count; });
    }
    ~OffThreadReports() { FailTestsOffUiThread(); }
    int count() const { return count_->load(); }

private:
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace

TEST(AppThread, TaskWorkReachingTheStateIsReported)
{
    const OffThreadReports reports;
    QWidget owner;
    bool finished = false;
    RunTask(&owner, QStringLiteral("正在加载数据，请稍候......"), [] { static_cast<void>(App().settings.pageSize); },
            [&finished] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(reports.count(), 1);
}

TEST(AppThread, TaskWorkWithCopiesTakenBeforeIsNotReported)
{
    const OffThreadReports reports;
    QWidget owner;
    bool finished = false;
    int seen = 0;
    RunTask(
        &owner, QStringLiteral("正在加载数据，请稍候......"), [pageSize = App().settings.pageSize, &seen] { seen = pageSize; },
        [&finished] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(seen, App().settings.pageSize);
}

TEST(AppThread, ThreadsStartedOutsideTasksAreReportedToo)
{
    const OffThreadReports reports;
    std::atomic<bool> finished{false};
    RunInBackground([&finished] {
        static_cast<void>(App().session.operatorName);
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished.load(); }));
    EXPECT_EQ(reports.count(), 1);
}
