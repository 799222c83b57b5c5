/*
 * Reads the metrics of a TrueType font and builds a smaller font file that keeps the outlines of
 * chosen glyphs only. Both entry points work on raw tables taken from the QRawFont and give an
 * invalid or empty result when a required table is missing or too short. For a subset, the chosen
 * glyphs are first widened by the parts of composite glyphs; then 'glyf' and 'loca' are rebuilt,
 * 'hmtx' and 'head' are patched, and Sfnt packs everything behind a table directory with
 * checksums. The glyph count stays the same, so 'maxp' and 'hhea' are copied unchanged.
 */
#include "report/truetype_subset.h"

#include "report/font_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace report {
namespace {

// Font files are big-endian, so the high byte goes first: 0x1234 becomes 12 34. Both bytes must
// already exist; Append16 is the one that grows the array.
void Put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xff);
}

void Append16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}

void Append32(QByteArray& b, quint32 v)
{
    Append16(b, quint16(v >> 16));
    Append16(b, quint16(v & 0xffff));
}

// Adds up big-endian 32-bit words and lets the sum wrap. Bytes missing from the last word count as
// zero (01 02 03 is read as 0x01020300), so the sum is the same with or without the padding Sfnt
// adds.
quint32 CheckSum(const QByteArray& b)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < b.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < b.size() ? quint8(b[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Glyph offsets into 'glyf' (numGlyphs + 1 of them).
QVector<quint32> GlyphOffsets(const QByteArray& loca, bool longOffsets, int numGlyphs)
{
    // The extra entry gives the last glyph an end, as glyph g runs up to the offset of g + 1.
    // Short offsets are stored halved: 50 means byte 100.
    QVector<quint32> offsets(numGlyphs + 1);
    for (int i = 0; i <= numGlyphs; ++i)
        offsets[i] = longOffsets ? TableU32(loca, qsizetype(i) * 4) : quint32(TableU16(loca, qsizetype(i) * 2)) * 2;
    return offsets;
}

// The glyphs a composite glyph is made of.
void AddComponents(const QByteArray& glyph, std::set<quint32>& out, std::vector<quint32>& todo)
{
    // A glyph starts with its contour count; a negative count marks a composite, whose component
    // records follow the ten-byte header.
    if (glyph.size() < 10 || TableS16(glyph, 0) >= 0)
        return;
    constexpr quint16 kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040, kTwoByTwo = 0x0080;
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > glyph.size())
            return;
        const quint16 flags = TableU16(glyph, at);
        const quint32 component = TableU16(glyph, at + 2);
        // Only a component not seen before is queued, so the search ends even if composites refer
        // to each other in a circle.
        if (out.insert(component).second)
            todo.push_back(component);
        // A record is four bytes of flags and glyph number, two arguments as words or bytes, and
        // an optional scale. Word arguments with a single scale make 4 + 4 + 2 = 10 bytes.
        at += 4 + ((flags & kWords) ? 4 : 2);
        if (flags & kScale)
            at += 2;
        else if (flags & kXYScale)
            at += 4;
        else if (flags & kTwoByTwo)
            at += 8;
        if (!(flags & kMore))
            return;
    }
}

QByteArray Sfnt(const std::map<QByteArray, QByteArray>& tables)
{
    const quint16 count = quint16(tables.size());
    // The header describes a binary search over the directory: the largest power of two not above
    // the count, times 16, then its logarithm and the remainder. Nine tables give 128, 3 and 16.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    Append32(out, 0x00010000);
    Append16(out, count);
    Append16(out, quint16(power * 16));
    Append16(out, log2);
    Append16(out, quint16(count * 16 - power * 16));
    quint32 offset = 12 + 16 * count;
    for (const auto& [tag, data] : tables) { // std::map keeps the tags sorted
        out.append(tag);
        Append32(out, CheckSum(data));
        Append32(out, offset);
        Append32(out, quint32(data.size()));
        // The offset moves by the padded length, matching the zeros appended below, while the
        // directory keeps the true length: 13 bytes of data move it by 16.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    qsizetype headAt = -1;
    for (const auto& [tag, data] : tables) {
        if (tag == "head")
            headAt = out.size();
        out.append(data);
        out.append((4 - data.size() % 4) % 4, '\0');
    }
    // The adjustment is computed while its own field still holds zero, so the caller must clear
    // that field first. Once it is written, the words of the whole file add up to 0xB1B0AFBA.
    if (headAt >= 0 && headAt + 12 <= out.size()) {
        const quint32 adjustment = 0xB1B0AFBA - CheckSum(out);
        Put16(out, headAt + 8, quint16(adjustment >> 16));
        Put16(out, headAt + 10, quint16(adjustment & 0xffff));
    }
    return out;
}

} // namespace

