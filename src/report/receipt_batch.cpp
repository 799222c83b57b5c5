/*
 * Turns selected receipt keys into one print job and, as a separate later step, records that job's
 * receipts as printed. PrintReceiptBatch gathers the job, style name and receipts in its result,
 * and RecordBatchPrints reads them from there, so the same object goes through both. A failed
 * preparation, exceptions included, comes back as error text with an empty receipt list, which
 * makes a later recording do nothing.
 */
#include "report/receipt_batch.h"

#include "report/template_xml.h"

using namespace printing;

Outcome LoadStyleTemplate(const Database& db, int styleKey, PrintStyle& style, QString& path, report::Template& tmpl)
{
    style = LoadPrintStyle(db, styleKey);
    if (!style.found)
        return Outcome::failed(QStringLiteral("print style not found"));
    path = StyleFilePath(db.programFolder(), style.printFile);
    if (path.isEmpty())
        return Outcome::failed(QStringLiteral("print style has no usable file name"));
    return report::LoadTemplate(path, tmpl);
}

namespace {

// Takes the job's problems into the result; true when there are any.
bool RefusedForProblems(const report::ReportJob& job, BatchPrintResult& result)
{
    if (job.problems().isEmpty())
        return false;
    result.problems = job.problems();
    result.error = report::TemplateProblemsText(result.problems);
    // Needed for the check after the loop, when receipts are already listed: left in place, they
    // could be recorded although there is no job.
    result.receipts.clear();
    return true;
}

} // namespace

BatchPrintResult PrintReceiptBatch(const Database& db, const QVector<qint64>& selectedKeys, int styleKey, const QString& companyName,
                                   report::ReportJob::PageSink sink)
{
    BatchPrintResult result;
    try {
        PrintStyle style;
        QString path;
        report::Template tmpl;
        if (const Outcome loaded = LoadStyleTemplate(db, styleKey, style, path, tmpl); !loaded.isOk()) {
            result.error = loaded.message();
            return result;
        }
        result.styleName = style.styleName;
        report::SetTitleText(tmpl, TitleText(companyName, style.headerText));
        auto job = std::make_shared<report::ReportJob>(tmpl);
        if (RefusedForProblems(*job, result))
            return result;
        job->streamTo(std::move(sink));
        // Keys 5, 7, 9 are appended as 9, 7, 5.
        for (auto it = selectedKeys.crbegin(); it != selectedKeys.crend(); ++it) {
            const ReceiptPrintData data = LoadReceiptPrintData(db, int(*it));
            if (!data.ok) {
                result.error = QStringLiteral("receipt could not be read");
                result.receipts.clear();
                return result;
            }
            // A key without a master row is skipped without an error, so the result can list fewer
            // receipts than were selected.
            if (data.master.rowCount() == 0)
                continue;
            job->append(report::ReceiptData(data.master, data.lines));
            result.receipts.append({*it, data.billCode});
        }
        // A barcode whose value its symbology refuses was left out: such a job is no printout.
        if (RefusedForProblems(*job, result))
            return result;
        // Named only after the loop, because the name is built from the receipts that really went
        // in.
        job->setDocumentName(PrintJobName(result.receipts));
        // Handed out last, so every earlier return or exception leaves the job null.
        result.job = job;
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
        result.receipts.clear();
    } catch (...) {
        result.error = QStringLiteral("print failed");
        result.receipts.clear();
    }
    return result;
}

Outcome RecordBatchPrints(const Database& db, BatchPrintResult& batch, const QString& operatorName)
{
    if (batch.receipts.isEmpty())
        return Outcome::ok();
    const Outcome recorded = RecordPrints(db, batch.receipts, batch.styleName, operatorName);
    if (recorded.isFailure()) {
        batch.error = recorded.message();
        return recorded;
    }
    // Filled only after the write succeeded. The receipts stay in the batch, so a second call
    // would record them again.
    for (const PrintedReceipt& r : std::as_const(batch.receipts))
        batch.counted.append(r.receiptKey);
    return Outcome::ok();
}
