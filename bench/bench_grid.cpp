// Opening a grid window: loading its column layout (operator rows, else the
// delivered ones), building the select list and loading the first page of
// rows through the layout's columns. The widget part (model and view over the
// loaded page) needs the ui library, which this benchmark does not link.

#include "bench_folder.h"

#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/master/lookup_queries.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"

#include <benchmark/benchmark.h>

namespace {

// The goods list: the delivered layout, its select list, one page of goods.
void BM_GoodsGridLayoutAndFirstPage(benchmark::State& state)
{
    BenchFolder::get();
    App().session.operatorId = 1;
    for (auto _ : state) {
        const QVector<GridColumnLayout> layout = LoadGridLayout(App().database, App().session.operatorId, GridLayoutName::Goods, true);
        const QString list = GridSelectList(QStringLiteral("goodsid"), layout);
        RowSet rows;
        const LoadTotals totals = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, GoodsSource().from, GoodsSource().columns,
                                           QStringLiteral("goodsid asc"), false, QStringLiteral("goodsid"), 1,
                                           QStringLiteral("1=1"));
        benchmark::DoNotOptimize(list);
        benchmark::DoNotOptimize(totals);
        benchmark::DoNotOptimize(rows.rowCount());
    }
}
BENCHMARK(BM_GoodsGridLayoutAndFirstPage)->Unit(benchmark::kMillisecond);

// The bill query master grid: its select list is the layout's, on the largest table.
void BM_BillQueryGridLayoutAndFirstPage(benchmark::State& state)
{
    BenchFolder::get();
    App().session.operatorId = 1;
    for (auto _ : state) {
        const QVector<GridColumnLayout> layout = LoadGridLayout(App().database, App().session.operatorId, GridLayoutName::BillMaster, true);
        const QString list = GridSelectList(QStringLiteral("saleid,billtype"), layout);
        RowSet rows;
        const LoadTotals totals = LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, QStringLiteral("ss_sale a"), list,
                                           QStringLiteral("saleid desc"), true, QStringLiteral("saleid"), 1,
                                           QStringLiteral("1=1"));
        benchmark::DoNotOptimize(totals);
        benchmark::DoNotOptimize(rows.rowCount());
    }
}
BENCHMARK(BM_BillQueryGridLayoutAndFirstPage)->Unit(benchmark::kMillisecond);

// A goods lookup drops down: the first page of goods in use by key, with the
// count the paged load runs; Arg(1) searches a text instead (every searched
// column is scanned).
void BM_GoodsLookupFirstPage(benchmark::State& state)
{
    BenchFolder::get();
    const QString search = state.range(0) == 1 ? QStringLiteral("99") : QString();
    for (auto _ : state) {
        RowSet rows;
        const SqlCondition filter =
            LookupLoadFilter(LookupSearch(LookupFrameKind::TwoList, QStringLiteral("aa_goods"), search), {});
        const LoadTotals totals = LoadLookupRows(App().pagedDatabase(), rows, QStringLiteral("aa_goods"),
                                                 QStringLiteral("*"), QStringLiteral("goodsid"), filter);
        benchmark::DoNotOptimize(totals);
        benchmark::DoNotOptimize(rows.rowCount());
    }
}
BENCHMARK(BM_GoodsLookupFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
