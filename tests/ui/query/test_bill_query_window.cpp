#include "cli/cli_run.h"
#include "cli/concurrent_imports.h"
#include "core/auth/authority.h"
#include "core/db/database.h"
#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"
#include "ui/grids/date_range_tree.h"
#include "ui/grids/grid_model.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/master_prompts.h"
#include "ui/query/bill_query_window.h"
#include "ui/receipts/receipt_frame.h"
#include "ui/receipts/receipt_windows.h"

#include <QComboBox>
#include <QTest>
#include <QDir>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>

namespace {

class BillQueryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = "管理员";
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.pageSize = 30;
        const QDate today = QDate::currentDate();
        QString sql;
        // Receipts 1..5 today, 6 yesterday (voided), 7 last year and printed once.
        for (int i = 1; i <= 7; ++i) {
            const QDate date = i <= 5 ? today : (i == 6 ? today.addDays(-1) : today.addYears(-1));
            sql += QStringLiteral("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,printqty,billtype,"
                                  "totalamt,op_name) values (%1,'SK%1','%2','客户%1',%3,%4,0,%1,'管理员');"
                                  "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt) values"
                                  " (%1,%1,'G00%5','产品%1',1,%1,%1);")
                       .arg(i)
                       .arg(date.toString("yyyy-MM-dd"))
                       .arg(i == 6 ? 2 : 0)
                       .arg(i == 7 ? 1 : 0)
                       .arg(i % 2);
        }
        sql += "insert or replace into xt_tablekey(tablename,maxkey) values ('ss_sale',7),('ss_saledetail',7);";
        dbs.execData(sql);
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        prompts.ask = [this](const QString& t) {
            questions << t;
            return true;
        };
        prompts.report = [this](const QString& t) { reports << t; };
    }
    void TearDown() override
    {
        MasterPromptHandlers() = MasterPrompts{};
        App().settings.pageSize = 30;
    }

    // count more receipts today, SK8 onwards.
    void AddReceiptsToday(int count)
    {
        QString sql;
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        // Keys go on after the seven from SetUp: 65 more run from 8 to 72, which makes 70 receipts
        // for today and a maxkey of 72. They have no detail lines.
        for (int i = 8; i < 8 + count; ++i)
            sql += QStringLiteral("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,printqty,billtype,"
                                  "totalamt,op_name) values (%1,'SK%1','%2','客户%1',0,0,0,%1,'管理员');")
                       .arg(i)
                       .arg(today);
        sql += QStringLiteral("update xt_tablekey set maxkey=%1 where tablename='ss_sale';").arg(7 + count);
        dbs.execData(sql);
    }

    std::unique_ptr<BillQueryWindow> Open()
    {
        auto w = std::make_unique<BillQueryWindow>();
        w->resize(1100, 700);
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return !w->busy() && w->receipts().isOpen(); }));
        return w;
    }
    static void Wait(BillQueryWindow& w) { ASSERT_TRUE(WaitUntil([&] { return !w.busy(); })); }
    static QStringList Codes(BillQueryWindow& w)
    {
        QStringList codes;
        for (int r = 0; r < w.receipts().rowCount(); ++r)
            codes << w.receipts().text(r, "billcode");
        return codes;
    }
    static void Select(BillQueryWindow& w, const QList<int>& rows)
    {
        QTableView* view = w.masterGrid()->view();
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(w.masterGrid()->model()->index(r, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QString FocusedCode(BillQueryWindow& w)
    {
        const int row = w.masterGrid()->view()->currentIndex().row();
        return row >= 0 && row < w.receipts().rowCount() ? w.receipts().text(row, "billcode") : QString();
    }
    static void Focus(BillQueryWindow& w, int row)
    {
        w.masterGrid()->view()->setCurrentIndex(w.masterGrid()->model()->index(row, 1));
        ASSERT_TRUE(WaitUntil([&] { return !w.busy(); }));
    }
    // Waits up to ms for done (what another writer stored reaching the
    // window), noting whether a wait window showed meanwhile.
    bool WaitUnseen(const std::function<bool()>& done, int ms = 10000)
    {
        return WaitUntil(
            [&] {
                waitWindowShown = waitWindowShown || SharedWaitWindow()->isVisible();
                return done();
            },
            ms);
    }
    static int Stored(const QString& column, int key)
    {
        RowSet rows;
        static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "ss_sale", column, "saleid asc", false, {}, 1,
                 "saleid=" + QString::number(key)));
        return rows.rowCount() == 0 ? -1 : rows.integer(0, column);
    }

    TestDatabases dbs;
    QStringList messages, questions, reports;
    bool waitWindowShown = false;
};

} // namespace

