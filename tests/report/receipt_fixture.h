/*
 * Builds sample receipts for the report tests by computing line amounts, filling a master and a
 * detail row set and joining them through report::ReceiptData. Rows take their size and order from
 * report::ReceiptMasterFields and report::ReceiptDetailFields, and each value is placed by looking
 * up its field name. Every name used here must therefore be in those lists, because indexOf gives
 * -1 for a missing one. Both row sets spread their amount over the digit columns with PutDigits.
 */
#pragma once
// A receipt as PrintReceipt hands it to the report: the master row and the
// detail lines under the Chinese field names of the alias lists.

#include "core/db/row_set.h"
#include "core/common/amounts.h"
#include "report/report_data.h"

#include <QString>
#include <QStringList>

namespace fixture {

struct Line {
    QString code;
    QString name;
    QString model;
    QString unit;
    double qty = 1;
    double price = 0;
};

// Keeps the order of names, so column i describes cell i of a row. Names not listed as numeric,
// the digit columns among them, become text.
inline QVector<RowSetColumn> Columns(const QStringList& names, const QStringList& numeric)
{
    QVector<RowSetColumn> cols;
    for (const QString& n : names)
        cols.append({n, numeric.contains(n) ? ColumnType::Float : ColumnType::Text});
    return cols;
}

// The order from highest to lowest matters, since PutDigits derives the box number from the index.
inline QStringList DigitNames()
{
    return {"千亿", "百亿", "十亿", "亿", "千万", "百万", "十万", "万", "千", "百", "十", "元", "角", "分"};
}

inline void PutDigits(QVector<QVariant>& row, const QStringList& names, double amount)
{
    // Box positions 13 (千亿) .. 0 (分), as the stored digit columns hold them.
    const QStringList digits = DigitNames();
    // Index 11 (元) maps to box 2 and index 9 (百) to box 4, so 375 puts 5 and 3 there.
    for (int i = 0; i < digits.size(); ++i)
        row[names.indexOf(digits.at(i))] = DigitBox(13 - i, amount, QString());
}

// The date must be written as yyyy-MM-dd because year, month and day are cut out by position. The
// total is taken as given and not compared with any lines.
inline RowSet Master(const QString& code, const QString& customer, double total, const QString& date = "2024-03-15",
                     double totalQty = 0)
{
    const QStringList names = report::ReceiptMasterFields();
    RowSet rs;
    QVector<QVariant> row(names.size());
    auto set = [&](const char* field, const QVariant& v) { row[names.indexOf(QString::fromUtf8(field))] = v; };
    set("收款日期", date);
    set("单据编号", code);
    set("开单人", "王小明");
    set("客户名称", customer);
    set("联系人", "李四");
    set("联系电话", "0571-88886666");
    set("地址", "杭州市西湖区文三路 1 号");
    set("主管", "张主管");
    set("会计", "赵会计");
    set("收款人", "钱收款");
    set("业务员", "孙业务");
    set("业务部门", "销售部");
    set("收款方式", "现金");
    set("备注", "货已当面点清");
    set("总金额", total);
    set("总数量", totalQty);
    set("大写人民币", CapitalAmount(total));
    set("年", date.left(4));
    set("月", date.mid(5, 2));
    set("日", date.mid(8, 2));
    set("打印次数", 2.0);
    PutDigits(row, names, total);
    rs.assign(Columns(names, {"总金额", "总数量", "打印次数"}), {row});
    return rs;
}

// An empty list still gives the columns, with no rows.
inline RowSet Lines(const QVector<Line>& lines)
{
    const QStringList names = report::ReceiptDetailFields();
    QVector<QVector<QVariant>> rows;
    for (const Line& l : lines) {
        QVector<QVariant> row(names.size());
        auto set = [&](const char* field, const QVariant& v) { row[names.indexOf(QString::fromUtf8(field))] = v; };
        set("编号", l.code);
        set("名称", l.name);
        set("规格型号", l.model);
        set("单位", l.unit);
        set("数量", l.qty);
        set("单价", l.price);
        set("金额", l.qty * l.price);
        PutDigits(row, names, l.qty * l.price);
        rows.append(row);
    }
    RowSet rs;
    rs.assign(Columns(names, {"数量", "单价", "金额"}), rows);
    return rs;
}

// A receipt of n lines whose total is the sum of its lines.
inline report::ReportData Receipt(const QString& code, const QString& customer, int n)
{
    QVector<Line> lines;
    double total = 0, qty = 0;
    for (int i = 0; i < n; ++i) {
        // Line i has quantity i + 1 and price 12.5 * (i + 1). Four lines amount to 12.5 + 50 +
        // 112.5 + 200 = 375, with a total quantity of 10.
        Line l{QString("G%1").arg(1001 + i), QString("办公用品%1号").arg(i + 1), "A4/80g", "箱", double(i + 1), 12.5 * (i + 1)};
        total += l.qty * l.price;
        qty += l.qty;
        lines.append(l);
    }
    return report::ReceiptData(Master(code, customer, total, "2024-03-15", qty), Lines(lines));
}

} // namespace fixture
