#pragma once
// A TrueType font cut down to the glyphs a document shows, for embedding in
// a PDF. Glyph numbers stay as they are (unused glyphs become empty), so text
// written with the original numbers shows the same glyphs.

#include <QByteArray>
#include <QRawFont>
#include <QRectF>
#include <QVector>

namespace report {

struct TrueTypeFacts {
    bool valid = false; // the font has TrueType outlines we can cut
    int unitsPerEm = 1000;
    QRectF box;         // font units
    int ascent = 0;     // font units
    int descent = 0;
    bool bold = false;  // the file's own style, not what was asked for
    bool italic = false;
    bool fixedPitch = false;
    QVector<quint16> advances; // by glyph, font units
    QVector<double> widths;    // by glyph, thousandths of the em to three decimals
};

TrueTypeFacts ReadTrueTypeFacts(const QRawFont& font);

// The font file with only glyphs (and the glyphs they are composed of) in
// outlines; empty when the font has no TrueType outlines.
QByteArray SubsetTrueType(const QRawFont& font, const QVector<quint32>& glyphs);

} // namespace report