TEST_F(BillQueryWindowTest, OpensOnTodayAndFollowsTheTreeSearchAndPaging)
{
    auto w = Open();
    EXPECT_EQ(w->tree()->rangeCaption(), "今日");
    EXPECT_EQ(Codes(*w), QStringList({"SK5", "SK4", "SK3", "SK2", "SK1"}));
    // The lines of the focused receipt.
    ASSERT_TRUE(WaitUntil([&] { return !w->busy() && w->lines().rowCount() == 1; }));
    EXPECT_EQ(w->lines().text(0, "name"), "产品5");
    // Moving the focus shows the lines of the other receipt.
    w->masterGrid()->view()->setCurrentIndex(w->masterGrid()->model()->index(2, 1));
    ASSERT_TRUE(WaitUntil([&] { return !w->busy() && w->lines().text(0, "name") == "产品3"; }));
    w->grab().save(QDir::tempPath() + "/bill_query.png");

    w->chooseNode(0);
    Wait(*w);
    EXPECT_EQ(Codes(*w).size(), 7);
    EXPECT_EQ(Codes(*w).first(), "SK7");
    w->chooseNode(9); // 已作废
    Wait(*w);
    EXPECT_EQ(Codes(*w), QStringList({"SK6"}));

    // A line search, still under the date node.
    w->chooseNode(1);
    Wait(*w);
    w->searchField()->setCurrentIndex(14);
    w->searchText()->setText("G001");
    w->search();
    Wait(*w);
    EXPECT_EQ(Codes(*w), QStringList({"SK5", "SK3", "SK1"}));

    // "全部" shows one page with every paging button off.
    App().settings.pageSize = 2;
    w->chooseNode(0);
    Wait(*w);
    EXPECT_EQ(w->paging()->totalPages(), 4);
    w->paging()->allRows();
    Wait(*w);
    EXPECT_EQ(Codes(*w).size(), 7);
    const PagingButtons b = w->paging()->buttons();
    EXPECT_FALSE(b.first || b.previous || b.next || b.last || b.all);
}

TEST_F(BillQueryWindowTest, VoidingReportsTheReceiptThatWasAlreadyVoided)
{
    auto w = Open();
    w->chooseNode(0);
    Wait(*w);
    // SK7, SK6 (voided) and SK5.
    Select(*w, {0, 1, 2});
    w->voidReceipts();
    Wait(*w);
    EXPECT_EQ(questions, QStringList({"是否确定作废单据？（共 3 张）"}));
    EXPECT_EQ(Stored("billstate", 7), 2);
    EXPECT_EQ(Stored("billstate", 5), 2);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith("序号2：")) << reports.first().toStdString();
    EXPECT_EQ(reports.first().count("\r\n"), 1);
    EXPECT_EQ(w->receipts().integer(0, "billstate"), 2); // the row was read again

    w->restoreReceipts();
    Wait(*w);
    EXPECT_EQ(Stored("billstate", 7), 0);
}

// Ticked rows are what a state change acts on, and only once: after the walk
// its ticks are cleared, so a later command acts on what is chosen then. The
// question says how many receipts it acts on.
TEST_F(BillQueryWindowTest, TicksAreSpentByTheWalkThatUsedThem)
{
    auto w = Open();
    w->chooseNode(0);
    Wait(*w);
    // SK7, SK6 (voided), SK5, SK4, SK3 ...
    GridTableModel* model = w->masterGrid()->model();
    for (int r : {2, 3, 4})
        model->setRowChecked(r, true);
    Select(*w, {0});
    w->voidReceipts();
    Wait(*w);
    EXPECT_EQ(questions, QStringList({"是否确定作废单据？（共 3 张）"}));
    EXPECT_EQ(Stored("billstate", 5), 2);
    EXPECT_EQ(Stored("billstate", 4), 2);
    EXPECT_EQ(Stored("billstate", 3), 2);
    EXPECT_EQ(Stored("billstate", 7), 0) << "the highlighted row was not ticked";
    for (int r = 0; r < w->receipts().rowCount(); ++r)
        EXPECT_FALSE(model->isRowChecked(r)) << r;

    // Highlight one of them and restore: that one only.
    questions.clear();
    Select(*w, {3});
    w->restoreReceipts();
    Wait(*w);
    EXPECT_EQ(questions, QStringList({"是否确定反作废单据？（共 1 张）"}));
    EXPECT_EQ(Stored("billstate", 4), 0);
    EXPECT_EQ(Stored("billstate", 5), 2);
    EXPECT_EQ(Stored("billstate", 3), 2);
}

