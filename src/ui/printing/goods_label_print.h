#pragma once
// Labels of the chosen goods on a delivered label template (code, name,
// price and a Code 128 of the code or an EAN-13 of the goods barcode), one
// label a page, shown in the preview to print from there.
#include "core/common/outcome.h"
#include "report/goods_labels.h"

#include <QVector>

class QWidget;

// Ok once the preview was shown; failed with the reason when the template
// cannot be read, refused when no goods were chosen.
Outcome PrintGoodsLabels(const QVector<report::GoodsLabel>& goods, report::GoodsLabelKind kind,
                         QWidget* parent = nullptr);
