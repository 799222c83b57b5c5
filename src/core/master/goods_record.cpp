/*
 * Converts between goods rows, the record a dialog edits and the arguments of its saves, and
 * builds the list's search conditions. Updates are made by comparing the edited record with the
 * loaded one, and the same comparison answers whether anything changed, so a field added to the
 * assignments is covered by both. The price is kept as text throughout and has to be a valid
 * number before a save, because it enters the update unquoted.
 */
#include "core/master/goods_record.h"

#include "core/common/typed_numbers.h"
#include "core/master/master_list_logic.h"
#include "core/master/record_statements.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"

#include <cmath>

namespace {

// Null becomes "0". A number is written with at most 15 significant digits, which drops binary
// rounding noise: 0.30000000000000004 shows as 0.3. Text that is no number is kept as it is.
QString PriceText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("0");
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : value.toString();
}

MasterTableInfo GoodsTable()
{
    return {QStringLiteral("aa_goods"), QStringLiteral("goodsid"), QStringLiteral("产品编号"), 1,
            GoodsSource().from, GoodsSource().columns};
}

} // namespace

// A row number outside the set gives the default record, with price "0" and category 0.
GoodsRecord GoodsRecord::FromRow(const RowSet& rows, int row)
{
    GoodsRecord r;
    if (row < 0 || row >= rows.rowCount())
        return r;
    auto text = [&](const char* column) { return rows.text(row, QString::fromLatin1(column)); };
    r.name = text("name");
    r.namecode = text("namecode");
    r.tablecode = text("tablecode");
    r.goodsmodal = text("goodsmodal");
    r.providerno = text("providerno");
    r.goodstypeid = rows.integer(row, QStringLiteral("goodstypeid"));
    r.goodstypeName = r.goodstypeid > 0 ? text("by_goodstype") : QString();
    r.texture = text("texture_name");
    r.parea = text("parea_name");
    r.unit = text("unit_name");
    r.brand = text("brand_name");
    r.color = text("color_name");
    r.pdays = text("pdays");
    r.price = PriceText(rows.value(row, QStringLiteral("price")));
    r.barcode = text("barcode");
    // Columns suserdef1 to suserdef6 fill indexes 0 to 5; the insert and the update use the same
    // shift by one.
    for (int i = 0; i < 6; ++i)
        r.userdef[i] = rows.text(row, QStringLiteral("suserdef%1").arg(i + 1));
    r.remark = text("remark");
    r.stopped = rows.integer(row, QStringLiteral("useflag")) == 1;
    return r;
}

QString NormalisePrice(const QString& text, bool negativeAllowed)
{
    const QString trimmed = FoldTypedNumber(text).trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return QStringLiteral("0");
    if (value < 0 && !negativeAllowed)
        return QStringLiteral("0");
    // Returns the text rather than the parsed number, so the digits stay as typed: " 12.50 " gives
    // "12.50".
    return trimmed;
}

InsertRecordArgs GoodsInsertArgs(const GoodsRecord& r, const QDateTime& now, const ActingOperator& actor,
                                 RowSet* reloadTarget)
{
    InsertLists lists;
    lists.text("name", r.name);
    lists.text("namecode", r.namecode);
    lists.text("goodsmodal", r.goodsmodal);
    lists.text("providerno", r.providerno);
    // Written even when it is 0, so a goods record without a category stores 0, whereas a customer
    // stores null.
    lists.bare("goodstypeid", QString::number(r.goodstypeid));
    lists.text("texture_name", r.texture);
    lists.text("parea_name", r.parea);
    lists.text("unit_name", r.unit);
    lists.text("brand_name", r.brand);
    lists.text("color_name", r.color);
    lists.text("pdays", r.pdays);
    lists.bare("price", r.price);
    lists.text("barcode", r.barcode);
    for (int i = 0; i < 6; ++i)
        lists.text(QStringLiteral("suserdef%1").arg(i + 1), r.userdef[i]);
    lists.text("remark", r.remark);
    lists.bare("useflag", r.stopped ? "1" : "0");
    lists.stamp(now, actor.name);
    lists.code("tablecode", r.tablecode);
    return MasterInsertArgs(GoodsTable(), lists, r.tablecode, actor.department, reloadTarget);
}

