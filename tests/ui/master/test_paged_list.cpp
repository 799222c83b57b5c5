/*
 * Drives PagedList with loads whose answers and timing the tests control, and checks what reaches
 * the show callback, the paging bar and the recorded messages. A list asks its factory for a load
 * at each request, runs it away from the GUI thread and hands rows and result back to the
 * callback. Semaphores hold a load in the middle, so a test can decide which of two ends first or
 * destroy the window meanwhile. One test uses real windows on databases whose tables were dropped.
 */
#include "ui/state/app.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/admin/operation_log.h"
#include "ui/common/background.h"
#include "ui/common/ui_texts.h"
#include "ui/common/wait_window.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/master_prompts.h"
#include "ui/master/load_failures.h"
#include "ui/master/paged_list.h"
#include "ui/query/bill_query_window.h"

#include <QSemaphore>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PagedLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().settings.pageSize = 30;
        MasterPromptHandlers().info = [this](const QString& text) { messages << text; };
    }
    // The info handler captures the fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }
    TestDatabases dbs;
    QStringList messages;
};

// A load that reads rows keys first..first+count-1 (count rows, totals as given).
PagedList::Load Rows(int first, int count, int pages, int records, QSemaphore* hold = nullptr)
{
    // Captured by value, since the load runs after Rows has returned. The semaphore is copied as a
    // pointer only and has to outlive the load.
    return [=](const Database&, RowSet& rows, QueryMode, int) {
        if (hold)
            hold->acquire();
        QVector<QVector<QVariant>> values;
        for (int i = 0; i < count; ++i)
            values.append(QVector<QVariant>{first + i});
        rows = RowSet::withRows({QStringLiteral("k")}, values);
        return ListLoad{.ok = true, .pageCount = pages, .recordCount = records};
    };
}

} // namespace

TEST_F(PagedLists, AFailedLoadSaysSoAndLeavesTheTotals)
{
    // Default totals carry no reason of their own, so the common text is expected; a failed
    // Outcome has its own message shown instead.
    const struct {
        ListLoad answer;
        QString message;
    } cases[] = {
        {ListLoad::of(LoadTotals{}), kLoadFailedText}, // the reason is in the error log
        {ListLoad::of(Outcome::failed(QStringLiteral("统计失败：磁盘已满"))), QStringLiteral("统计失败：磁盘已满")},
    };
    for (const auto& c : cases) {
        messages.clear();
        QWidget owner;
        auto* bar = new PagingBar(&owner);
        int shown = 0, finished = 0;
        bool okShown = true;
        ListLoad answer = c.answer;
        // Read by the factory at each request, so the same list first loads three good rows and
        // then, on reload, the failing answer.
        bool fail = false;
        PagedList list(
            &owner, bar,
            [&]() -> PagedList::Load {
                if (!fail)
                    return Rows(1, 3, 1, 3);
                return [answer](const Database&, RowSet& rows, QueryMode, int) {
                    // The failing load fills in a row on purpose: the callback must still receive
                    // none.
                    rows = RowSet::withRows({QStringLiteral("k")}, {{1}});
                    return answer;
                };
            },
            [&](RowSet&& rows, const ListLoad& result, PageAction) {
                ++shown;
                okShown = result.ok;
                EXPECT_EQ(rows.rowCount(), result.ok ? 3 : 0);
            });
        QObject::connect(&list, &PagedList::loadFinished, [&] { ++finished; });
        list.load(PageAction::First);
        ASSERT_TRUE(WaitUntil([&] { return finished == 1; }));
        EXPECT_EQ(bar->totalRecords(), 3);
        EXPECT_TRUE(messages.isEmpty());
        fail = true;
        list.reload();
        ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
        EXPECT_FALSE(list.busy());
        EXPECT_EQ(shown, 2);
        EXPECT_FALSE(okShown);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(bar->totalRecords(), 3); // what the last good load counted
    }
}

TEST_F(PagedLists, OnlyTheLatestLoadIsShownWhenAskedTo)
{
    for (const bool latestOnly : {false, true}) {
        QWidget owner;
        QSemaphore first, second;
        int requests = 0;
        QVector<int> shownFirstKeys;
        std::atomic<int> finished{0};
        PagedList list(
            &owner, nullptr,
            [&]() -> PagedList::Load { return ++requests == 1 ? Rows(10, 1, 1, 1, &first) : Rows(20, 1, 1, 1, &second); },
            [&](RowSet&& rows, const ListLoad&, PageAction) { shownFirstKeys << rows.value(0, 0).toInt(); });
        list.setLatestOnly(latestOnly);
        QObject::connect(&list, &PagedList::loadFinished, [&] { ++finished; });
        list.load(PageAction::All);
        list.load(PageAction::All);
        EXPECT_TRUE(list.busy());
        second.release(); // the later load ends first
        ASSERT_TRUE(WaitUntil([&] { return finished == 1; }));
        first.release();
        ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
        EXPECT_FALSE(list.busy());
        // Without latestOnly both loads are shown in the order they ended, 20 and then 10. With
        // it, the load of key 10 is already outdated when it ends: its rows are dropped, though
        // loadFinished still counts it.
        EXPECT_EQ(shownFirstKeys, latestOnly ? QVector<int>{20} : QVector<int>({20, 10}));
    }
}

