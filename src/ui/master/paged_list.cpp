/*
 * Runs a window's row loads in the background and hands the results back on the UI thread. load()
 * and refresh() both go through start(), which asks the window for a request, takes a ticket and
 * launches the work. finish() then compares tickets, updates the paging bar, passes the rows to
 * the window and reports a failure. The pending count and the ticket change on the UI thread
 * alone, so neither needs a lock.
 */
#include "ui/master/paged_list.h"

#include "ui/master/load_failures.h"

#include "core/db/database.h"
#include "ui/state/app.h"
#include "ui/common/background.h"
#include "ui/common/stored_data_watcher.h"
#include "ui/common/ui_texts.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/master_prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <memory>

ListLoad ListLoad::of(const LoadTotals& totals)
{
    return {.ok = totals.ok,
            .pageCount = totals.pageCount,
            .recordCount = totals.recordCount,
            .failure = totals.ok || totals.error.isEmpty() ? QString() : LoadFailureText(totals)};
}

ListLoad ListLoad::of(const Outcome& outcome)
{
    return {.ok = outcome.isOk(), .failure = outcome.isOk() ? QString() : outcome.message()};
}

namespace {

// Whether the user is typing into a cell of a grid inside window: the focus
// is in an editor over a view's cells.
bool EditingCell(const QWidget* window)
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the window itself, so the climb below starts beneath it and ends
    // there.
    if (!focus || !window->isAncestorOf(focus))
        return false;
    for (const QWidget* w = focus; w != window; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        // A cell editor is a child of the view's viewport, and the viewport a child of the view,
        // hence the two steps up from w.
        const auto* view = qobject_cast<const QAbstractItemView*>(parent->parentWidget());
        if (view && view->viewport() == parent)
            return true;
    }
    return false;
}

} // namespace

PagedList::PagedList(QWidget* owner, PagingBar* bar, Request request, Shown shown)
    : QObject(owner)
    , owner_(owner)
    , bar_(bar)
    , request_(std::move(request))
    , shown_(std::move(shown))
{
    if (bar_)
        connect(bar_, &PagingBar::pageRequested, this, &PagedList::load);
}

void PagedList::load(PageAction action)
{
    start(action, false);
}

void PagedList::refresh()
{
    start(lastAction_, true);
}

void PagedList::followStoredChanges(std::function<bool()> ready)
{
    // A second call keeps the first watcher, and its own ready is dropped.
    if (watcher_)
        return;
    watcher_ = new StoredDataWatcher(owner_, [this, ready = std::move(ready)] {
        return !busy() && !EditingCell(owner_) && (!ready || ready());
    });
    connect(watcher_, &StoredDataWatcher::changed, this, &PagedList::refresh);
    connect(watcher_, &StoredDataWatcher::unreachable, this, &PagedList::showNotice);
}

void PagedList::start(PageAction action, bool refresh)
{
    // An empty request leaves before anything is counted: lastAction_ stays, and no loadFinished
    // follows.
    const Load request = request_();
    if (!request)
        return;
    lastAction_ = action;
    ++pending_;
    const int ticket = ++ticket_;
    const QueryMode mode = bar_ && bar_->isPaged() ? QueryMode::Paged : QueryMode::Plain;
    const int page = bar_ ? bar_->page() : 1;
    const Database db = App().pagedDatabase(); // read here: settings change on this thread
    // Shared by work, which fills them on the worker thread, and done, which takes them over once
    // work has ended.
    auto loaded = std::make_shared<RowSet>();
    auto result = std::make_shared<ListLoad>();
    // The window may be gone before the work ends; done then drops the rows.
    QPointer<PagedList> self(this);
    auto work = [=] {
        *result = request(db, *loaded, mode, page);
        result->refresh = refresh;
    };
    auto done = [self, loaded, result, action, ticket] {
        if (self)
            self->finish(std::move(*loaded), *result, action, ticket);
    };
    if (refresh)
        RunUnseen(work, done);
    else
        RunTask(owner_, kLoadingText, work, done);
}

void PagedList::finish(RowSet&& rows, ListLoad result, PageAction action, int ticket)
{
    --pending_;
    // Load 5 ending after load 6 was started finds ticket_ at 6 and counts as superseded.
    const bool superseded = ticket != ticket_;
    // A refresh the user's own load overtook shows nothing: the window keeps
    // its rows for that load, whenever it ends.
    const bool overtaken = result.refresh && superseded;
    // Clearing ok makes the code below close the rows and leave the bar's page alone, even if the
    // read itself succeeded.
    if (overtaken) {
        result.ok = false;
        result.failure.clear();
    }
    if (!latestOnly_ || !superseded) {
        if (!result.ok)
            rows.close();
        else if (bar_)
            bar_->applyLoad(action, result.pageCount, result.recordCount);
        // Called after a failure too, with closed rows; on success the bar has already moved, so
        // the window finds the new page there.
        if (shown_)
            shown_(std::move(rows), result, action);
        if (result.ok)
            showNotice({});
        else if (result.refresh)
            refreshFailed(result.failure, overtaken);
        else if (failureReport_)
            failureReport_(result.failure);
        else
            MasterInfo(result.failure.isEmpty() ? kLoadFailedText : result.failure, owner_);
    }
    emit loadFinished();
}

void PagedList::refreshFailed(const QString& failure, bool overtaken)
{
    // Nobody asked for this load: no message box; the bar says why the rows
    // may be old and the next check tries again.
    if (overtaken)
        return;
    showNotice(failure.isEmpty() ? kLoadFailedText : failure);
    if (watcher_)
        watcher_->retryLater();
}

void PagedList::showNotice(const QString& text)
{
    if (bar_)
        bar_->setNotice(text);
    else if (failureReport_ && !text.isEmpty())
        failureReport_(text); // a list without a bar has its own place for reasons
}
