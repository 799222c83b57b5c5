/*
 * Fills a label template with the chosen goods and hands the finished job to a preview window,
 * once it has checked that there are goods and that the template loads.
 */
#include "ui/printing/goods_label_print.h"

#include "core/printing/receipt_printing.h"
#include "report/preview_widget.h"
#include "report/template_xml.h"
#include "ui/printing/printing_hooks.h"
#include "ui/state/app.h"

Outcome PrintGoodsLabels(const QVector<report::GoodsLabel>& goods, report::GoodsLabelKind kind, QWidget* parent)
{
    if (goods.isEmpty())
        return Outcome::refused(QStringLiteral("请先选择要打印标签的产品！"));
    report::Template tmpl;
    if (const Outcome loaded = report::LoadTemplate(printing::StyleFilePath(App().facts.appDir, report::GoodsLabelFileName(kind)), tmpl);
        !loaded.isOk())
        return loaded;
    auto job = std::make_shared<report::ReportJob>(tmpl);
    job->append(report::GoodsLabelData(goods));
    job->setDocumentName(QStringLiteral("产品标签"));
    // A preview hook, when set, takes the job in place of the standard preview; ok is returned
    // whichever one ran.
    if (PrintingUi().preview)
        PrintingUi().preview(std::move(job), parent);
    else
        report::ShowPreview(std::move(job), parent);
    return Outcome::ok();
}