TrueTypeFacts ReadTrueTypeFacts(const QRawFont& font)
{
    TrueTypeFacts facts;
    const QByteArray head = font.fontTable("head");
    const QByteArray hhea = font.fontTable("hhea");
    const QByteArray maxp = font.fontTable("maxp");
    const QByteArray hmtx = font.fontTable("hmtx");
    // TrueType outlines come with a 'loca' table (asking for 'glyf' would copy all outlines).
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || font.fontTable("loca").isEmpty())
        return facts;
    facts.valid = true;
    // The lower limit also keeps the width calculation below from dividing by zero.
    facts.unitsPerEm = std::max<int>(16, TableU16(head, 18));
    // Font units run upward, so top() of this rectangle is the lower edge of the box.
    facts.box = QRectF(QPointF(TableS16(head, 36), TableS16(head, 38)), QPointF(TableS16(head, 40), TableS16(head, 42)));
    const quint16 macStyle = TableU16(head, 44);
    const QByteArray os2 = font.fontTable("OS/2");
    facts.bold = (macStyle & 1) || TableU16(os2, 4) >= 600;
    facts.italic = (macStyle & 2) || (TableU16(os2, 62) & 1);
    facts.fixedPitch = TableU32(font.fontTable("post"), 12) != 0;
    facts.ascent = TableS16(hhea, 4);
    facts.descent = TableS16(hhea, 6);
    const int numGlyphs = TableU16(maxp, 4);
    // 'hmtx' starts with four-byte entries of advance and side bearing; the count is capped by
    // what the table really holds. Glyphs beyond these entries share the last advance, which is
    // why last lives outside the loop.
    const int metrics = std::min<int>(TableU16(hhea, 34), int(hmtx.size() / 4));
    facts.advances.resize(numGlyphs);
    facts.widths.resize(numGlyphs);
    quint16 last = 0;
    for (int g = 0; g < numGlyphs; ++g) {
        if (g < metrics)
            last = TableU16(hmtx, qsizetype(g) * 4);
        facts.advances[g] = last;
        // Rounded to three decimals: an advance of 1229 at 2048 units per em gives 600.098.
        facts.widths[g] = double(std::llround(last * 1e6 / facts.unitsPerEm)) / 1000.0;
    }
    return facts;
}

QByteArray SubsetTrueType(const QRawFont& font, const QVector<quint32>& glyphs)
{
    QByteArray head = font.fontTable("head");
    const QByteArray maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    QByteArray hmtx = font.fontTable("hmtx");
    const QByteArray hhea = font.fontTable("hhea");
    if (head.size() < 54 || maxp.size() < 6 || hhea.size() < 36 || loca.isEmpty() || glyf.isEmpty())
        return {};
    const int numGlyphs = TableU16(maxp, 4);
    const QVector<quint32> offsets = GlyphOffsets(loca, TableS16(head, 50) == 1, numGlyphs);
    auto glyphData = [&](quint32 g) {
        // A number out of range, an empty glyph such as the space, and offsets that run past
        // 'glyf' all give empty data.
        if (g >= quint32(numGlyphs) || offsets[g + 1] <= offsets[g] || offsets[g + 1] > quint32(glyf.size()))
            return QByteArray();
        return glyf.mid(offsets[g], offsets[g + 1] - offsets[g]);
    };

    // Glyph 0, shown for missing characters, stays in whatever the caller asks for. Being in the
    // set already, it has to be queued by hand below to have its components found.
    std::set<quint32> keep{0};
    std::vector<quint32> todo;
    for (const quint32 g : glyphs)
        if (g < quint32(numGlyphs) && keep.insert(g).second)
            todo.push_back(g);
    todo.push_back(0);
    while (!todo.empty()) {
        const quint32 g = todo.back();
        todo.pop_back();
        AddComponents(glyphData(g), keep, todo);
    }

    QByteArray newGlyf, newLoca;
    newLoca.reserve((numGlyphs + 1) * 4);
    // The set is sorted, so one iterator can walk along with g. A dropped glyph has the same
    // offset as its successor, which marks it as empty. Keeping glyphs 0 and 2 of four, with 20
    // and 30 bytes, gives the offsets 0, 20, 20, 52, 52.
    auto next = keep.begin();
    for (int g = 0; g < numGlyphs; ++g) {
        Append32(newLoca, quint32(newGlyf.size()));
        if (next != keep.end() && *next == quint32(g)) {
            newGlyf += glyphData(quint32(g));
            newGlyf.append((4 - newGlyf.size() % 4) % 4, '\0');
            ++next;
        }
    }
    Append32(newLoca, quint32(newGlyf.size()));

    // Metrics of dropped glyphs are never used: zeros pack into nothing.
    const int metrics = std::min<int>(TableU16(hhea, 34), int(hmtx.size() / 4));
    for (int g = 0; g < numGlyphs; ++g) {
        if (keep.count(quint32(g)))
            continue;
        const qsizetype at = g < metrics ? qsizetype(g) * 4 : qsizetype(metrics) * 4 + qsizetype(g - metrics) * 2;
        const int width = g < metrics ? 4 : 2;
        if (at + width <= hmtx.size())
            std::fill(hmtx.begin() + at, hmtx.begin() + at + width, '\0');
    }

    Put16(head, 50, 1); // long offsets in 'loca'
    Put16(head, 8, 0);  // checksum adjustment, set again below
    Put16(head, 10, 0);
    std::map<QByteArray, QByteArray> tables{{"head", head}, {"hhea", hhea}, {"maxp", maxp},
                                            {"hmtx", hmtx}, {"loca", newLoca}, {"glyf", newGlyf}};
    // Instructions inside the kept glyphs may rely on these hinting tables. The space in "cvt "
    // belongs to the tag, which must fill four bytes in the directory.
    for (const char* tag : {"cvt ", "fpgm", "prep"})
        if (const QByteArray data = font.fontTable(tag); !data.isEmpty())
            tables.emplace(tag, data);
    return Sfnt(tables);
}

} // namespace report
