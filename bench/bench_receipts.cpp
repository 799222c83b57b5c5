// Saving a receipt through a save packet and changing receipt states.

#include "bench_folder.h"
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "core/receipts/receipt_state.h"
#include "core/receipts/save_packet.h"
#include "support/receipt_packets.h"

#include "raw_engine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

void BM_Receipts_SaveTwentyLines(benchmark::State& state)
{
    BenchFolder::get();
    const RowSet empty = EmptyReceiptLines();
    static int serial = 0;
    for (auto _ : state) {
        const SavePacket p = TwentyLineReceipt(empty, QStringLiteral("BENCH-%1").arg(++serial));
        if (!ExecuteSavePacket(p).msg.isEmpty())
            state.SkipWithError("save failed");
    }
}

// The statements one save runs, as SQLite received them.
QList<QByteArray> StatementsOfOneSave()
{
    QList<QByteArray> statements;
    const auto trace = [](unsigned, void* list, void* stmt, void*) -> int {
        static_cast<QList<QByteArray>*>(list)->append(QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))));
        return 0;
    };
    sqlite3* db = nullptr;
    {
        // The save takes the connection given back last.
        PooledConnection con = OpenPooledConnection(App().poolData);
        db = con->handle();
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &statements);
    }
    ExecuteSavePacket(TwentyLineReceipt(EmptyReceiptLines(), QStringLiteral("BENCH-RAW")));
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

// The same statements on the raw engine: each prepared and stepped, in one
// durable transaction, without the save's translation and checks. The rows
// are taken out again outside the timing.
void BM_Receipts_SaveTwentyLinesRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    const QList<QByteArray> statements = StatementsOfOneSave();
    PooledConnection con = OpenPooledConnection(App().poolData);
    const qint64 sale = con->scalar(QStringLiteral("select max(saleid) from ss_sale")).toLongLong();
    const qint64 log = con->scalar(QStringLiteral("select max(logid) from xt_log")).toLongLong();
    const QString undo = QStringLiteral("delete from ss_saledetail where saleid=%1; delete from ss_sale where saleid=%1; "
                                        "delete from xt_log where logid=%2")
                             .arg(sale)
                             .arg(log);
    con->execScript(undo);
    for (auto _ : state) {
        for (const QByteArray& sql : statements)
            if (StepAll(con->handle(), sql) < 0)
                state.SkipWithError("raw statement failed");
        state.PauseTiming();
        con->execScript(undo);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(statements.size()) + " statements");
}

void BM_Receipts_VoidAndRestore(benchmark::State& state)
{
    BenchFolder::get();
    const SaveAnswer saved = ExecuteSavePacket(TwentyLineReceipt(EmptyReceiptLines(), QStringLiteral("BENCH--1")));
    const qint64 id = saved.m_pkid.toLongLong();
    for (auto _ : state) {
        if (!ChangeReceiptState(ReceiptStateChange::Void, id).isEmpty()
            || !ChangeReceiptState(ReceiptStateChange::Restore, id).isEmpty())
            state.SkipWithError("state change failed");
    }
}

} // namespace

BENCHMARK(BM_Receipts_SaveTwentyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipts_SaveTwentyLinesRawEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipts_VoidAndRestore)->Unit(benchmark::kMillisecond);
