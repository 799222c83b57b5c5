// GoogleTest main for the window tests: the program's own application object
// (with its last-resort handler), and between tests every background task
// that a test left running ends before the next test starts, so one test's
// task never holds the input of the next.
#include "ui/common/guarded_application.h"
#include "support/test_databases.h"
#include "ui/common/wait_window.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class DrainTasks : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        QElapsedTimer clock;
        clock.start();
        while (InputBlockedByTask() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (InputBlockedByTask())
            ADD_FAILURE() << info.name() << " left a background task running for over 20 s";
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    FailTestsOffUiThread();
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainTasks);
    return RUN_ALL_TESTS();
}