QString GoodsUpdateAssignments(const GoodsRecord& e, const GoodsRecord& l, const QDateTime& now,
                               const QString& operatorName)
{
    AssignmentList out;
    out.text("name", e.name, l.name);
    out.text("namecode", e.namecode, l.namecode);
    out.text("tablecode", e.tablecode, l.tablecode);
    out.text("goodsmodal", e.goodsmodal, l.goodsmodal);
    out.text("providerno", e.providerno, l.providerno);
    if (e.goodstypeid != l.goodstypeid)
        out.raw("goodstypeid=" + QString::number(e.goodstypeid));
    out.text("texture_name", e.texture, l.texture);
    out.text("parea_name", e.parea, l.parea);
    out.text("unit_name", e.unit, l.unit);
    out.text("brand_name", e.brand, l.brand);
    out.text("color_name", e.color, l.color);
    out.text("pdays", e.pdays, l.pdays);
    out.text("barcode", e.barcode, l.barcode);
    for (int i = 0; i < 6; ++i)
        out.text(QStringLiteral("suserdef%1").arg(i + 1), e.userdef[i], l.userdef[i]);
    // Compared as numbers, so "12.50" against a loaded "12.5" is no change. When the value does
    // differ, the edited text is written as it stands, without quotes; an empty price would leave
    // the assignment without a value.
    if (e.price.toDouble() != l.price.toDouble())
        out.raw("price=" + e.price);
    out.text("remark", e.remark, l.remark);
    if (e.stopped != l.stopped)
        out.raw(e.stopped ? "useflag=1" : "useflag=0");
    return out.withStamp(now, operatorName);
}

// Builds the assignments twice, once from the loaded record against itself, which leaves only the
// stamp, and once from the edited record. Any difference between the two texts is a changed field.
// The category name takes no part, as it is not among the assignments.
bool GoodsRecordChanged(const GoodsRecord& e, const GoodsRecord& l)
{
    // The moment itself does not matter, but both calls need the same one; with the current time
    // the stamps could differ and report a change that is none.
    const QDateTime fixed(QDate(2000, 1, 1), QTime(0, 0));
    const QString stampOnly = GoodsUpdateAssignments(l, l, fixed, QString());
    return GoodsUpdateAssignments(e, l, fixed, QString()) != stampOnly;
}

UpdateRecordArgs GoodsUpdateArgs(int goodsId, const GoodsRecord& edited, const GoodsRecord& loaded,
                                 const QDateTime& now, const QString& operatorName, RowSet* reloadTarget)
{
    return MasterUpdateArgs(GoodsTable(), goodsId, GoodsUpdateAssignments(edited, loaded, now, operatorName),
                            edited.tablecode, loaded.tablecode, reloadTarget);
}

// The position in this list is the item number GoodsSearchCondition takes; its column lists must
// stay in the same order.
const QStringList& GoodsSearchItems()
{
    static const QStringList items{
        QStringLiteral("模糊查询"),     QStringLiteral("按产品编号查询"), QStringLiteral("按产品名称查询"),
        QStringLiteral("按规格型号查询"), QStringLiteral("按原厂编号查询"), QStringLiteral("按材质查询"),
        QStringLiteral("按产地查询"),   QStringLiteral("按单位查询"),     QStringLiteral("按品牌查询"),
        QStringLiteral("按颜色查询"),   QStringLiteral("按条码查询"),     QStringLiteral("按备注查询"),
        QStringLiteral("显示全部"),
    };
    return items;
}

std::optional<SqlCondition> GoodsSearchCondition(int item, const QString& text)
{
    // The columns of each item; "a.name" stands with its initials.
    static const QVector<QStringList> columns{
        {"a.tablecode", "a.name", "a.namecode", "a.goodsmodal", "a.providerno", "a.texture_name", "a.parea_name",
         "a.unit_name", "a.brand_name", "a.color_name", "a.barcode", "a.remark"},
        {"a.tablecode"},    {"a.name", "a.namecode"}, {"a.goodsmodal"}, {"a.providerno"}, {"a.texture_name"},
        {"a.parea_name"},   {"a.unit_name"},          {"a.brand_name"}, {"a.color_name"}, {"a.barcode"},
        {"a.remark"},
    };
    // Items 0 to 11 have columns and 12, the last, gives nullopt. The check against the column
    // lists keeps the index valid should an item be added without its columns.
    if (item < 0 || item >= GoodsSearchItems().size() - 1 || item >= columns.size())
        return std::nullopt;
    if (text.isEmpty())
        return SqlCondition{};
    // The code, name, model and barcode searches go through the text index.
    if (item == 1 || item == 2 || item == 3 || item == 10)
        return ContainsCondition(QStringLiteral("aa_goods"), columns[item], text);
    // Item 0 comes here too: it mixes the indexed columns with others such as the remark.
    return ContainsCondition(columns[item], text);
}