TEST_F(BillQueryWindowTest, DeletingNeedsAnAdministrator)
{
    auto w = Open();
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = "0101202-0101205";
    w->deleteReceipts();
    EXPECT_EQ(messages, QStringList({AdministratorRefusalText()}));
    App().session.authorityCodes = "0101202";
    w->voidReceipts();
    EXPECT_EQ(messages.last(), AuthorityRefusalText(RefusalPath::StaffDirectory, AuthModule::BillQuery, AuthOp::Void));
    EXPECT_TRUE(questions.isEmpty());

    App().session.rightsClass = kAdministratorRights;
    Select(*w, {0});
    w->deleteReceipts();
    Wait(*w);
    EXPECT_EQ(Stored("saleid", 5), -1);
    EXPECT_EQ(Codes(*w), QStringList({"SK4", "SK3", "SK2", "SK1"}));
}

// The lines pane never shows the lines of a receipt that is gone: after the
// highlighted receipt is deleted it shows the lines of the receipt then
// focused, or none.
TEST_F(BillQueryWindowTest, DeletingTheShownReceiptTakesItsLinesOffTheScreen)
{
    auto w = Open();
    w->masterGrid()->view()->selectRow(0); // SK5
    ASSERT_TRUE(WaitUntil([&] { return !w->busy() && w->lines().rowCount() == 1; }));
    ASSERT_EQ(w->lines().text(0, "name"), "产品5");

    w->deleteReceipts();
    Wait(*w);
    ASSERT_EQ(Stored("saleid", 5), -1);
    ASSERT_TRUE(WaitUntil([&] { return !w->busy(); }));
    QStringList shown;
    for (int r = 0; r < w->lines().rowCount(); ++r)
        shown << w->lines().text(r, "name");
    EXPECT_FALSE(shown.contains("产品5")) << shown.join(',').toStdString();
    const int focused = w->masterGrid()->view()->currentIndex().row();
    if (focused >= 0)
        EXPECT_EQ(shown, QStringList({"产品" + w->receipts().text(focused, "saleid")}));
    else
        EXPECT_TRUE(shown.isEmpty());
}

TEST_F(BillQueryWindowTest, ChangingAPrintedReceiptAsksFirst)
{
    auto w = Open();
    w->chooseNode(0);
    Wait(*w);
    int opened = 0;
    w->beforeEdit = [&](QDialog&) {
        ++opened;
        return false;
    };
    w->masterGrid()->view()->selectRow(1); // SK6, never printed
    w->editReceipt();
    Wait(*w);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(questions.isEmpty());
    w->masterGrid()->view()->selectRow(0); // SK7, printed once
    w->editReceipt();
    Wait(*w);
    EXPECT_EQ(questions, QStringList({"单据已被打印，是否确定再次修改？"}));
    EXPECT_EQ(opened, 2);

    // Copying hands the receipt to the entry window of its kind.
    int kind = -1, copied = 0;
    w->openEntryForCopy = [&](int k, int saleId) {
        kind = k;
        copied = saleId;
    };
    w->copyReceipt();
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(copied, 7);

    // The operation log opens for the focused receipt.
    qint64 logged = 0;
    w->showLogHook = [&](qint64 key) { logged = key; };
    w->showLog();
    EXPECT_EQ(logged, 7);
}

