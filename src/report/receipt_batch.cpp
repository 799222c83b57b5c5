#include "report/receipt_batch.h"

#include "report/template_xml.h"

using namespace printing;

Outcome LoadStyleTemplate(int styleKey, PrintStyle& style, QString& path, report::Template& tmpl)
{
    style = LoadPrintStyle(styleKey);
    if (!style.found)
        return Outcome::failed(QStringLiteral("print style not found"));
    path = StyleFilePath(style.printFile);
    if (path.isEmpty())
        return Outcome::failed(QStringLiteral("print style has no usable file name"));
    return report::LoadTemplate(path, tmpl);
}

BatchPrintResult PrintReceiptBatch(const QVector<qint64>& selectedKeys, int styleKey, const QString& companyName,
                                   const QString& operatorName, report::ReportJob::PageSink sink)
{
    BatchPrintResult result;
    try {
        PrintStyle style;
        QString path;
        report::Template tmpl;
        if (const Outcome loaded = LoadStyleTemplate(styleKey, style, path, tmpl); !loaded.isOk()) {
            result.error = loaded.message();
            return result;
        }
        report::SetTitleText(tmpl, TitleText(companyName, style.headerText));
        auto job = std::make_shared<report::ReportJob>(tmpl);
        if (!job->problems().isEmpty()) {
            result.problems = job->problems();
            result.error = report::TemplateProblemsText(result.problems);
            return result;
        }
        job->streamTo(std::move(sink));
        QVector<PrintedReceipt> printed;
        for (auto it = selectedKeys.crbegin(); it != selectedKeys.crend(); ++it) {
            const ReceiptPrintData data = LoadReceiptPrintData(int(*it));
            if (!data.ok) {
                result.error = QStringLiteral("receipt could not be read");
                return result;
            }
            if (data.master.rowCount() == 0)
                continue;
            job->append(report::ReceiptData(data.master, data.lines));
            printed.append({*it, data.billCode});
        }
        result.job = job;
        const Outcome recorded = RecordPrints(printed, style.styleName, operatorName);
        result.error = recorded.isFailure() ? recorded.message() : QString();
        if (!recorded.isFailure())
            for (const PrintedReceipt& r : printed)
                result.counted.append(r.receiptKey);
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.error = QStringLiteral("print failed");
    }
    return result;
}
