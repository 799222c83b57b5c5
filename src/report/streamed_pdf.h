#pragma once
// A PDF file written while a long job is laid out: each data set's pages go
// into the file as they come and are not kept. When a face cannot be embedded
// by our writer, the job is laid out again at the end and written by Qt's
// engine, as ExportPdf does.

#include "core/common/outcome.h"
#include "report/report_engine.h"

#include <QString>
#include <memory>

namespace report {

class StreamedPdf {
public:
    StreamedPdf(const QString& path, const QString& title);
    ~StreamedPdf();
    StreamedPdf(const StreamedPdf&) = delete;
    StreamedPdf& operator=(const StreamedPdf&) = delete;

    // What to hand to ReportJob::streamTo.
    ReportJob::PageSink sink();
    // Completes the file for job, the job that fed the sink. Ok, or failed with the reason.
    Outcome finish(ReportJob& job);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace report
