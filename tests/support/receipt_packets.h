#pragma once
// A new receipt as the entry screen saves it: a master row with its totals
// and the lines, in one save packet. Header only, so the benchmarks use the
// same receipt as the tests.
#include "core/db/load_rows.h"
#include "core/documents/numbering.h"
#include "core/documents/save_packet.h"
#include "core/receipts/receipt_entry.h"
#include "ui/state/app.h"

#include <chrono>
#include <thread>

// The structure of the receipt lines, without rows.
inline RowSet EmptyReceiptLines(const Database& db)
{
    RowSet lines;
    static_cast<void>(
        LoadRows(db, lines, QueryMode::Plain, "ss_saledetail", "*", "saledetailid asc", false, {}, 1, "saleid=-1"));
    return lines;
}

inline RowSet EmptyReceiptLines() { return EmptyReceiptLines(App().pagedDatabase()); }

// Appends a line of name, qty and price, stored as the entry screen stores
// it (amount and digit boxes computed by format); returns its row.
inline int AppendReceiptLine(RowSet& lines, const QString& name, double qty, double price, const AmountFormat& format)
{
    const int row = lines.appendRow();
    lines.setValue(row, "name", name);
    lines.setValue(row, "qty", qty);
    lines.setValue(row, "price", price);
    PostReceiptLine(lines, row, format);
    return row;
}

// The packet that saves a new receipt with its lines as the entry screen
// sends it: masterFields are the master row's columns with their values; an
// empty billCode is numbered by rule 4 inside the save.
inline SavePacket NewReceiptPacket(const RowSet& lines, const QString& billCode, const SaveFields& masterFields)
{
    SavePacket p;
    p.kind = SavePacket::Kind::Document;
    p.logFlag = 0;
    p.write = SavePacket::MasterWrite::Insert;
    p.table = "ss_sale";
    p.keyColumn = "saleid";
    p.fields = masterFields;
    p.code = billCode;
    p.numberingRule = 4;
    AddDetailChanges(lines, p, "ss_saledetail", "saledetailid");
    return p;
}

// billdate, op_name, billsource, billtype, billstate, kh_name, totalqty,
// totalamt, cnamt and printqty of a new receipt.
inline SaveFields ReceiptMasterFields(const QString& billDate, const QString& operatorName, const QString& customer,
                                      double qty, double amount, const QString& capitals)
{
    return {{"billdate", billDate}, {"op_name", operatorName}, {"billsource", 0}, {"billtype", 0},
            {"billstate", 0},       {"kh_name", customer},     {"totalqty", qty}, {"totalamt", amount},
            {"cnamt", capitals},    {"printqty", 0}};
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
    return NewReceiptPacket(lines, billCode,
                            ReceiptMasterFields("2026-12-13", "管理员", "宏达文具", 40, 500, "伍佰元整"));
}

// One receipt of one line through the entry screen's save, as the operator
// saves it: the number proposed when the screen opened (taken by another
// writer meanwhile or not), then `typing` spent on the receipt.
inline Outcome SaveReceiptAsTheProgramDoes(const Database& db, const QString& customer,
                                           std::chrono::milliseconds typing = {})
{
    ReceiptHeader h;
    h.billdate = QDate::currentDate();
    h.billcode = ProposeBillCode(db, 4, {});
    h.billcodeProposed = true;
    std::this_thread::sleep_for(typing);
    h.opName = h.skrName = QStringLiteral("管理员");
    h.khName = customer;
    RowSet lines = EmptyReceiptLines(db);
    const int r = lines.appendRow();
    lines.setValue(r, "name", QStringLiteral("门店产品"));
    lines.setValue(r, "qty", 1.0);
    lines.setValue(r, "price", 9.0);
    AmountFormat format;
    PostReceiptLine(lines, r, format);
    ReceiptAmounts amounts;
    amounts.totals = SumReceiptLines(lines, format);
    amounts.format = format;
    int key = 0;
    return SaveReceiptDocument(db, key, h, amounts, RowSet(), lines, ActingOperator{1, "管理员", {}});
}
