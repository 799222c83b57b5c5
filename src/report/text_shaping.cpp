/*
 * Turns a line of text into glyph indexes with pen positions, or only into a width. When a
 * TextShaper is built, it inspects the font's tables once and decides whether plain characters may
 * be looked up one by one. Both advance and shape try that lookup first through plainGlyph, which
 * fills a cache as it goes, and hand the whole string to Qt as soon as one character does not
 * qualify. TextShapers keeps the shapers, and with them their caches, for later calls with an
 * equal font.
 */
#include "report/text_shaping.h"

#include "report/font_tables.h"

#include <QTextLayout>

namespace report {
namespace {

// The features a layout table offers, by tag.
QVector<QByteArray> FeatureTags(const QByteArray& table)
{
    QVector<QByteArray> tags;
    // Offset 6 of a layout table holds the offset of its feature list: a count, then records of
    // six bytes, each a four-byte tag and a two-byte offset. With the list at 30, record 2 starts
    // at 30 + 2 + 12 = 44.
    const qsizetype list = TableU16(table, 6);
    if (table.size() < 10 || list == 0)
        return tags;
    const int count = TableU16(table, list);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = list + 2 + 6 * i;
        if (record + 4 > table.size())
            break;
        tags.append(table.mid(record, 4));
    }
    return tags;
}

// Qt's layout gives each character the glyph and advance of the font's own
// tables unless the font substitutes or positions glyphs in horizontal text
// by default (kerning only when the font asks for it).
bool ShapesLikeItsTables(const QRawFont& raw, bool kerning)
{
    if (!raw.isValid())
        return false;
    // Tables that substitute, kern or vary glyphs outside GSUB and GPOS; a font with one of them
    // goes through Qt's layout.
    for (const char* tag : {"morx", "mort", "kerx", "fvar"})
        if (!raw.fontTable(tag).isEmpty())
            return false;
    if (kerning && !raw.fontTable("kern").isEmpty())
        return false;
    static const QVector<QByteArray> applied{"abvm", "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt",
                                             "clig", "curs", "dist", "liga", "rclt", "rvrn", "frac"};
    // The mere presence of a tag counts, whatever script or lookup it belongs to, so in doubt the
    // font goes through Qt's layout.
    for (const char* table : {"GSUB", "GPOS"})
        for (const QByteArray& tag : FeatureTags(raw.fontTable(table)))
            if (applied.contains(tag) || (kerning && tag == "kern"))
                return false;
    return true;
}

// Characters that Qt shapes one by one without help of the text around them.
bool PlainCharacter(QChar c)
{
    // A surrogate is only half a character and has no glyph of its own.
    if (c.isSurrogate() || c == QChar::Nbsp)
        return false;
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: return false;
    default: break;
    }
    // Scripts that join or reorder letters, such as Arabic or Devanagari, end in the default
    // branch.
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo: return true;
    default: return false;
    }
}

} // namespace

TextShaper::TextShaper(const QFont& font) : font_(font), metrics_(font), raw_(QRawFont::fromFont(font))
{
    // Extra spacing and changed capitals alter the widths or the characters themselves, which the
    // cached advances do not reflect.
    direct_ = font.letterSpacing() == 0 && font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase
        && ShapesLikeItsTables(raw_, font.kerning());
}

TextShaper::~TextShaper() = default;

const TextShaper::Glyph* TextShaper::plainGlyph(QChar c) const
{
    // The high byte picks the page and the low byte the entry: U+4E2D is entry 0x2D of page 0x4E.
    // Pages are made on first use and kept, so returned pointers stay valid as long as the shaper.
    std::unique_ptr<GlyphPage>& page = pages_[c.unicode() >> 8];
    if (!page)
        page = std::make_unique<GlyphPage>();
    Glyph& g = (*page)[c.unicode() & 0xff];
    if (g.state == Glyph::State::Unknown) {
        // Set before the lookup, so a failure at any step is remembered and not tried again. Glyph
        // 0 is the font's missing-glyph shape; such a character needs Qt's font fallback.
        g.state = Glyph::State::Other;
        quint32 index = 0;
        int count = 1;
        if (PlainCharacter(c) && raw_.glyphIndexesForChars(&c, 1, &index, &count) && count == 1 && index != 0) {
            QPointF advance;
            if (raw_.advancesForGlyphIndexes(&index, &advance, 1)) {
                g.index = index;
                g.advance = advance.x();
                g.state = Glyph::State::Plain;
            }
        }
    }
    return g.state == Glyph::State::Plain ? &g : nullptr;
}

double TextShaper::advance(const QString& text) const
{
    if (direct_) {
        double width = 0;
        for (const QChar c : text) {
            const Glyph* g = plainGlyph(c);
            if (!g)
                return metrics_.horizontalAdvance(text);
            width += g->advance;
        }
        return width;
    }
    return metrics_.horizontalAdvance(text);
}

ShapedLine TextShaper::shape(const QString& text) const
{
    ShapedLine line;
    if (text.isEmpty())
        return line;
    if (direct_) {
        ShapedRun run;
        run.glyphs.reserve(text.size());
        run.positions.reserve(text.size());
        double x = 0;
        bool plain = true;
        for (const QChar c : text) {
            const Glyph* g = plainGlyph(c);
            if (!g) {
                plain = false;
                break;
            }
            // The position is stored before x moves on: advances of 10 and 12 put the first three
            // glyphs at 0, 10 and 22.
            run.glyphs.append(g->index);
            run.positions.append(QPointF(x, 0));
            x += g->advance;
        }
        if (plain) {
            run.font = raw_;
            line.runs.append(std::move(run));
            line.oneGlyphPerCharacter = true;
            return line;
        }
    }
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    if (!textLine.isValid())
        return line;
    // Qt counts positions from the top of the layout; taking off the ascent puts the origin on the
    // baseline, as in the direct path.
    const QPointF baseline(0, textLine.ascent());
    for (const QGlyphRun& glyphRun : layout.glyphRuns()) {
        ShapedRun run;
        run.font = glyphRun.rawFont();
        run.glyphs = glyphRun.glyphIndexes();
        run.positions = glyphRun.positions();
        for (QPointF& p : run.positions)
            p -= baseline;
        line.runs.append(std::move(run));
    }
    return line;
}

const TextShaper& TextShapers::of(const QFont& font)
{
    // Shapers are held by pointer, so references given out earlier stay valid when the vector
    // grows.
    for (const auto& shaper : shapers_)
        if (shaper->font() == font)
            return *shaper;
    shapers_.push_back(std::make_unique<TextShaper>(font));
    return *shapers_.back();
}

} // namespace report
