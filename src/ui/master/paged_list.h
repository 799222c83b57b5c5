#pragma once
// The list of a window that loads in the background: the load of its rows for
// the request in effect (made from the window's typed filter at each load),
// the page and totals (its PagingBar, when the list is paged), whether loads
// are running, the load itself with the wait window, and the message when a
// load fails. The window says what its rows are and what it does with them
// once they are there; the register, the operation log, the master lists,
// goods picking and the statistics windows are built on it.

#include "core/common/outcome.h"
#include "core/db/load_rows.h"
#include "core/master/master_list_logic.h"

#include <QObject>
#include <QString>
#include <functional>

class Database;
class PagingBar;
class StoredDataWatcher;
class QWidget;

// What a load answers: whether it read its rows, the totals of a paged list,
// and the reason when it did not ("" where the error log holds it).
struct ListLoad {
    bool ok = false;
    int pageCount = 0;
    int recordCount = 0;
    QString failure;
    // A reload of the page on show because the stored data changed: the
    // window keeps its focused row and scroll position, and when it failed
    // the rows on show stay (the bar tells why).
    bool refresh = false;

    static ListLoad of(const LoadTotals& totals);
    static ListLoad of(const Outcome& outcome);
};

class PagedList : public QObject {
    Q_OBJECT
public:
    // Reads one page (or every row for QueryMode::Plain) on a worker thread:
    // it gets the database taken on the UI thread and touches nothing else.
    using Load = std::function<ListLoad(const Database& db, RowSet& rows, QueryMode mode, int page)>;
    // Made on the UI thread for each load from the filter in effect; an
    // empty one loads nothing now (the window is busy).
    using Request = std::function<Load()>;
    // What the window does with a load's rows on the UI thread (rows are
    // empty when the load failed).
    using Shown = std::function<void(RowSet&& rows, const ListLoad& result, PageAction action)>;

    // owner runs the loads and shows the failure message; bar (none for a
    // list without pages) asks for pages and shows the totals.
    PagedList(QWidget* owner, PagingBar* bar, Request request, Shown shown);

    // Loads the page of action in the background; the bar follows on success.
    void load(PageAction action);
    // The page on show again, with its buttons.
    void reload() { load(lastAction_); }
    // The same without the wait window, for the window's own good rather
    // than the user's asking (see followStoredChanges).
    void refresh();

    // Brings the page on show up to date whenever the stored data changed
    // (another workstation, veltrim-cli, another window of the program):
    // refresh() on each change, not while a load runs, a cell of the window
    // is edited or ready (when given) says no. A failed refresh keeps the
    // rows, the bar tells why and the next change check tries again.
    void followStoredChanges(std::function<bool()> ready = {});

    // Only the last load's rows are shown; earlier ones that end later only
    // finish (a list whose request changes while it loads).
    void setLatestOnly(bool latestOnly) { latestOnly_ = latestOnly; }
    // Where a failed load's reason goes (the default is a message box with
    // the reason, or a general text when the error log holds it).
    void setFailureReport(std::function<void(const QString& reason)> report) { failureReport_ = std::move(report); }

    bool busy() const { return pending_ > 0; }
    PageAction lastAction() const { return lastAction_; }

signals:
    // A load has finished (after the window was shown its rows, if it was).
    void loadFinished();

private:
    void start(PageAction action, bool refresh);
    void finish(RowSet&& rows, ListLoad result, PageAction action, int ticket);
    void refreshFailed(const QString& failure, bool overtaken);
    void showNotice(const QString& text);

    QWidget* owner_;
    PagingBar* bar_;
    Request request_;
    Shown shown_;
    std::function<void(const QString&)> failureReport_;
    StoredDataWatcher* watcher_ = nullptr;
    PageAction lastAction_ = PageAction::First;
    bool latestOnly_ = false;
    int pending_ = 0;
    int ticket_ = 0;
};