TEST_F(BillQueryWindowTest, RefreshAndLayoutChangesKeepThePageAndDeletesLowerTheCount)
{
    AddReceiptsToday(65); // three pages of 30
    auto w = Open();
    PagingBar* bar = w->paging();
    ASSERT_EQ(bar->totalRecords(), 70);
    bar->nextPage();
    Wait(*w);
    bar->nextPage();
    Wait(*w);
    ASSERT_EQ(bar->page(), 3);
    const QStringList pageThree = Codes(*w);
    ASSERT_EQ(pageThree.size(), 10);

    // F5 (刷新) shows page 3 again with the buttons of page 3.
    for (const char* step : {"刷新", "F5"}) {
        SCOPED_TRACE(step);
        if (QByteArray(step) == "F5")
            w->menuAction("刷新")->trigger();
        else
            w->refresh();
        Wait(*w);
        EXPECT_EQ(bar->page(), 3);
        EXPECT_EQ(Codes(*w), pageThree);
        const PagingButtons b = bar->buttons();
        EXPECT_TRUE(b.first);
        EXPECT_TRUE(b.previous);
        EXPECT_FALSE(b.next);
        EXPECT_FALSE(b.last);
        EXPECT_EQ(bar->statusTexts().at(2), "当前页：3");
    }

    // Deleting two receipts lowers "总记录" at once.
    Select(*w, {0, 1});
    w->deleteReceipts();
    Wait(*w);
    EXPECT_EQ(Codes(*w).size(), 8);
    EXPECT_EQ(bar->totalRecords(), 68);
    EXPECT_EQ(bar->statusTexts().at(0), "总记录：68");
}

// However a page is reached (the buttons in any order, after a delete), it holds
// the receipts at its place in the whole list.
TEST_F(BillQueryWindowTest, EveryPageHoldsTheReceiptsAtItsPlace)
{
    AddReceiptsToday(65); // 70 today: pages of 30, 30 and 10
    auto w = Open();
    PagingBar* bar = w->paging();
    const auto expectPage = [&](const char* step) {
        Wait(*w);
        RowSet all;
        static_cast<void>(LoadRows(App().pagedDatabase(), all, QueryMode::Plain, "ss_sale a", "billcode", "saleid desc", false, {}, 1,
                 "billdate='" + QDate::currentDate().toString("yyyy-MM-dd") + "'"));
        QStringList codes;
        for (int r = 0; r < all.rowCount(); ++r)
            codes << all.text(r, "billcode");
        EXPECT_EQ(Codes(*w), codes.mid((bar->page() - 1) * 30, 30)) << step << ", page " << bar->page();
        EXPECT_EQ(bar->totalRecords(), all.rowCount()) << step;
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"下一页", [&] { bar->nextPage(); }},     {"下一页", [&] { bar->nextPage(); }},
        {"上一页", [&] { bar->previousPage(); }}, {"首页", [&] { bar->firstPage(); }},
        {"末页", [&] { bar->lastPage(); }},       {"上一页", [&] { bar->previousPage(); }},
        {"上一页", [&] { bar->previousPage(); }}, {"下一页", [&] { bar->nextPage(); }},
    };
    for (const auto& [name, press] : steps) {
        press();
        expectPage(name);
    }
    // A delete on page 2 takes the two rows off the page shown and moves the
    // receipts after it up by two on the pages loaded next.
    ASSERT_EQ(bar->page(), 2);
    const QStringList before = Codes(*w);
    Select(*w, {0, 1});
    w->deleteReceipts();
    Wait(*w);
    EXPECT_EQ(Codes(*w), before.mid(2));
    bar->nextPage();
    expectPage("删除后下一页");
    bar->previousPage();
    expectPage("删除后上一页");
}

TEST_F(BillQueryWindowTest, EnterInTheFieldChooserMovesToTheCondition)
{
    auto w = Open();
    w->searchField()->setFocus();
    w->searchField()->setCurrentIndex(2);
    QTest::keyClick(w->searchField(), Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->searchText());
    EXPECT_EQ(w->searchField()->currentIndex(), 2);
}

