#pragma once
// Receipts laid out on a print style, without any window: the style's
// template loaded and titled, the receipts appended as one job, their log
// rows and print counters written. The program's batch print and the
// command line's print both go through here.
#include "core/common/outcome.h"
#include "core/printing/receipt_printing.h"
#include "report/report_engine.h"

#include <QString>
#include <QVector>
#include <memory>

// The style and its template, ready for filling. Empty text when loaded.
Outcome LoadStyleTemplate(const Database& db, int styleKey, printing::PrintStyle& style, QString& path, report::Template& tmpl);

struct [[nodiscard]] BatchPrintResult {
    std::shared_ptr<report::ReportJob> job; // null when nothing could be prepared
    QString error;                          // empty when the job was prepared (and, once recorded, counted)
    QString styleName;                      // what the log rows name
    QVector<printing::PrintedReceipt> receipts; // the receipts in the job, in its order
    QVector<qint64> counted;                // the receipts whose print counters were written
    // The template cannot print as written (or a receipt's barcode value cannot
    // be encoded): nothing is counted, job stays null.
    QVector<report::TemplateProblem> problems;
};

// Prepares one job with all receipts (walked from the last selected to the
// first). Writes nothing: a job counts only once it was handed to the printer
// (or shown), see RecordBatchPrints. A template with problems (template_check.h)
// is refused before any receipt is read. May run on a background thread; shows
// nothing and touches no window. The title names companyName. With a sink, the
// pages of each receipt go there as they are laid out instead of staying in the
// job.
BatchPrintResult PrintReceiptBatch(const Database& db, const QVector<qint64>& selectedKeys, int styleKey, const QString& companyName,
                                   report::ReportJob::PageSink sink = {});

// Writes the log rows (in the name of operatorName) and counters of the
// receipts of a prepared job in one transaction, and names them in `counted`
// for the caller to count the rows of its list. Failed with the reason when
// nothing could be written.
Outcome RecordBatchPrints(const Database& db, BatchPrintResult& batch, const QString& operatorName);
