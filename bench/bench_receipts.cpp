// Saving a receipt through a save packet and changing receipt states.

#include "bench_folder.h"
#include "core/db/load_rows.h"
#include "core/receipts/receipt_state.h"
#include "core/receipts/save_packet.h"

#include <benchmark/benchmark.h>

namespace {

// A new receipt with twenty lines and a proposed number, as the entry screen saves it.
SavePacket NewReceipt(const RowSet& emptyLines, int serial)
{
    RowSet lines = emptyLines;
    for (int i = 0; i < 20; ++i) {
        const int r = lines.appendRow();
        lines.setValue(r, "tablecode", QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0')));
        lines.setValue(r, "name", QStringLiteral("产品%1").arg(i));
        lines.setValue(r, "qty", 2.0);
        lines.setValue(r, "price", 12.5);
        lines.setValue(r, "amt", 25.0);
        lines.setValue(r, "y1", QStringLiteral("5"));
    }
    SavePacket p;
    p.set("modalflag", "1");
    p.set("billflag", "0");
    p.set("updateflag", "1");
    p.set("m_tbname", "ss_sale");
    p.set("m_fldname", "billdate,op_name,billsource,billtype,billstate,kh_name,totalqty,totalamt,cnamt,printqty");
    p.set("m_content", "'2026-12-13','管理员',0,0,0,'宏达文具',40,500,'伍佰元整',0");
    p.set("m_pkname", "saleid");
    p.set("m_pkid", "0");
    p.set("m_billcodde", QStringLiteral("BENCH-%1").arg(serial));
    p.set("m_billid", "4");
    p.set("d_tbcnt", "1");
    p.set("m_checkfld", "");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
    return p;
}

RowSet EmptyLines()
{
    RowSet lines;
    LoadRows(lines, QueryMode::Plain, "ss_saledetail", "*", "saledetailid asc", false, {}, 1, "saleid=-1");
    return lines;
}

void BM_Receipts_SaveTwentyLines(benchmark::State& state)
{
    BenchFolder::get();
    const RowSet empty = EmptyLines();
    static int serial = 0;
    for (auto _ : state) {
        const SavePacket p = NewReceipt(empty, ++serial);
        if (!ExecuteSavePacket(p).msg.isEmpty())
            state.SkipWithError("save failed");
    }
}

void BM_Receipts_VoidAndRestore(benchmark::State& state)
{
    BenchFolder::get();
    const SaveAnswer saved = ExecuteSavePacket(NewReceipt(EmptyLines(), -1));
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
