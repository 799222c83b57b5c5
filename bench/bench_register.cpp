// Opening the receipt register on a date node of its tree, as a person feels
// it: the count and the first page of the node's receipts. Beside it the
// same rows through the raw engine (sqlite3 directly, the range statement
// prepared and stepped by hand) and, on databases small enough, the old
// datediff condition that no index could serve.

#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/jet_sql.h"
#include "core/db/load_rows.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "bench_folder.h"
#include "raw_engine.h"

#include <QDate>
#include <chrono>
#include <benchmark/benchmark.h>

namespace {

// 今日, 本周, 本月, 今年 and 去年.
const char* const kNodes[] = {"今日", "本周", "本月", "今年", "去年"};

QString NodeOf(const benchmark::State& state)
{
    return QString::fromUtf8(kNodes[state.range(0)]);
}

// The count and first page of the register under a filter, as the window loads
// them when it opens. Each round's filter differs by a tautology, so the count is
// taken every time, as on the first opening after a start or a write.
void OpenRegister(benchmark::State& state, const SqlCondition& condition)
{
    static int round = 0; // across repetitions too: every round counts anew
    for (auto _ : state) {
        const SqlCondition filter = SqlCondition::fixed(QStringLiteral("%1=%1").arg(++round)) && condition;
        RowSet rs;
        const LoadTotals t = LoadRowsWhere(App().pagedDatabase(), rs, QueryMode::Paged, "ss_sale a", "*",
                                           "saleid desc", true, "saleid", 1, filter);
        if (!t.ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(rs);
    }
    state.SetLabel(NodeOf(state).toStdString());
}

void BM_Register_OpenNode(benchmark::State& state)
{
    BenchFolder::get();
    // The node's days bound, as the register asks for them.
    OpenRegister(state, ReceiptRegisterCondition({.dateNode = NodeOf(state)}));
}

// The condition the register used before: every row through datediff. Only
// on databases where a run ends in reasonable time.
void BM_Register_OpenNodeByDateDiff(benchmark::State& state)
{
    if (BenchFolder::get().receipts() > 100000) {
        state.SkipWithError("datediff scans every receipt; skipped on large databases");
        return;
    }
    static const QHash<QString, QString> jet{{"今日", "datediff('d',billdate,date())=0"},
                                             {"本周", "datediff('ww',billdate,date())=0"},
                                             {"本月", "datediff('m',billdate,date())=0"},
                                             {"今年", "datediff('yyyy',billdate,date())=0"},
                                             {"去年", "datediff('yyyy',billdate,date())=1"}};
    OpenRegister(state, SqlCondition::fixed(jet.value(NodeOf(state))));
}

// The raw engine's best statements for the same rows: a count and the first
// page by key, on the bare range, with the faster of the page's two plans.
void BM_Register_OpenNodeRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    const std::optional<DatePeriod> p = DateNodePeriod(NodeOf(state), QDate::currentDate());
    const QByteArray range = ("billdate>='" + p->first.toString("yyyy-MM-dd") + "' and billdate<'"
                              + p->end.toString("yyyy-MM-dd") + "'")
                                 .toUtf8();
    const QByteArray count = "select count(*) from ss_sale where " + range;
    const QByteArray limit = " order by saleid desc limit " + QByteArray::number(App().settings.pageSize);
    PooledConnection con = App().database.data();
    // The better of the two plans for the page: the range's index, or a walk
    // of the key for a range dense in recent receipts.
    QByteArray page;
    double fastest = 0;
    for (const QByteArray& candidate : {"select * from ss_sale where " + range + limit,
                                        "select * from ss_sale not indexed where " + range + limit}) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i)
            StepAll(EmbeddedHandle(*con), candidate);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (page.isEmpty() || spent < fastest) {
            page = candidate;
            fastest = spent;
        }
    }
    for (auto _ : state)
        for (const QByteArray& sql : {count, page})
            if (StepAll(EmbeddedHandle(*con), sql) < 0)
                state.SkipWithError("raw statement failed");
    state.SetLabel(NodeOf(state).toStdString());
}

} // namespace

BENCHMARK(BM_Register_OpenNode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Register_OpenNodeRawEngine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Register_OpenNodeByDateDiff)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
