/*
 * Selects the receipts of a span of days, either as a titled table for export or as a list of keys
 * for printing. Both loaders share one date filter, one sort order and one failure text, so the
 * exported and printed receipts follow the same sequence. Each reads into a local row set first
 * and changes the caller's output only once the load has succeeded.
 */
#include "core/receipts/receipt_range.h"

#include "core/db/load_rows.h"
#include "core/state/app_state.h"

namespace {

const QString kReceiptTable = QStringLiteral("ss_sale");
// saleid settles ties between receipts with equal date and number, so repeated runs give the same
// order.
const QString kRangeOrder = QStringLiteral("billdate asc,billcode asc,saleid");

QString DateLiteral(const QDate& day)
{
    return QLatin1Char('#') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('#');
}

QString RangeFailure()
{
    return QStringLiteral("读取收据失败，详细信息已写入错误日志。");
}

} // namespace

QString ReceiptDayRangeFilter(const QDate& first, const QDate& last)
{
    // The upper bound is the day after last, exclusive, so times within the last day count: for
    // 2024-01-31 the test is billdate<#2024-02-01#, which keeps a receipt of 23:59 on the 31st. If
    // first is later than last, nothing matches.
    return QStringLiteral("billdate>=%1 and billdate<%2").arg(DateLiteral(first), DateLiteral(last.addDays(1)));
}

Outcome LoadReceiptRangeTable(const Database& db, const QDate& first, const QDate& last, SheetTable& table)
{
    RowSet rows;
    const LoadTotals totals = LoadRows(db, rows, QueryMode::PlainUncounted, kReceiptTable, MasterAliases(), kRangeOrder,
                                       false, {}, 1, ReceiptDayRangeFilter(first, last));
    if (!totals.ok)
        return Outcome::failed(RangeFailure());
    QVector<QPair<QString, QString>> columns;
    // The select list already names its columns by caption, so each name serves as both source
    // column and heading.
    for (int c = 0; c < rows.columnCount(); ++c)
        columns.append({rows.columns()[c].name, rows.columns()[c].name});
    table = SheetTableFromRowSet(rows, columns);
    // Set after the assignment above, which replaces the whole table. An empty range still gets
    // its captions and title before nothingToDo is returned.
    table.title = QStringLiteral("收据%1至%2").arg(first.toString(QStringLiteral("yyyyMMdd")),
                                                 last.toString(QStringLiteral("yyyyMMdd")));
    return rows.rowCount() > 0 ? Outcome::ok() : Outcome::nothingToDo(QStringLiteral("该日期范围内没有收据。"));
}

Outcome LoadPrintableReceiptKeys(const Database& db, const QDate& first, const QDate& last, QVector<qint64>& keys)
{
    RowSet rows;
    // State 2 is what voiding writes. A null billstate is left out as well, because comparing null
    // is never true in SQL.
    const LoadTotals totals =
        LoadRows(db, rows, QueryMode::PlainUncounted, kReceiptTable, QStringLiteral("saleid"), kRangeOrder, false, {}, 1,
                 ReceiptDayRangeFilter(first, last) + QStringLiteral(" and billstate<>2"));
    if (!totals.ok)
        return Outcome::failed(RangeFailure());
    keys.clear();
    for (int row = 0; row < rows.rowCount(); ++row)
        keys.append(rows.value(row, 0).toLongLong());
    return keys.isEmpty() ? Outcome::nothingToDo(QStringLiteral("该日期范围内没有可打印的收据。")) : Outcome::ok();
}
