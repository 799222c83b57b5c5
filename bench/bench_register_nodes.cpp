// Every node of the receipt register at every page position: opening, the next
// page, a page in the middle and the last page, each on a filter not seen
// before (no kept count or neighbour), so every round counts and finds its page
// from nothing. Beside it the raw engine, which for the same rows tries every
// plausible plan (the filter's index, a walk of the key, a walk bounded by the
// filter's own smallest or largest key, from the top or from the bottom) and
// keeps the fastest, with the fastest count (a bare count(*) for no filter),
// each prepared once as the program keeps its page statements.

#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "bench_folder.h"
#include "raw_engine.h"
#include "register_node_cases.h"

#include <QDate>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <benchmark/benchmark.h>

namespace {

int PageSize()
{
    return App().settings.pageSize;
}

LoadTotals Load(benchmark::State& state, const QString& filter, int page)
{
    RowSet rs;
    const LoadTotals t = LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, "ss_sale a", "*", "saleid desc", true,
                                  "saleid", page, filter);
    if (!t.ok)
        state.SkipWithError("load failed");
    benchmark::DoNotOptimize(rs);
    return t;
}

// The case of a run, its totals and the page it loads, named in the run's label.
struct Run {
    NodeCase c;
    LoadTotals totals;
    int page = 1;
};

Run Prepare(benchmark::State& state)
{
    BenchFolder::get();
    Run run{CaseOf(state), {}, 1};
    run.totals = Load(state, run.c.filter, 1);
    run.page = PageOf(run.c, run.totals.pageCount);
    state.SetLabel((run.c.node + " " + run.c.position + " page " + QString::number(run.page)).toStdString());
    return run;
}

void BM_RegisterNode(benchmark::State& state)
{
    const Run run = Prepare(state);
    static int round = 0; // across cases and repetitions: every round counts anew
    for (auto _ : state)
        static_cast<void>(Load(state, QStringLiteral("%1=%1 and ").arg(++round) + run.c.filter, run.page));
}

// The page's rows by the plans the engine may take.
QList<QByteArray> RawPageCandidates(const NodeCase& c, qint64 count, int page)
{
    const QByteArray where = c.rawRange.isEmpty() ? QByteArray() : " where " + c.rawRange;
    const auto andWhere = [&](const QByteArray& extra) {
        return c.rawRange.isEmpty() ? " where " + extra : where + " and " + extra;
    };
    const qint64 skipped = qint64(page - 1) * PageSize();
    const qint64 rows = std::min<qint64>(PageSize(), count - skipped);
    const qint64 fromBottom = count - skipped - rows; // rows after the page in the order
    const QByteArray newest = "saleid<=(select max(+saleid) from ss_sale" + where + ")";
    const QByteArray oldest = "saleid>=(select min(+saleid) from ss_sale" + where + ")";
    QList<QByteArray> candidates;
    for (const QByteArray& table : {QByteArray("ss_sale"), QByteArray("ss_sale not indexed")}) {
        // From the top: the newest first, skipping the pages before.
        for (const QByteArray& w : {where, andWhere(newest)})
            candidates << "select * from " + table + w + " order by saleid desc limit " + QByteArray::number(rows)
                    + " offset " + QByteArray::number(skipped);
        // From the bottom: the oldest first, skipping the pages after, read back in order.
        for (const QByteArray& w : {where, andWhere(oldest)})
            candidates << "select * from (select * from " + table + w + " order by saleid asc limit "
                    + QByteArray::number(rows) + " offset " + QByteArray::number(fromBottom)
                    + ") order by saleid desc";
    }
    return candidates;
}

// The candidate that runs fastest, prepared once as a program that keeps its
// statements would run it; empty when one fails.
QByteArray Fastest(benchmark::State& state, sqlite3* handle, const QList<QByteArray>& candidates)
{
    QByteArray failed;
    const QByteArray best = FastestCandidate(
        candidates, 5,
        [handle](const QByteArray& candidate) {
            auto statement = std::make_shared<RawStatement>(handle, candidate);
            return [statement] { return statement->stepAll() >= 0; };
        },
        failed);
    if (!failed.isEmpty())
        state.SkipWithError(("raw statement failed: " + failed).constData());
    return best;
}

void BM_RegisterNodeRawEngine(benchmark::State& state)
{
    const Run run = Prepare(state);
    const NodeCase& c = run.c;
    PooledConnection con = App().database.data();
    const QList<QByteArray> counts = c.rawRange.isEmpty()
        ? QList<QByteArray>{"select count(*) from ss_sale"}
        : QList<QByteArray>{"select count(*) from ss_sale where " + c.rawRange,
                            "select count(*) from ss_sale not indexed where " + c.rawRange};
    RawStatement count(EmbeddedHandle(*con), Fastest(state, EmbeddedHandle(*con), counts));
    const QByteArray pageText = run.totals.recordCount > 0
        ? Fastest(state, EmbeddedHandle(*con), RawPageCandidates(c, run.totals.recordCount, run.page))
        : QByteArray();
    std::optional<RawStatement> page;
    if (!pageText.isEmpty())
        page.emplace(EmbeddedHandle(*con), pageText);
    for (auto _ : state) {
        if (count.stepAll() < 0)
            state.SkipWithError("raw count failed");
        if (page && page->stepAll() < 0)
            state.SkipWithError("raw page failed");
    }
}

} // namespace

BENCHMARK(BM_RegisterNode)->Apply(NodesAndPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterNodeRawEngine)->Apply(NodesAndPositions)->Unit(benchmark::kMillisecond);
