/*
 * Turns a list of goods into the report data a label template prints, and names the template file
 * for each label kind. The rows are complete in a RowSet before it is moved into the ReportData,
 * so an empty list still gives a data set with its columns but no rows.
 */
#include "report/goods_labels.h"

namespace report {

ReportData GoodsLabelData(const QVector<GoodsLabel>& goods)
{
    const QVector<RowSetColumn> columns{{QStringLiteral("编号"), ColumnType::Text},
                                        {QStringLiteral("名称"), ColumnType::Text},
                                        {QStringLiteral("规格型号"), ColumnType::Text},
                                        {QStringLiteral("单位"), ColumnType::Text},
                                        {QStringLiteral("单价"), ColumnType::Float},
                                        {QStringLiteral("条码"), ColumnType::Text}};
    QVector<QVector<QVariant>> rows;
    rows.reserve(goods.size());
    // Values must stand in the same order as the columns above.
    for (const GoodsLabel& g : goods)
        rows.append({g.code, g.name, g.model, g.unit, g.price, g.barcode});
    RowSet set;
    set.assign(columns, rows);
    ReportData data;
    data.setDataSet(kMasterDataSet, std::move(set));
    data.markPriceField(kMasterDataSet, QStringLiteral("单价"));
    return data;
}

QString GoodsLabelFileName(GoodsLabelKind kind)
{
    return kind == GoodsLabelKind::Ean13 ? QStringLiteral("goods_label_ean13.fr3")
                                         : QStringLiteral("goods_label_code128.fr3");
}

} // namespace report