TEST_F(PagedLists, AWindowThatWentMeanwhileGetsNothing)
{
    QSemaphore hold;
    int shown = 0;
    auto owner = std::make_unique<QWidget>();
    std::atomic<bool> ended{false};
    auto* list = new PagedList(
        owner.get(), nullptr,
        [&]() -> PagedList::Load {
            // The load refers to locals of the test, not to the list or its owner, so it can still
            // finish after both are gone.
            return [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
                const ListLoad answer = Rows(1, 1, 1, 1, &hold)(db, rows, mode, page);
                ended = true;
                return answer;
            };
        },
        [&](RowSet&&, const ListLoad&, PageAction) { ++shown; });
    list->load(PageAction::All);
    owner.reset(); // the list goes with its window
    hold.release();
    // ended is set just before the load returns, so its report may still be pending here; checking
    // shown at once would prove little.
    ASSERT_TRUE(WaitUntil([&] { return ended.load(); }));
    // A task started after that one's end reports after it.
    bool later = false;
    RunTask(nullptr, kLoadingText, [] {}, [&] { later = true; });
    ASSERT_TRUE(WaitUntil([&] { return later; }));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PagedLists, TheLogAndTheRegisterSayWhenTheirRowsCannotBeRead)
{
    // With both tables gone the reads fail in SQLite, whose own message is expected after the
    // common prefix.
    dbs.execData("drop table xt_log; drop table ss_sale;");
    {
        SystemLogWindow log;
        log.show();
        ASSERT_TRUE(WaitUntil([&] { return !log.busy() && !messages.isEmpty(); }));
        // The cause the load met, after the common words.
        EXPECT_EQ(messages, QStringList{kLoadFailurePrefix + "no such table: xt_log"});
        EXPECT_EQ(log.rows().rowCount(), 0);
    }
    messages.clear();
    BillQueryWindow query;
    query.show();
    ASSERT_TRUE(WaitUntil([&] { return !query.busy() && !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{kLoadFailurePrefix + "no such table: ss_sale"});
}

// A refresh (no wait window) that the user's own load overtakes shows none of
// its older rows: the user's rows stay, the refresh only ends, unreported.
TEST_F(PagedLists, ARefreshOvertakenByTheUsersLoadLeavesTheUsersRows)
{
    QWidget owner;
    auto* bar = new PagingBar(&owner);
    QSemaphore hold;
    bool holdNext = false;
    // Each request takes the next ten: keys start at 1, 11 and 21, so a first key tells which load
    // it came from.
    int next = 1;
    QVector<int> shownFirstKeys;
    QVector<std::pair<bool, bool>> shown; // (refresh, ok) of each load shown
    PagedList list(
        &owner, bar,
        [&]() -> PagedList::Load {
            const int first = next;
            next += 10;
            return Rows(first, 3, 1, 3, holdNext ? &hold : nullptr);
        },
        [&](RowSet&& rows, const ListLoad& result, PageAction) {
            shown.append({result.refresh, result.ok});
            if (result.ok)
                shownFirstKeys.append(rows.value(0, QStringLiteral("k")).toInt());
        });
    list.load(PageAction::First);
    ASSERT_TRUE(WaitUntil([&] { return !list.busy(); }));

    // The factory reads this flag when asked for a load. Setting it back after refresh() holds the
    // refresh alone and lets the user's load run through.
    holdNext = true;
    list.refresh(); // rows 11.., held in the middle
    EXPECT_FALSE(SharedWaitWindow()->isVisible());
    EXPECT_TRUE(list.busy());
    holdNext = false;
    list.load(PageAction::First); // the user's: rows 21..
    // Reaching two while the refresh is still held shows that the user's load did not wait for it.
    ASSERT_TRUE(WaitUntil([&] { return shownFirstKeys.size() == 2; }));
    hold.release();
    ASSERT_TRUE(WaitUntil([&] { return !list.busy(); }));

    EXPECT_EQ(shownFirstKeys, QVector<int>({1, 21}));
    // The callback runs three times: first load, user's load, then the overtaken refresh, which
    // arrives marked as a refresh and not ok, so no key is recorded for it.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.last(), std::make_pair(true, false));
    EXPECT_TRUE(bar->notice().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
