// The statistics windows' statements: summary by product code over one
// month, summary by month over one year, and the detail lines of one month.
// Each runs through our load (translation, connection, copying the rows into
// a RowSet) and, beside it in the same run, the same translated statement
// stepped by hand on a raw sqlite3 connection that reads every column.

#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/jet_sql.h"
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "core/statistics/statistics_filter.h"
#include "core/statistics/statistics_queries.h"
#include "bench_folder.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

enum Case { SummaryByCodeOneMonth = 0, SummaryByMonthOneYear = 1, DetailOneMonth = 2 };
const char* const kCaseNames[] = {"产品编号汇总/一个月", "年月汇总/一年", "明细/一个月"};

StatisticsStatement StatementOf(int which)
{
    // The last whole month and the last whole year before today.
    const QDate today = QDate::currentDate();
    const QDate monthStart = QDate(today.year(), today.month(), 1).addMonths(-1);
    StatisticsFilter filter = DefaultStatisticsFilter(today);
    filter.billDate.from = monthStart;
    filter.billDate.to = monthStart.addMonths(1).addDays(-1);
    if (which == SummaryByMonthOneYear) {
        filter.billDate.from = QDate(today.year() - 1, 1, 1);
        filter.billDate.to = QDate(today.year() - 1, 12, 31);
    }
    switch (which) {
    case SummaryByCodeOneMonth: return SummaryStatisticsStatement(0, false, filter);
    case SummaryByMonthOneYear: return SummaryStatisticsStatement(9, true, filter);
    default: {
        // The columns the window's grid shows on the delivered layout.
        QStringList shown;
        for (const GridColumnLayout& c : LoadGridLayout(App().database, 0, QStringLiteral("单据明细统计")))
            shown << c.trueColumn;
        shown << StatisticsKinds().value(0).detailColumn;
        return DetailStatisticsStatement(filter, shown);
    }
    }
}

void BM_Statistics(benchmark::State& state)
{
    BenchFolder::get();
    const StatisticsStatement statement = StatementOf(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        RowSet result;
        if (!LoadStatistics(App().database, result, statement).isOk())
            state.SkipWithError("load failed");
        rows = result.rowCount();
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(kCaseNames[state.range(0)]);
}

void BM_StatisticsRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    const StatisticsStatement s = StatementOf(int(state.range(0)));
    // The same columns our load reads.
    const QString columns =
        s.onlyColumns.isEmpty() ? s.columns : DetailColumnList(App().database, s.onlyColumns, s.columns);
    const SqlCondition where = StatisticsWhere(s);
    const QByteArray sql = TranslateJetSql(LoadRowsStatement(QueryMode::PlainUncounted, s.from, columns, s.order,
                                                             false, {}, 1, where.text(), App().settings.pageSize))
                               .toUtf8();
    // The statistics conditions bind dates and texts only.
    QVector<QByteArray> values;
    for (const QVariant& value : where.values())
        values << value.toString().toUtf8();
    PooledConnection con = App().database.data();
    sqlite3* db = EmbeddedHandle(*con);
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        for (int v = 0; v < values.size(); ++v)
            sqlite3_bind_text(stmt, v + 1, values[v].constData(), int(values[v].size()), SQLITE_STATIC);
        qint64 bytes = 0;
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                bytes += sqlite3_column_bytes(stmt, c);
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(stmt);
    }
    state.counters["rows"] = double(rows);
    state.SetLabel(kCaseNames[state.range(0)]);
}

} // namespace

BENCHMARK(BM_Statistics)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsRawEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// The first run in a fresh process (run one of these alone, with --benchmark_filter):
// what the operator waits for the first time the window opens after a start.
BENCHMARK(BM_Statistics)->Name("BM_StatisticsCold")->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsRawEngine)->Name("BM_StatisticsColdRawEngine")->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
