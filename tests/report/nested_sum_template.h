#pragma once
// The delivered receipt template with one object the expression reader
// refuses: "TotalQty" renamed "Memo3" and given a SUM inside a SUM.

#include "report/template_xml.h"

#include <QString>
#include <gtest/gtest.h>

namespace fixture {

inline const QString kNestedSumText = QStringLiteral("合计：[SUM(SUM(<frxDBDataset2.\"金额\">))]");
inline const QString kNestedSumReason = QStringLiteral("聚合函数 SUM 不能写在另一个 SUM 或 COUNT 里面");

inline report::Template TemplateWithNestedSum()
{
    report::Template t;
    EXPECT_EQ(report::LoadTemplate(QStringLiteral(VELTRIM_SQL_DIR "/../Print/ss_receipt_y1.fr3"), t).message(),
              QString());
    for (report::Page& p : t.pages)
        for (report::Band& b : p.bands)
            for (report::ReportObject& o : b.objects)
                if (o.name == QLatin1String("TotalQty")) {
                    o.name = QStringLiteral("Memo3");
                    o.text = kNestedSumText;
                }
    return t;
}

} // namespace fixture
