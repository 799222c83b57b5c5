// The receipt register's nodes at every page position on a PostgreSQL server
// (run with VELTRIM_BENCH_SERVER set; skipped otherwise): ours through the
// program's paged load, beside libpq running, for the same rows, the fastest
// of the statements the server may answer them with (from the top or the
// bottom, bounded by the filter's own smallest or largest key or not), each
// on a filter not seen before. The raw side fetches every row into libpq's
// result and copies nothing further.

#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/db/server_connection.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "bench_folder.h"
#include "raw_engine.h"
#include "register_node_cases.h"

#include <QDate>
#include <algorithm>
#include <chrono>
#include <benchmark/benchmark.h>

namespace {

bool OnServer(benchmark::State& state)
{
    BenchFolder::get();
    if (App().database.onServer())
        return true;
    state.SkipWithError("VELTRIM_BENCH_SERVER is not set");
    return false;
}

struct ServerCase {
    QString filter;   // as the window builds it
    QByteArray range; // native, empty for no filter
    int page = 1;
    int count = 0;
};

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

ServerCase Prepare(benchmark::State& state)
{
    const NodeCase node = CaseOf(state);
    ServerCase c{node.filter, node.rawRange};
    const LoadTotals first = Load(state, c.filter, 1);
    c.count = first.recordCount;
    c.page = PageOf(node, first.pageCount);
    state.SetLabel((node.node + " " + node.position + " page " + QString::number(c.page)).toStdString());
    return c;
}

void BM_ServerRegisterNode(benchmark::State& state)
{
    if (!OnServer(state))
        return;
    const ServerCase c = Prepare(state);
    static int round = 0;
    for (auto _ : state)
        static_cast<void>(Load(state, QStringLiteral("%1=%1 and ").arg(++round) + c.filter, c.page));
}

QList<QByteArray> PageCandidates(const ServerCase& c, int pageSize)
{
    const QByteArray where = c.range.isEmpty() ? QByteArray() : " where " + c.range;
    const auto andWhere = [&](const QByteArray& extra) {
        return c.range.isEmpty() ? " where " + extra : where + " and " + extra;
    };
    const qint64 skipped = qint64(c.page - 1) * pageSize;
    const qint64 rows = std::min<qint64>(pageSize, c.count - skipped);
    const qint64 fromBottom = c.count - skipped - rows;
    const QByteArray newest = "saleid<=(select max(saleid) from ss_sale" + where + ")";
    const QByteArray oldest = "saleid>=(select min(saleid) from ss_sale" + where + ")";
    QList<QByteArray> candidates;
    for (const QByteArray& w : {where, andWhere(newest)})
        candidates << "select * from ss_sale" + w + " order by saleid desc limit " + QByteArray::number(rows)
                + " offset " + QByteArray::number(skipped);
    for (const QByteArray& w : {where, andWhere(oldest)})
        candidates << "select * from (select * from ss_sale" + w + " order by saleid asc limit "
                + QByteArray::number(rows) + " offset " + QByteArray::number(fromBottom) + ") x order by saleid desc";
    return candidates;
}

QByteArray Fastest(DbConnection& server, const QList<QByteArray>& candidates)
{
    QByteArray failed; // a failing statement throws
    return FastestCandidate(
        candidates, 3,
        [&server](const QByteArray& candidate) {
            return [&server, text = QString::fromUtf8(candidate)] {
                server.execScript(text);
                return true;
            };
        },
        failed);
}

void BM_ServerRegisterNodeRaw(benchmark::State& state)
{
    if (!OnServer(state))
        return;
    const ServerCase c = Prepare(state);
    PooledConnection con = App().database.data();
    const QByteArray count = c.range.isEmpty() ? QByteArray("select count(*) from ss_sale")
                                               : "select count(*) from ss_sale where " + c.range;
    const QByteArray page = c.count > 0 ? Fastest(*con, PageCandidates(c, App().settings.pageSize)) : QByteArray();
    // libpq's simple queries keep no plan between rounds: each is planned anew, as ours are.
    for (auto _ : state) {
        con->execScript(QString::fromUtf8(count));
        if (!page.isEmpty())
            con->execScript(QString::fromUtf8(page));
    }
}

} // namespace

BENCHMARK(BM_ServerRegisterNode)->Apply(NodesAndPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerRegisterNodeRaw)->Apply(NodesAndPositions)->Unit(benchmark::kMillisecond);
