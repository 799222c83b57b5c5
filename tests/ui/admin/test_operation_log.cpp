/*
 * Tests two views of the xt_log table: the system log window with its search, date choice and
 * deletion, and the log of a single document. SetUp writes five lines whose dates, document keys
 * and flags make the filters pick different sets, and Keys() reduces a result to its logid order
 * for comparison. Loading runs in the background, so the tests wait for busy() to clear before
 * they read rows.
 */
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/admin/operation_log.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/master_prompts.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class OperationLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().settings.pageSize = 30;
        const QDateTime now = QDateTime::currentDateTime();
        // Goes back whole days, then shifts by seconds: at(0, -30) is half a minute ago and at(3,
        // 0) three days ago.
        const auto at = [&](int daysAgo, int seconds) {
            return now.addDays(-daysAgo).addSecs(seconds).toString("yyyy-MM-dd HH:mm:ss");
        };
        dbs.execData(QStringLiteral(
                         "insert into xt_log(logid,op_name,opdate,opcontent,billcode,billid,logflag) values"
                         " (1,'管理员','%1','【新增】单据','SK-1',10,0),(2,'管理员','%2','【打印】单据【标准】','SK-1',10,0),"
                         " (3,'张三','%3','【打印】单据【标准】','SK-1',10,0),(4,'张三','%4','【作废】单据','SK-2',11,0),"
                         " (5,'管理员','%5','【修改】系统设置','',10,100);")
                         .arg(at(0, -30), at(0, -20), at(0, -10), at(3, 0), at(0, 0)));
        // Answers yes to the question, so deleteLines() goes ahead without a prompt.
        MasterPromptHandlers().ask = [](const QString&) { return true; };
    }
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }
    static QVector<int> Keys(RowSet& rows)
    {
        QVector<int> keys;
        for (int r = 0; r < rows.rowCount(); ++r)
            keys << rows.integer(r, "logid");
        return keys;
    }
    TestDatabases dbs;
};

} // namespace

TEST_F(OperationLog, SystemLogShowsTodayNewestFirstSearchesAndDeletes)
{
    SystemLogWindow log;
    log.show();
    // Waiting for isOpen() as well rules out a busy() that is false because nothing has been
    // loaded yet.
    ASSERT_TRUE(WaitUntil([&] { return !log.busy() && log.rows().isOpen(); }));
    EXPECT_EQ(Keys(log.rows()), QVector<int>({5, 3, 2, 1}));
    log.searchText()->setText("SK-1");
    log.search();
    ASSERT_TRUE(WaitUntil([&] { return !log.busy(); }));
    EXPECT_EQ(Keys(log.rows()), QVector<int>({3, 2, 1}));
    log.chooseNode(0); // every date
    ASSERT_TRUE(WaitUntil([&] { return !log.busy(); }));
    EXPECT_EQ(log.paging()->totalRecords(), 5);

    QTableView* view = log.grid()->view();
    view->clearSelection();
    for (int r : {0, 1, 2})
        view->selectionModel()->select(log.grid()->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    log.deleteLines();
    ASSERT_TRUE(WaitUntil([&] { return !log.busy(); }));
    EXPECT_EQ(Keys(log.rows()), QVector<int>({2, 1}));
    // A separate read of the table shows that the lines left the database and not just the grid.
    RowSet stored;
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "xt_log", "logid", "logid asc");
    EXPECT_EQ(Keys(stored), QVector<int>({1, 2}));
}

TEST_F(OperationLog, DocumentLogListsItsLinesInTimeOrder)
{
    ReceiptLogDialog dialog(10, 0);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    EXPECT_EQ(Keys(dialog.rows()), QVector<int>({1, 2, 3})); // not the settings line with the same key
    EXPECT_EQ(dialog.rows().text(2, "opcontent"), "【打印】单据【标准】");
}
