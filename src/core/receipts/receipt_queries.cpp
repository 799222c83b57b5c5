/*
 * Turns each receipt window's question into a table, a column list, a sort order and a condition,
 * then makes one LoadRows or LoadRowsWhere call and hands its totals straight back. The functions
 * share no state and can be called in any order. Conditions take two forms: SQL text, where
 * SqlQuote treats text values first, or a built SqlCondition. Only the register loaders pass on
 * the caller's mode and page; the others fix plain mode and page 1.
 */
#include "core/receipts/receipt_queries.h"

#include "core/db/database.h"
#include "core/db/record_writes.h"

namespace {
// A number needs no quotes or escaping: 42 gives "saleid=42".
QString KeyIs(qint64 saleId) { return "saleid=" + QString::number(saleId); }
} // namespace

LoadTotals LoadStoredReceipt(const Database& db, RowSet& target, qint64 saleId, const QString& columns)
{
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("ss_sale a"), columns, QStringLiteral("saleid asc"),
                    false, {}, 1, KeyIs(saleId));
}

LoadTotals LoadReceiptLines(const Database& db, RowSet& target, qint64 saleId, const QString& columns)
{
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("ss_saledetail a"), columns,
                    QStringLiteral("saledetailid asc"), false, {}, 1, KeyIs(saleId));
}

LoadTotals LoadReceiptRegister(const Database& db, RowSet& target, QueryMode mode, const QString& columns, int page,
                               const QString& filter)
{
    return LoadRows(db, target, mode, QStringLiteral("ss_sale a"), columns, QStringLiteral("saleid desc"), true,
                    QStringLiteral("saleid"), page, filter);
}

LoadTotals LoadReceiptRegister(const Database& db, RowSet& target, QueryMode mode, const QString& columns, int page,
                               const ReceiptRegisterFilter& filter)
{
    // Differs from the text overload only in the condition, which goes to LoadRowsWhere as a built
    // object. Sorting and paging arguments must stay alike in both, or the same page number would
    // show different receipts.
    return LoadRowsWhere(db, target, mode, QStringLiteral("ss_sale a"), columns, QStringLiteral("saleid desc"), true,
                         QStringLiteral("saleid"), page, ReceiptRegisterCondition(filter));
}

LoadTotals LoadReceiptByCode(const Database& db, RowSet& target, const QString& billCode)
{
    // Should two receipts share a number, the higher saleid wins: of keys 7 and 12, 12 is
    // returned. Voided receipts match too, as billstate is not tested.
    return LoadRowsWhere(db, target, QueryMode::Plain, QStringLiteral("ss_sale a"),
                         QStringLiteral("top 1 saleid,billtype"), QStringLiteral("saleid desc"), false, {}, 1,
                         SqlCondition::compare(QStringLiteral("a.billcode"), QStringLiteral("="), billCode));
}

LoadTotals LoadGoodsByCodeOrBarcode(const Database& db, RowSet& target, const QString& text)
{
    const QString quoted = "'" + SqlQuote(text) + "'";
    // The parentheses matter: "and" binds tighter than "or", so without them useflag=0 would limit
    // only the barcode match and a disused item could be found by its code. When several goods
    // match, the lowest goodsid is taken.
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("aa_goods a"), QStringLiteral("top 1 *"),
                    QStringLiteral("goodsid asc"), false, {}, 1,
                    " (a.tablecode=" + quoted + " or a.barcode=" + quoted + ") and a.useflag=0");
}

LoadTotals LoadPriceHistory(const Database& db, RowSet& target, bool everyLine, const QString& customerName,
                            const QString& goodsCode)
{
    // An always-true start lets the next condition be appended with "and", and leaves a valid
    // filter when everyLine is set and both names are ignored.
    QString filter = QStringLiteral(" 1=1");
    if (!everyLine)
        filter += " and b.kh_name='" + SqlQuote(customerName) + "' and a.tablecode='" + SqlQuote(goodsCode) + "'";
    // The left join keeps lines that have no receipt row, with null receipt columns. They appear
    // only with everyLine, since a null kh_name equals no customer name.
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("ss_saledetail a left join ss_sale b on a.saleid=b.saleid"),
                    QStringLiteral("a.*,b.*"), QStringLiteral("b.billdate desc,a.tablecode asc"), false, {}, 1, filter);
}

LoadTotals LoadRemarkNames(const Database& db, RowSet& target, bool lineRemarks)
{
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("aa_remark a"), QStringLiteral("name"),
                    QStringLiteral("defaultflag asc,name asc"), false, {}, 1,
                    QStringLiteral("useflag=0 and typeflag=%1").arg(lineRemarks ? 1 : 0));
}
