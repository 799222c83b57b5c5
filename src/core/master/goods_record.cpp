#include "core/master/goods_record.h"

#include "core/master/master_list_logic.h"

#include "core/state/app_state.h"

#include <cmath>

namespace {

QString Quoted(const QString& text)
{
    return "'" + SqlQuote(text) + "'";
}

QString DateText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateTimeText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString PriceText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("0");
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : value.toString();
}

} // namespace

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
    for (int i = 0; i < 6; ++i)
        r.userdef[i] = rows.text(row, QStringLiteral("suserdef%1").arg(i + 1));
    r.remark = text("remark");
    r.stopped = rows.integer(row, QStringLiteral("useflag")) == 1;
    return r;
}

QString NormalisePrice(const QString& text, bool negativeAllowed)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return QStringLiteral("0");
    if (value < 0 && !negativeAllowed)
        return QStringLiteral("0");
    return trimmed;
}

InsertRecordArgs GoodsInsertArgs(const GoodsRecord& r, const QDateTime& now, const QString& operatorName,
                                 RowSet* reloadTarget)
{
    QString columns;
    QString values;
    auto textColumn = [&](const QString& column, const QString& value) {
        if (value.isEmpty())
            return;
        columns += column + ",";
        values += Quoted(value) + ",";
    };
    auto bareColumn = [&](const QString& column, const QString& value) {
        columns += column + ",";
        values += value + ",";
    };
    textColumn("name", r.name);
    textColumn("namecode", r.namecode);
    textColumn("goodsmodal", r.goodsmodal);
    textColumn("providerno", r.providerno);
    bareColumn("goodstypeid", QString::number(r.goodstypeid));
    textColumn("texture_name", r.texture);
    textColumn("parea_name", r.parea);
    textColumn("unit_name", r.unit);
    textColumn("brand_name", r.brand);
    textColumn("color_name", r.color);
    textColumn("pdays", r.pdays);
    bareColumn("price", r.price);
    textColumn("barcode", r.barcode);
    for (int i = 0; i < 6; ++i)
        textColumn(QStringLiteral("suserdef%1").arg(i + 1), r.userdef[i]);
    textColumn("remark", r.remark);
    bareColumn("useflag", r.stopped ? "1" : "0");
    columns += "startdate,updatetime,updateop,";
    values += Quoted(DateText(now)) + "," + Quoted(DateTimeText(now)) + "," + Quoted(operatorName) + ",";
    const bool numbered = r.tablecode.isEmpty();
    columns += "tablecode";
    if (!numbered)
        values += Quoted(r.tablecode);
    else
        values.chop(1);

    InsertRecordArgs args;
    args.reloadFlag = 1;
    args.reloadTarget = reloadTarget;
    args.table = QStringLiteral("aa_goods");
    args.columns = columns;
    args.values = values;
    args.duplicateCondition = "tablecode=" + Quoted(r.tablecode);
    args.duplicateLabel = QStringLiteral("产品编号");
    args.keyColumn = QStringLiteral("goodsid");
    args.numbering = numbered ? 1 : 0;
    args.numberingKind = 1;
    args.reloadTable = App().goodsFrom;
    args.reloadColumns = App().goodsFields;
    return args;
}

QString GoodsUpdateAssignments(const GoodsRecord& e, const GoodsRecord& l, const QDateTime& now,
                               const QString& operatorName)
{
    QString out;
    auto text = [&](const QString& column, const QString& edited, const QString& loaded) {
        if (edited != loaded)
            out += column + "=" + Quoted(edited) + ",";
    };
    text("name", e.name, l.name);
    text("namecode", e.namecode, l.namecode);
    text("tablecode", e.tablecode, l.tablecode);
    text("goodsmodal", e.goodsmodal, l.goodsmodal);
    text("providerno", e.providerno, l.providerno);
    if (e.goodstypeid != l.goodstypeid)
        out += "goodstypeid=" + QString::number(e.goodstypeid) + ",";
    text("texture_name", e.texture, l.texture);
    text("parea_name", e.parea, l.parea);
    text("unit_name", e.unit, l.unit);
    text("brand_name", e.brand, l.brand);
    text("color_name", e.color, l.color);
    text("pdays", e.pdays, l.pdays);
    text("barcode", e.barcode, l.barcode);
    for (int i = 0; i < 6; ++i)
        text(QStringLiteral("suserdef%1").arg(i + 1), e.userdef[i], l.userdef[i]);
    if (e.price.toDouble() != l.price.toDouble())
        out += "price=" + e.price + ",";
    text("remark", e.remark, l.remark);
    if (e.stopped != l.stopped)
        out += e.stopped ? "useflag=1," : "useflag=0,";
    out += "updatetime=" + Quoted(DateTimeText(now)) + ",";
    out += "updateop=" + Quoted(operatorName);
    return out;
}

bool GoodsRecordChanged(const GoodsRecord& e, const GoodsRecord& l)
{
    const QDateTime fixed(QDate(2000, 1, 1), QTime(0, 0));
    const QString stampOnly = GoodsUpdateAssignments(l, l, fixed, QString());
    return GoodsUpdateAssignments(e, l, fixed, QString()) != stampOnly;
}

UpdateRecordArgs GoodsUpdateArgs(int goodsId, const GoodsRecord& edited, const GoodsRecord& loaded,
                                 const QDateTime& now, const QString& operatorName, RowSet* reloadTarget)
{
    UpdateRecordArgs args;
    const QString key = "goodsid=" + QString::number(goodsId);
    args.reloadFlag = 1;
    args.reloadTarget = reloadTarget;
    args.table = QStringLiteral("aa_goods");
    args.assignments = GoodsUpdateAssignments(edited, loaded, now, operatorName);
    args.existCondition = key;
    args.duplicateCondition = edited.tablecode != loaded.tablecode ? "tablecode=" + Quoted(edited.tablecode)
                                                                   : QStringLiteral("goodsid<0");
    args.updateCondition = key;
    args.keyColumn = QStringLiteral("goodsid");
    args.reloadTable = App().goodsFrom;
    args.reloadColumns = App().goodsFields;
    return args;
}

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

std::optional<QString> GoodsSearchCondition(int item, const QString& text)
{
    const QStringList& items = GoodsSearchItems();
    if (item < 0 || item >= items.size() - 1)
        return std::nullopt;
    if (text.isEmpty())
        return QStringLiteral(" 1=1");
    auto like = [&](const char* column) { return LikeContains(QString::fromLatin1(column), text); };
    const QString nameCondition = " (" + like("a.name") + " or " + like("a.namecode") + ")";
    switch (item) {
    case 0: {
        QString c = " (" + like("a.tablecode") + " or" + nameCondition;
        for (const char* column : {"a.goodsmodal", "a.providerno", "a.texture_name", "a.parea_name", "a.unit_name",
                                   "a.brand_name", "a.color_name", "a.barcode", "a.remark"})
            c += " or " + like(column);
        return c + ")";
    }
    case 1: return " " + like("a.tablecode");
    case 2: return nameCondition;
    case 3: return " " + like("a.goodsmodal");
    case 4: return " " + like("a.providerno");
    case 5: return " " + like("a.texture_name");
    case 6: return " " + like("a.parea_name");
    case 7: return " " + like("a.unit_name");
    case 8: return " " + like("a.brand_name");
    case 9: return " " + like("a.color_name");
    case 10: return " " + like("a.barcode");
    case 11: return " " + like("a.remark");
    }
    return std::nullopt;
}
