#pragma once
// Our PDF writer: prepared pages drawn through the page canvas into one PDF
// file, fonts embedded as subsets. Faster than QPdfWriter (whose page streams
// cost most of a large batch), and pages can be handed over as they are laid
// out, so a long batch need not be kept in memory.

#include "report/report_engine.h"

#include <QIODevice>
#include <QString>
#include <memory>

namespace report::pdf {

enum class WriteResult {
    Written,
    FontNotEmbeddable, // a face without TrueType outlines: what was written is unusable
    Failed,            // the device refused the bytes
};

struct DocumentInfo {
    QString title;
    QString creator;
};

class PdfWriter {
public:
    PdfWriter(QIODevice& device, const DocumentInfo& info);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes the pages after those written before. Once it answers other than
    // Written, the file is unusable and later calls do nothing.
    WriteResult addPages(const PreparedReport& report);
    // The fonts, the page tree and the trailer. A document needs one page at least.
    WriteResult finish();
    int pageCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

WriteResult WritePdf(const PreparedReport& report, QIODevice& device, const DocumentInfo& info);

} // namespace report::pdf
