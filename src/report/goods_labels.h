#pragma once
// Goods labels: the chosen goods as the data a label template prints, one
// row (one label) per goods item, in the data set frxDBDataset1 under the
// field names 编号, 名称, 规格型号, 单位, 单价 and 条码.

#include "report/report_data.h"

#include <QString>
#include <QVector>

namespace report {

struct GoodsLabel {
    QString code;
    QString name;
    QString model;
    QString unit;
    double price = 0;
    QString barcode;
};

ReportData GoodsLabelData(const QVector<GoodsLabel>& goods);

// The delivered label templates in the program's Print folder.
enum class GoodsLabelKind { Code128, Ean13 };
QString GoodsLabelFileName(GoodsLabelKind kind);

} // namespace report
