#pragma once
// Our PDF writer: the prepared pages drawn through the page canvas into one
// PDF file, fonts embedded as subsets. Faster than QPdfWriter (whose page
// streams cost most of a large batch) and it writes the same text where
// pdftotext finds it.

#include "report/report_engine.h"

#include <QIODevice>
#include <QString>

namespace report::pdf {

enum class WriteResult {
    Written,
    FontNotEmbeddable, // a font without TrueType outlines: nothing usable was written
    Failed,            // the device refused the bytes
};

struct DocumentInfo {
    QString title;
    QString creator;
};

WriteResult WritePdf(const PreparedReport& report, QIODevice& device, const DocumentInfo& info);

} // namespace report::pdf
