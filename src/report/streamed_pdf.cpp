/*
 * Writes a job's pages into a PDF while the job is still being laid out. The function from sink()
 * hands each batch to the writer, and finish(), called after the last batch, completes and commits
 * the file. If a font cannot be embedded, the job is laid out again and exported through
 * ExportPdf. The sink captures this object, which must therefore outlive its use.
 */
#include "report/streamed_pdf.h"

#include "report/pdf_document.h"
#include "report/report_render.h"

#include <QSaveFile>

namespace report {

struct StreamedPdf::State {
    State(const QString& filePath, const QString& documentTitle) : path(filePath), title(documentTitle), file(filePath)
    {
        if (file.open(QIODevice::WriteOnly))
            writer = std::make_unique<pdf::PdfWriter>(file, pdf::DocumentInfo{title, QStringLiteral("收据打印")});
    }

    QString path;
    QString title;
    // Declared before the writer, so it is destroyed after the writer that was given it.
    QSaveFile file;
    std::unique_ptr<pdf::PdfWriter> writer; // null when the file could not be opened
};

StreamedPdf::StreamedPdf(const QString& path, const QString& title) : state_(std::make_unique<State>(path, title)) {}

StreamedPdf::~StreamedPdf() = default;

ReportJob::PageSink StreamedPdf::sink()
{
    return [this](const PreparedReport& pages) {
        // Without an open file the pages are dropped; finish() then reports the error.
        if (state_->writer)
            state_->writer->addPages(pages);
    };
}

Outcome StreamedPdf::finish(ReportJob& job)
{
    State& s = *state_;
    if (!s.writer)
        return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(s.path, s.file.errorString()));
    if (s.writer->pageCount() == 0 && job.pageCount() == 0) {
        s.file.cancelWriting();
        return Outcome::failed(QStringLiteral("没有可导出的页面"));
    }
    switch (s.writer->finish()) {
    case pdf::WriteResult::Written:
        if (!s.file.commit())
            return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(s.path, s.file.errorString()));
        return Outcome::ok();
    case pdf::WriteResult::Failed:
        s.file.cancelWriting();
        return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(s.path, s.file.errorString()));
    case pdf::WriteResult::FontNotEmbeddable: break;
    }
    s.file.cancelWriting();
    // The sink has to go first, so that setting the same template again, which repeats the layout,
    // keeps the pages in the job for ExportPdf.
    job.streamTo({});
    job.setTemplate(job.templ());
    return ExportPdf(job.prepared(), s.path, s.title);
}

} // namespace report
