#pragma once
// Lines of text turned into glyphs of one font. The widths the layout
// measures and the glyphs the PDF writer places are the ones Qt's own text
// layout gives; plain text (Chinese, Latin, digits, punctuation) of a font
// that substitutes and kerns nothing is looked up character by character from
// a table filled once per character, everything else goes through QTextLayout.

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>
#include <array>
#include <memory>
#include <vector>

namespace report {

// Glyphs of one font file, with their pen positions from the line's origin
// (the left end of the baseline).
struct ShapedRun {
    QRawFont font;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
};

struct ShapedLine {
    QVector<ShapedRun> runs;
    // Each glyph shows the character at the same index of the text: one run,
    // no substitution, no fallback font.
    bool oneGlyphPerCharacter = false;
};

class TextShaper {
public:
    explicit TextShaper(const QFont& font);
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    const QFont& font() const { return font_; }
    const QFontMetricsF& metrics() const { return metrics_; }
    // The width Qt gives the text (QFontMetricsF::horizontalAdvance).
    double advance(const QString& text) const;
    ShapedLine shape(const QString& text) const;
    // Whether plain text of this font skips Qt's layout (for the tests).
    bool looksUpDirectly() const { return direct_; }

private:
    struct Glyph {
        quint32 index = 0;
        double advance = 0;
        enum class State : quint8 { Unknown, Plain, Other } state = State::Unknown;
    };
    using GlyphPage = std::array<Glyph, 256>;
    const Glyph* plainGlyph(QChar c) const;

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    bool direct_ = false;
    mutable std::array<std::unique_ptr<GlyphPage>, 256> pages_;
};

// One shaper per font, made when a font is first asked for.
class TextShapers {
public:
    const TextShaper& of(const QFont& font);

private:
    std::vector<std::unique_ptr<TextShaper>> shapers_;
};

} // namespace report
