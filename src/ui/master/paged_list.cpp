#include "ui/master/paged_list.h"

#include "ui/master/load_failures.h"

#include "core/db/database.h"
#include "ui/state/app.h"
#include "ui/common/background.h"
#include "ui/common/ui_texts.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/master_prompts.h"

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
    const Load request = request_();
    if (!request)
        return;
    lastAction_ = action;
    ++pending_;
    const int ticket = ++ticket_;
    const QueryMode mode = bar_ && bar_->isPaged() ? QueryMode::Paged : QueryMode::Plain;
    const int page = bar_ ? bar_->page() : 1;
    const Database db = App().pagedDatabase(); // read here: settings change on this thread
    auto loaded = std::make_shared<RowSet>();
    auto result = std::make_shared<ListLoad>();
    QPointer<PagedList> self(this);
    RunTask(
        owner_, kLoadingText, [=] { *result = request(db, *loaded, mode, page); },
        [self, loaded, result, action, ticket] {
            if (self)
                self->finish(std::move(*loaded), *result, action, ticket);
        });
}

void PagedList::finish(RowSet&& rows, const ListLoad& result, PageAction action, int ticket)
{
    --pending_;
    if (!latestOnly_ || ticket == ticket_) {
        if (!result.ok)
            rows.close();
        else if (bar_)
            bar_->applyLoad(action, result.pageCount, result.recordCount);
        if (shown_)
            shown_(std::move(rows), result, action);
        if (!result.ok) {
            if (failureReport_)
                failureReport_(result.failure);
            else
                MasterInfo(result.failure.isEmpty() ? kLoadFailedText : result.failure, owner_);
        }
    }
    emit loadFinished();
}
