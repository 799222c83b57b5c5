#pragma once
// A new receipt as the entry screen saves it: a master row with its totals
// and the lines, in one save packet. Header only, so the benchmarks use the
// same receipt as the tests.
#include "core/db/load_rows.h"
#include "core/documents/save_packet.h"
#include "ui/state/app.h"

// The structure of the receipt lines, without rows.
inline RowSet EmptyReceiptLines(const Database& db)
{
    RowSet lines;
    static_cast<void>(
        LoadRows(db, lines, QueryMode::Plain, "ss_saledetail", "*", "saledetailid asc", false, {}, 1, "saleid=-1"));
    return lines;
}

inline RowSet EmptyReceiptLines() { return EmptyReceiptLines(App().pagedDatabase()); }

// The packet that saves a new receipt with its lines as the entry screen
// sends it. masterValues are the quoted values of billdate, op_name,
// billsource, billtype, billstate, kh_name, totalqty, totalamt, cnamt and
// printqty; an empty billCode is numbered by rule 4 inside the save.
inline SavePacket NewReceiptPacket(const RowSet& lines, const QString& billCode, const QString& masterValues)
{
    SavePacket p;
    p.set("modalflag", "1");
    p.set("billflag", "0");
    p.set("updateflag", "1");
    p.set("m_tbname", "ss_sale");
    p.set("m_fldname", "billdate,op_name,billsource,billtype,billstate,kh_name,totalqty,totalamt,cnamt,printqty");
    p.set("m_content", masterValues);
    p.set("m_pkname", "saleid");
    p.set("m_pkid", "0");
    p.set("m_billcodde", billCode);
    p.set("m_billid", "4");
    p.set("d_tbcnt", "1");
    p.set("m_checkfld", "");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
    return p;
}

// Twenty lines of two at 12.50, total 500; goodsName names each line (its
// length sets how much room a receipt takes).
inline SavePacket TwentyLineReceipt(const RowSet& emptyLines, const QString& billCode,
                                    const QString& goodsName = QStringLiteral("产品"))
{
    RowSet lines = emptyLines;
    for (int i = 0; i < 20; ++i) {
        const int r = lines.appendRow();
        lines.setValue(r, "tablecode", QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0')));
        lines.setValue(r, "name", goodsName + QString::number(i));
        lines.setValue(r, "qty", 2.0);
        lines.setValue(r, "price", 12.5);
        lines.setValue(r, "amt", 25.0);
        lines.setValue(r, "y1", QStringLiteral("5"));
    }
    return NewReceiptPacket(lines, billCode, "'2026-12-13','管理员',0,0,0,'宏达文具',40,500,'伍佰元整',0");
}
