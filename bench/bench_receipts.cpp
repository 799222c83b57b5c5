// Saving a receipt through a save packet and changing receipt states.

#include "bench_folder.h"
#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "ui/state/app.h"
#include "core/receipts/receipt_state.h"
#include "core/documents/save_packet.h"
#include "support/receipt_packets.h"

#include "raw_engine.h"

#include "raw_engine.h"

#include <QDateTime>
#include <benchmark/benchmark.h>

#include <cstring>
#include <sqlite3.h>
#include <sqlite3.h>

namespace {

// Takes a saved receipt out again (its lines and its log line), outside the
// timing: both sides of the comparison then write to a database of the same
// size, and both share the checkpoints of the write-ahead log with their undo.
void UndoSave(DbConnection& con, qint64 sale)
{
    con.execScript(QStringLiteral("delete from ss_saledetail where saleid=%1; delete from ss_sale where saleid=%1; "
                                  "delete from xt_log where billid=%1")
                       .arg(sale));
}

void BM_Receipts_SaveTwentyLines(benchmark::State& state)
{
    BenchFolder::get();
    const RowSet empty = EmptyReceiptLines();
    static int serial = 0;
    for (auto _ : state) {
        // The screen has its packet ready when 保存 is pressed.
        state.PauseTiming();
        const SavePacket p = TwentyLineReceipt(empty, QStringLiteral("BENCH-%1").arg(++serial));
        state.ResumeTiming();
        const SaveResult saved = ExecuteSavePacket(App().database, p, App().session.acting());
        state.PauseTiming();
        if (!saved.outcome.isOk())
            state.SkipWithError("save failed");
        UndoSave(*App().database.data(), saved.key);
        state.ResumeTiming();
    }
}

// The statements one save runs, as SQLite received them, and the key of its receipt.
QList<QByteArray> StatementsOfOneSave(qint64& sale)
{
    QList<QByteArray> statements;
    const auto trace = [](unsigned, void* list, void* stmt, void* unexpanded) -> int {
        // A trigger's program is reported with its outer statement and "-- TRIGGER ...":
        // the raw side's own statements fire the triggers again.
        if (unexpanded && std::strncmp(static_cast<const char*>(unexpanded), "--", 2) == 0)
            return 0;
        // With the bound values written in: the raw side prepares each as it comes.
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        static_cast<QList<QByteArray>*>(list)->append(QByteArray(text));
        sqlite3_free(text);
        return 0;
    };
    // A pool of its own with one connection, traced: the save can take no other.
    const Database own(App().database.programFolder(), App().database.password());
    sqlite3* db = nullptr;
    {
        PooledConnection con = own.data();
        db = EmbeddedHandle(*con);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &statements);
    }
    // A number of its own: a kept benchmark folder holds the receipts of earlier
    // runs, and a number taken refuses the save after a few statements.
    const QString code = QStringLiteral("BENCH-RAW-%1").arg(QDateTime::currentMSecsSinceEpoch());
    sale = ExecuteSavePacket(own, TwentyLineReceipt(EmptyReceiptLines(), code), App().session.acting()).key;
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

// The same statements on the raw engine: each prepared and stepped, in one
// durable transaction, without the save's packet, translation and checks.
void BM_Receipts_SaveTwentyLinesRawEngine(benchmark::State& state)
{
    BenchFolder::get();
    qint64 sale = 0;
    const QList<QByteArray> statements = StatementsOfOneSave(sale);
    PooledConnection con = App().database.data();
    UndoSave(*con, sale);
    for (auto _ : state) {
        for (const QByteArray& sql : statements)
            if (StepAll(EmbeddedHandle(*con), sql) < 0) {
                state.SkipWithError(("raw statement failed: " + sql.left(200) + ": " + sqlite3_errmsg(EmbeddedHandle(*con))).constData());
                return;
            }
        state.PauseTiming();
        UndoSave(*con, sale);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(statements.size()) + " statements");
}

void BM_Receipts_VoidAndRestore(benchmark::State& state)
{
    BenchFolder::get();
    // A number of its own: a kept benchmark folder holds the receipts of earlier runs.
    const QString code = QStringLiteral("BENCH-VOID-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const SaveResult saved = ExecuteSavePacket(App().database, TwentyLineReceipt(EmptyReceiptLines(), code), App().session.acting());
    const qint64 id = saved.key;
    for (auto _ : state) {
        if (!ChangeReceiptState(App().database, ReceiptStateChange::Void, id, App().session.operatorName).isOk()
            || !ChangeReceiptState(App().database, ReceiptStateChange::Restore, id, App().session.operatorName).isOk())
            state.SkipWithError("state change failed");
    }
}

} // namespace

BENCHMARK(BM_Receipts_SaveTwentyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipts_SaveTwentyLinesRawEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipts_VoidAndRestore)->Unit(benchmark::kMillisecond);
