// Saving a receipt through a save packet and changing receipt states.

#include "bench_folder.h"
#include "core/db/load_rows.h"
#include "core/receipts/receipt_state.h"
#include "core/receipts/save_packet.h"
#include "support/receipt_packets.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(BM_Receipts_VoidAndRestore)->Unit(benchmark::kMillisecond);
