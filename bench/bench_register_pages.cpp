// The receipt register and the operation log as a person pages through them on
// a large database: opening (count and first page), the last page, the next
// page, one customer's receipts and a search by product name over the lines.
// Each case beside the raw engine's best native statements for the same rows.

#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "bench_folder.h"
#include "raw_engine.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

struct ListCase {
    const char* name;
    const char* table; // as the window names it
    const char* rawTable;
    const char* key;
    SqlCondition filter; // as the window asks for it
    QString rawFilter;
};

const QList<ListCase>& Cases()
{
    static const QList<ListCase> cases{
        {"receipts", "ss_sale a", "ss_sale", "saleid", {}, ""},
        {"one customer", "ss_sale a", "ss_sale", "saleid", SqlCondition::compare("kh_name", "=", "客户77"),
         "kh_name='客户77'"},
        {"product name", "ss_sale a", "ss_sale", "saleid", *BillQuerySearchCondition(15, "产品777"),
         "saleid in (select saleid from ss_saledetail where name like '%产品777%')"},
        {"operation log", "xt_log a", "xt_log", "logid", {}, ""},
    };
    return cases;
}

const ListCase& CaseOf(benchmark::State& state)
{
    const ListCase& c = Cases()[int(state.range(0))];
    state.SetLabel(c.name);
    return c;
}

LoadTotals Load(benchmark::State& state, const ListCase& c, const SqlCondition& filter, int page, RowSet& rs)
{
    const LoadTotals t = LoadRowsWhere(App().pagedDatabase(), rs, QueryMode::Paged, QString::fromLatin1(c.table),
                                       QStringLiteral("*"), QString::fromLatin1(c.key) + " desc", true,
                                       QString::fromLatin1(c.key), page, filter);
    if (!t.ok)
        state.SkipWithError("load failed");
    return t;
}

// The totals of the filter (its first page loaded).
LoadTotals Totals(benchmark::State& state, const ListCase& c)
{
    RowSet rs;
    return Load(state, c, c.filter, 1, rs);
}

// " where <the raw filter><extra>", or nothing for no condition at all.
QByteArray RawWhere(const ListCase& c, const QByteArray& extra = {})
{
    QByteArray condition = c.rawFilter.toUtf8();
    if (!extra.isEmpty())
        condition += (condition.isEmpty() ? "" : " and ") + extra;
    return condition.isEmpty() ? QByteArray() : " where " + condition;
}

QByteArray RawPage(const ListCase& c, const QByteArray& extra, const char* direction, qint64 rows)
{
    return QByteArray("select * from ") + c.rawTable + RawWhere(c, extra) + " order by " + c.key + direction
        + " limit " + QByteArray::number(rows);
}

// Opening: the count and the first page, the count taken anew each round.
void BM_List_Open(benchmark::State& state)
{
    BenchFolder::get();
    const ListCase& c = CaseOf(state);
    static int round = 0; // across repetitions too: every round counts anew
    for (auto _ : state) {
        RowSet rs;
        static_cast<void>(Load(state, c, SqlCondition::fixed(QStringLiteral("%1=%1").arg(++round)) && c.filter, 1, rs));
        benchmark::DoNotOptimize(rs);
    }
}

void BM_List_OpenRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    const ListCase& c = CaseOf(state);
    // count(*), which SQLite answers from the table's pages when nothing filters.
    const QByteArray count = QByteArray("select count(*) from ") + c.rawTable + RawWhere(c);
    const QByteArray page = RawPage(c, {}, " desc", App().settings.pageSize);
    PooledConnection con = App().database.data();
    for (auto _ : state)
        for (const QByteArray& sql : {count, page})
            if (StepAll(EmbeddedHandle(*con), sql) < 0)
                state.SkipWithError("raw statement failed");
}

// 末页 after opening: the count is known.
void BM_List_LastPage(benchmark::State& state)
{
    BenchFolder::get();
    const ListCase& c = CaseOf(state);
    const int last = std::max(1, Totals(state, c).pageCount);
    for (auto _ : state) {
        RowSet rs;
        static_cast<void>(Load(state, c, c.filter, last, rs));
        benchmark::DoNotOptimize(rs);
    }
}

// The same rows natively: the last rows in the opposite order.
void BM_List_LastPageRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    const ListCase& c = CaseOf(state);
    const LoadTotals totals = Totals(state, c);
    const int rest = totals.recordCount - (totals.pageCount - 1) * App().settings.pageSize;
    const QByteArray page = RawPage(c, {}, " asc", rest);
    PooledConnection con = App().database.data();
    for (auto _ : state)
        if (StepAll(EmbeddedHandle(*con), page) < 0)
            state.SkipWithError("raw statement failed");
}

// 下一页 from the first page.
void BM_List_NextPage(benchmark::State& state)
{
    BenchFolder::get();
    const ListCase& c = CaseOf(state);
    RowSet first;
    static_cast<void>(Load(state, c, c.filter, 1, first));
    for (auto _ : state) {
        RowSet rs;
        static_cast<void>(Load(state, c, c.filter, 2, rs));
        benchmark::DoNotOptimize(rs);
    }
}

void BM_List_NextPageRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    const ListCase& c = CaseOf(state);
    RowSet first;
    static_cast<void>(Load(state, c, c.filter, 1, first));
    const qint64 boundary = first.rowCount() ? first.value(first.rowCount() - 1, c.key).toLongLong() : 0;
    const QByteArray page =
        RawPage(c, QByteArray(c.key) + "<" + QByteArray::number(boundary), " desc", App().settings.pageSize);
    PooledConnection con = App().database.data();
    for (auto _ : state)
        if (StepAll(EmbeddedHandle(*con), page) < 0)
            state.SkipWithError("raw statement failed");
}

} // namespace

BENCHMARK(BM_List_Open)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_OpenRawEngine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_LastPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_LastPageRawEngine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_NextPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_NextPageRawEngine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