TEST_F(BillQueryWindowTest, ASavedChangeIsReadBackInTheBackground)
{
    auto w = Open();
    const int row = int(Codes(*w).indexOf("SK1"));
    ASSERT_GE(row, 0);
    w->masterGrid()->view()->selectRow(row);
    std::atomic<int> tasks{0};
    int tasksWhenDialogClosed = -1;
    w->beforeEdit = [&](QDialog& dialog) {
        auto& edit = dynamic_cast<StoredReceiptDialog&>(dialog);
        ReceiptFrame* frame = edit.frame();
        EXPECT_TRUE(WaitUntil([&] { return !frame->busy(); }));
        frame->field("Edit5")->setText("新联系人");
        frame->saveReceipt();
        EXPECT_TRUE(WaitUntil([&] { return !frame->busy(); }));
        tasksWhenDialogClosed = tasks;
        return frame->saved();
    };
    SetTaskGate([&] { ++tasks; });
    w->editReceipt();
    Wait(*w);
    SetTaskGate({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The changed row was read again by a task of its own, not on the window's thread.
    EXPECT_GT(tasks.load(), tasksWhenDialogClosed);
    const int after = int(Codes(*w).indexOf("SK1"));
    ASSERT_GE(after, 0);
    EXPECT_EQ(w->receipts().text(after, "linkman"), "新联系人");
}

TEST_F(BillQueryWindowTest, AScannedReceiptNumberOpensThatReceiptAtOnce)
{
    auto w = Open();
    QStringList opened;
    w->beforeEdit = [&](QDialog& dialog) {
        opened << dialog.windowTitle();
        return false;
    };
    QLineEdit* field = w->searchText();
    field->setFocus();
    QTest::qWait(80);
    QTest::keyClicks(field, "SK7"); // last year's: not on the page shown
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    Wait(*w);
    // Three characters could be typed by hand: that is a search.
    EXPECT_TRUE(opened.isEmpty());

    AddReceiptsToday(3); // SK8..SK10
    dbs.execData("update ss_sale set billcode='SK20270104-0007' where saleid=7;");
    field->clear();
    QTest::qWait(80);
    QTest::keyClicks(field, "SK20270104-0007");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    Wait(*w);
    EXPECT_EQ(opened, QStringList{"单据明细"}) << "shown at once, to look at";
    EXPECT_TRUE(questions.isEmpty()) << "looking asks nothing, even for a printed receipt";

    QTest::qWait(80);
    QTest::keyClicks(field, "SK20270104-9999");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    Wait(*w);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(messages.value(messages.size() - 1), "没有单据编号为“SK20270104-9999”的单据！");
}

// A register the load cannot read: the window tells the cause instead of an
// empty grid in silence.
TEST_F(BillQueryWindowTest, ARegisterLoadThatFailsShowsItsCause)
{
    dbs.execData("drop table ss_sale; create table ss_sale(saleid integer primary key, billcode text, billdate text);");
    BillQueryWindow w;
    w.resize(1100, 700);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return !w.busy() && !messages.isEmpty(); }));
    EXPECT_FALSE(w.receipts().isOpen() && w.receipts().rowCount() > 0);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("数据加载失败："))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains("no such column")) << messages.first().toStdString();
}

// The open register learns by itself what other processes store: a receipt
// veltrim-cli imports shows with its total, the page on show and the focused
// receipt stay, no wait window comes up, and a read that fails keeps the
// receipts on show with the reason on the paging bar.
TEST_F(BillQueryWindowTest, AReceiptVeltrimCliImportsShowsWithItsTotal)
{
    QTemporaryDir work;
    const QString workbook = WriteConcurrentReceiptsWorkbook(work.filePath("one.xlsx"), 1, QStringLiteral("别处"));
    ASSERT_FALSE(workbook.isEmpty());
    auto w = Open();
    ASSERT_EQ(Codes(*w), QStringList({"SK5", "SK4", "SK3", "SK2", "SK1"}));
    Focus(*w, 2); // SK3
    w->masterGrid()->model()->setRowChecked(2, true);

    const CliRun run = RunCli({"import", "receipts", workbook}, dbs.appDir());
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.out.toStdString();

    // Newest first: the imported receipt heads the list, 2 x 3.5 + 1 x 10.
    ASSERT_TRUE(WaitUnseen([&] { return w->receipts().rowCount() == 6; })) << Codes(*w).join(' ').toStdString();
    EXPECT_EQ(Codes(*w).mid(1), QStringList({"SK5", "SK4", "SK3", "SK2", "SK1"}));
    EXPECT_DOUBLE_EQ(w->receipts().value(0, "totalamt").toDouble(), 17.0);
    EXPECT_EQ(w->receipts().text(0, "kh_name"), QStringLiteral("别处客户0"));
    EXPECT_EQ(w->paging()->statusTexts().at(0), "总记录：6");
    EXPECT_EQ(FocusedCode(*w), "SK3");
    // The tick stays on SK3, one row further down now.
    EXPECT_EQ(w->masterGrid()->model()->checkedRows(), QVector<int>({3}));
    EXPECT_FALSE(waitWindowShown);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    w->grab().save(QDir::tempPath() + "/register_followed_import.png");
}

