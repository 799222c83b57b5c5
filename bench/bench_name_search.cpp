// Contains-searches of the receipt register (按客户查询, 按产品名称查询,
// 按产品编号查询) at opening, the next page and the last page, each round on a
// filter not seen before and with the search's condition built anew (the text
// index's counts included). Beside them, through the same load, the exact names
// of the same rows through the columns' own indexes, and the like alone as the
// register searched before the text index. And what the index costs a durable
// 20-line save: with its triggers and column indexes, and with them dropped
// (that case builds the index again afterwards, about a minute on a million
// receipts, so it runs last).

#include "bench_folder.h"
#include "core/admin/text_index_upkeep.h"
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/documents/save_packet.h"
#include "core/master/master_list_logic.h"
#include "core/receipts/bill_query.h"
#include "core/state/app_state.h"
#include "support/receipt_packets.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct SearchCase {
    const char* label;
    int item;           // of the register's search items
    const char* text;
    const char* column; // the searched column, of the receipt or (lines) of its lines
    bool lines;
};

const SearchCase kCases[] = {
    {"customer 客户12345", 4, "客户12345", "kh_name", false},
    {"product name 产品777", 15, "产品777", "name", true},
    {"product code CP000777", 14, "CP000777", "tablecode", true},
    {"customer 客户1 (a fifth of the receipts)", 4, "客户1", "kh_name", false},
};
const char* const kPositions[] = {"opening", "next", "last"};

// The register's load of the search as the window asks for it (bound values,
// the text index's narrowing filled in by the load).
LoadTotals Load(benchmark::State& state, const SqlCondition& search, int page)
{
    static int round = 0; // every round counts anew
    RowSet rs;
    const LoadTotals t = LoadRowsWhere(App().pagedDatabase(), rs, QueryMode::Paged, QStringLiteral("ss_sale a"),
                                       QStringLiteral("*"), QStringLiteral("saleid desc"), true,
                                       QStringLiteral("saleid"), page,
                                       SqlCondition::fixed(QStringLiteral("%1=%1").arg(++round)) && search);
    if (!t.ok)
        state.SkipWithError("load failed");
    benchmark::DoNotOptimize(rs);
    return t;
}

LoadTotals Load(benchmark::State& state, const QString& filter, int page)
{
    static int round = 0; // every round counts anew
    RowSet rs;
    const LoadTotals t = LoadRows(App().pagedDatabase(), rs, QueryMode::Paged, QStringLiteral("ss_sale a"),
                                  QStringLiteral("*"), QStringLiteral("saleid desc"), true, QStringLiteral("saleid"),
                                  page, QStringLiteral("%1=%1 and").arg(++round) + filter);
    if (!t.ok)
        state.SkipWithError("load failed");
    benchmark::DoNotOptimize(rs);
    return t;
}

// The distinct stored values of the column that contain the text: the exact
// names of the same rows.
QString ExactNames(const SearchCase& c)
{
    PooledConnection con = App().database.data();
    const QString column = QString::fromLatin1(c.column);
    const RowSet rs = con->query("select distinct " + column + " from " + (c.lines ? "ss_saledetail" : "ss_sale")
                                 + " where " + LikeContains(column, QString::fromUtf8(c.text)));
    QStringList values;
    for (int r = 0; r < rs.rowCount(); ++r)
        values << "'" + SqlQuote(rs.value(r, 0).toString()) + "'";
    const QString in = column + " in (" + (values.isEmpty() ? QStringLiteral("''") : values.join(u',')) + ")";
    return c.lines ? " a.saleid in (select saleid from ss_saledetail where " + in + ")" : " a." + in;
}

// The likes alone, as the register searched before the text index (按客户查询
// over name, contact, phone and address).
QString LikeOnly(const SearchCase& c)
{
    const QString text = QString::fromUtf8(c.text);
    if (c.lines)
        return " a.saleid in (select x.saleid from ss_saledetail x where "
            + LikeContains("x." + QString::fromLatin1(c.column), text) + ")";
    QStringList likes;
    for (const char* column : {"a.kh_name", "a.linkman", "a.phone", "a.adr"})
        likes << LikeContains(QString::fromLatin1(column), text);
    return " (" + likes.join(QStringLiteral(" or ")) + ")";
}

// The page of the case's position, from the filter's page count.
template <typename Filter>
int PageOf(benchmark::State& state, const Filter& filter)
{
    const int pages = Load(state, filter, 1).pageCount;
    switch (state.range(1)) {
    case 0: return 1;
    case 1: return std::min(2, std::max(1, pages));
    default: return std::max(1, pages);
    }
}

const SearchCase& CaseOf(benchmark::State& state, const char* side)
{
    BenchFolder::get();
    const SearchCase& c = kCases[state.range(0)];
    state.SetLabel(std::string(side) + " " + c.label + " " + kPositions[state.range(1)]);
    return c;
}

void BM_NameSearch_Indexed(benchmark::State& state)
{
    const SearchCase& c = CaseOf(state, "indexed");
    const QString text = QString::fromUtf8(c.text);
    const int page = PageOf(state, *BillQuerySearchCondition(c.item, text));
    for (auto _ : state)
        static_cast<void>(Load(state, *BillQuerySearchCondition(c.item, text), page));
}

// Loads of a filter the case gives once, at the case's position.
void LoadFixedFilter(benchmark::State& state, const char* side, QString (*filterOf)(const SearchCase&))
{
    const QString filter = filterOf(CaseOf(state, side));
    const int page = PageOf(state, filter);
    for (auto _ : state)
        static_cast<void>(Load(state, filter, page));
}

void BM_NameSearch_ExactNames(benchmark::State& state) { LoadFixedFilter(state, "exact names", ExactNames); }

void BM_NameSearch_LikeOnly(benchmark::State& state) { LoadFixedFilter(state, "like only", LikeOnly); }

// A twenty-line receipt's durable save with the index (0) and without it (1).
void BM_NameSearch_SaveTwentyLines(benchmark::State& state)
{
    BenchFolder::get();
    const bool withIndex = state.range(0) == 0;
    state.SetLabel(withIndex ? "with the text index" : "without it");
    if (!withIndex) {
        PooledConnection con = App().database.data();
        DropTextIndex(*con);
    }
    const RowSet empty = EmptyReceiptLines();
    static int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SavePacket p = TwentyLineReceipt(empty, QStringLiteral("TXBENCH-%1").arg(++serial));
        state.ResumeTiming();
        const SaveResult saved = ExecuteSavePacket(App().database, p, App().session.acting());
        state.PauseTiming();
        if (!saved.outcome.isOk())
            state.SkipWithError("save failed");
        App().database.data()->execScript(
            QStringLiteral("delete from ss_saledetail where saleid=%1; delete from ss_sale where saleid=%1; "
                           "delete from xt_log where billid=%1")
                .arg(saved.key));
        state.ResumeTiming();
    }
    if (!withIndex && EnsureTextIndex(App().database).kind() == Outcome::Kind::Failed)
        state.SkipWithError("the text index could not be built again");
}

void CasesAndPositions(benchmark::internal::Benchmark* b)
{
    for (int c = 0; c < int(std::size(kCases)); ++c)
        for (int position = 0; position < int(std::size(kPositions)); ++position)
            b->Args({c, position});
}

} // namespace

BENCHMARK(BM_NameSearch_Indexed)->Apply(CasesAndPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSearch_ExactNames)->Apply(CasesAndPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSearch_LikeOnly)->Apply(CasesAndPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSearch_SaveTwentyLines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
