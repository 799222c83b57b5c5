#include "ui/app/database_check.h"

#include "core/db/database_files.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"

#include <QDialog>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

// The start checks the data database beside the login window: a database that
// opens leaves the window to the operator; one that does not closes it, and
// the start gets the reason.
TEST(DatabaseCheck, ADatabaseThatDoesNotOpenClosesTheWindowWithItsReason)
{
    const struct {
        const char* what;
        bool damaged;
    } cases[] = {{"opens", false}, {"damaged", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabases dbs;
        if (c.damaged) {
            App().database.closeIdle();
            QFile f(DataDatabasePath(dbs.appDir()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("this is a text file, not a database\n");
        }
        QDialog window;
        bool closedByOperator = false;
        // The operator closes the window after a while, unless the check did first.
        QTimer::singleShot(3000, &window, [&] {
            closedByOperator = true;
            window.accept();
        });
        const DatabaseCheck check = CheckDatabaseBeside(window);
        const int result = window.exec();
        const Outcome opened = check.outcome();
        EXPECT_EQ(opened.isOk(), !c.damaged) << opened.message().toStdString();
        EXPECT_EQ(closedByOperator, !c.damaged);
        if (c.damaged) {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_TRUE(opened.message().startsWith(QStringLiteral("当前操作系统未安装数据库引擎！\n")));
        }
    }
}

// The outcome waits for a check still running when the window is done.
TEST(DatabaseCheck, TheOutcomeWaitsForACheckStillRunning)
{
    TestDatabases dbs;
    App().database.closeIdle(); // the check derives the key anew
    QDialog window;
    QTimer::singleShot(0, &window, &QDialog::accept);
    const DatabaseCheck check = CheckDatabaseBeside(window);
    window.exec();
    EXPECT_TRUE(check.outcome().isOk());
}