TEST_F(BillQueryWindowTest, ReceiptsStoredElsewhereKeepThePageOnShowAndTheFocusedReceipt)
{
    App().settings.pageSize = 2;
    auto w = Open();
    PagingBar* bar = w->paging();
    ASSERT_EQ(bar->totalPages(), 3);
    bar->nextPage();
    Wait(*w);
    ASSERT_EQ(Codes(*w), QStringList({"SK3", "SK2"}));
    Focus(*w, 0); // SK3

    AddReceiptsToday(2); // SK8 and SK9 push page 2 along by two
    ASSERT_TRUE(WaitUnseen([&] { return bar->totalRecords() == 7; }));
    Wait(*w);
    EXPECT_EQ(bar->page(), 2);
    EXPECT_EQ(Codes(*w), QStringList({"SK5", "SK4"}));
    EXPECT_EQ(bar->statusTexts(), QStringList({"总记录：7", "总页数：4", "当前页：2"}));
    EXPECT_TRUE(bar->buttons().previous);
    EXPECT_TRUE(bar->buttons().next);
    // SK3 left the page: the focus stays at its place.
    EXPECT_EQ(FocusedCode(*w), "SK5");

    Focus(*w, 1); // SK4
    dbs.execData("update ss_sale set totalamt=44 where saleid=4");
    ASSERT_TRUE(WaitUnseen([&] { return w->receipts().value(1, "totalamt").toDouble() == 44.0; }));
    EXPECT_EQ(FocusedCode(*w), "SK4");
    EXPECT_EQ(bar->page(), 2);
    EXPECT_FALSE(waitWindowShown);
}

// The read of the receipts fails (their table is gone for a while): the rows
// on show stay, the bar says why without a message box, and the next change
// is read again.
TEST_F(BillQueryWindowTest, AFailedReadOfReceiptsStoredElsewhereKeepsTheRowsAndTriesAgain)
{
    auto w = Open();
    dbs.execData("alter table ss_sale rename to ss_sale_away");
    ASSERT_TRUE(WaitUnseen([&] { return !w->paging()->notice().isEmpty(); }));
    EXPECT_TRUE(w->paging()->notice().startsWith(QStringLiteral("数据加载失败："))) << w->paging()->notice().toStdString();
    EXPECT_EQ(Codes(*w), QStringList({"SK5", "SK4", "SK3", "SK2", "SK1"}));
    EXPECT_EQ(w->masterGrid()->model()->rowCount(), 5);
    EXPECT_EQ(w->paging()->statusTexts().at(0), "总记录：5");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    dbs.execData("alter table ss_sale_away rename to ss_sale");
    AddReceiptsToday(1);
    ASSERT_TRUE(WaitUnseen([&] { return w->receipts().rowCount() == 6; }));
    EXPECT_TRUE(w->paging()->notice().isEmpty());
    EXPECT_FALSE(waitWindowShown);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The server is gone: the change count cannot be read, the register says so
// in the words for a lost server and keeps its receipts; back on its
// database it reads what was stored meanwhile.
TEST_F(BillQueryWindowTest, ALostServerKeepsTheReceiptsOnShowAndSaysSo)
{
    auto w = Open();
    const Database folder = App().database;
    App().database = Database(dbs.appDir(), ServerLogin{.uri = "postgresql://veltrim@127.0.0.1:1/gone"});
    ASSERT_TRUE(WaitUnseen([&] { return !w->paging()->notice().isEmpty(); }));
    EXPECT_EQ(w->paging()->notice(), QStringLiteral("与数据库服务器的连接已断开，请检查网络和服务器后再试。"));
    EXPECT_EQ(Codes(*w), QStringList({"SK5", "SK4", "SK3", "SK2", "SK1"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    w->grab().save(QDir::tempPath() + "/register_server_lost.png");

    AddReceiptsToday(1);
    App().database = folder;
    ASSERT_TRUE(WaitUnseen([&] { return w->receipts().rowCount() == 6; }));
    EXPECT_EQ(Codes(*w).first(), "SK8");
    EXPECT_TRUE(w->paging()->notice().isEmpty());
    EXPECT_FALSE(waitWindowShown);
}
