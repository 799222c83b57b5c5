#pragma once
// What the tests of several writers share: the workbook each import reads
// and the counts read back from a command's report.
#include "core/sheets/sheet_export.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

// Goods and customer names the receipts of a concurrent import use in turn.
inline constexpr int kConcurrentGoodsNames = 7;
inline constexpr int kConcurrentCustomerNames = 5;

// A receipts workbook of `receipts` receipts of today with two lines each,
// without numbers or goods codes, so every import creates the same goods and
// customers ("<names>产品N", "<names>客户N"). The second line costs
// secondPrice, which tells the workbooks apart.
inline QString WriteConcurrentReceiptsWorkbook(const QString& path, int receipts, const QString& names,
                                               const QString& secondPrice = QStringLiteral("10"))
{
    SheetTable table;
    table.title = QStringLiteral("收据");
    table.captions = {"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "单据编号", "开单日期", "客户名称",
                      "产品编号", "产品名称", "数量", "单价"};
    table.kinds = QVector<SheetColumnKind>(table.captions.size(), SheetColumnKind::text());
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString goods = names + QStringLiteral("产品%1"), customers = names + QStringLiteral("客户%1");
    for (int r = 0; r < receipts; ++r) {
        table.rows.push_back({"2", "0", "", today, customers.arg(r % kConcurrentCustomerNames), "",
                              goods.arg(r % kConcurrentGoodsNames), "2", "3.5"});
        table.rows.push_back({"", "", "", "", "", "", goods.arg((r + 3) % kConcurrentGoodsNames), "1", secondPrice});
    }
    return WriteXlsx(path, table).isOk() ? path : QString();
}

// The number a pattern's first group captures in a command's output, or -1.
inline int NumberIn(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
