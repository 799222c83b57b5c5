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
Outcome LoadStyleTemplate(int styleKey, printing::PrintStyle& style, QString& path, report::Template& tmpl);

struct BatchPrintResult {
    std::shared_ptr<report::ReportJob> job; // null when nothing could be prepared
    QString error;                          // empty when the job and its counters were written
    QVector<qint64> counted;                // the receipts whose print counters were written
    // The template cannot print as written: nothing is laid out or counted, job stays null.
    QVector<report::TemplateProblem> problems;
};

// Prepares one job with all receipts (walked from the last selected to the
// first), writing their log rows and counters in one transaction. A template
// with problems (template_check.h) is refused before any receipt is read. May run on
// a background thread; shows nothing and touches no window: the caller counts
// the rows of its list from `counted`. The title names companyName; the log
// rows name operatorName. With a sink, the pages of each receipt go there as
// they are laid out instead of staying in the job.
BatchPrintResult PrintReceiptBatch(const QVector<qint64>& selectedKeys, int styleKey, const QString& companyName,
                                   const QString& operatorName, report::ReportJob::PageSink sink = {});
