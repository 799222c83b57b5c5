#pragma once
// What the pages of a PDF share: fonts, images (each written once however
// many pages show it) and the transparency states of translucent colours.
// All pages name the same resource dictionary, written at the end.

#include "report/pdf_fonts.h"

#include <QHash>
#include <QImage>

namespace report::pdf {

class PdfResources {
public:
    explicit PdfResources(PdfFile& file) : file_(file) {}

    PdfFonts& fonts() { return fonts_; }
    // The name of the image's XObject ("/Im3"), written on first use.
    QByteArray image(const QImage& image);
    // The name of the graphics state giving fill and stroke this opacity (0..255).
    QByteArray opacity(int alpha);
    // Writes the fonts and the dictionary as object id.
    void write(int id);

private:
    PdfFile& file_;
    PdfFonts fonts_;
    QHash<qint64, QByteArray> imageNames_;
    QByteArray xObjects_;
    QHash<int, QByteArray> opacityNames_;
    QByteArray states_;
};

} // namespace report::pdf
