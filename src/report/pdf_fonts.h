#pragma once
// The fonts of a PDF: one embedded face per font file face whatever its
// sizes, glyphs addressed by their own numbers (Identity-H), cut down to the
// glyphs used, with a ToUnicode map so that text can be extracted again.

#include "report/pdf_file.h"
#include "report/truetype_subset.h"

#include <QHash>
#include <QRawFont>
#include <QString>
#include <memory>
#include <vector>

namespace report::pdf {

class PdfFonts {
public:
    PdfFonts();
    ~PdfFonts();
    PdfFonts(const PdfFonts&) = delete;
    PdfFonts& operator=(const PdfFonts&) = delete;

    // The face of raw; -1 when it cannot be embedded (no TrueType outlines).
    int faceOf(const QRawFont& raw);
    const TrueTypeFacts& facts(int face) const;
    // Marks a glyph as shown, and as showing text when text is not empty.
    void use(int face, quint32 glyph, QStringView text = {});
    // "/F0 12 0 R /F1 ..." after writing every face's objects.
    QByteArray write(PdfFile& file);

private:
    struct Face;
    std::vector<std::unique_ptr<Face>> faces_;
    std::vector<std::pair<QRawFont, int>> recent_; // font engines seen, with their face
    QHash<QByteArray, int> byIdentity_;
};

} // namespace report::pdf
