/*
 * Gathers the glyphs drawn with each font face and turns every face into embedded PDF font
 * objects. A font first goes through faceOf, whose index the other calls take; use then marks
 * glyphs in that face's state table, and write reads the marks to cut the font down and list
 * widths and texts. Call write last and once: it does not clear the marks, and a glyph marked
 * afterwards is missing from what was written.
 */
#include "report/pdf_fonts.h"

#include <QCryptographicHash>
#include <cmath>

namespace report::pdf {

struct PdfFonts::Face {
    // The first engine seen for this face. The font program is cut from it, whatever sizes were
    // drawn later.
    QRawFont raw;
    TrueTypeFacts facts;
    QByteArray name;                // PostScript-like name with the subset tag
    // One entry per glyph of the font, zero until used; its length is also the bound that use
    // checks glyph numbers against.
    std::vector<quint8> state;      // by glyph: 1 used, 2 its text is known
    QHash<quint32, QString> texts;  // glyph -> the characters it shows
};

namespace {

constexpr quint8 kUsed = 1;
constexpr quint8 kMapped = 2;

// Keeps only ASCII letters and digits, since a space or a slash would end the PDF name early. A
// family named wholly in Chinese leaves nothing and becomes "Font3" for index 3.
QByteArray BaseName(const QRawFont& raw, int index)
{
    QByteArray name;
    for (const QChar c : raw.familyName() + raw.styleName())
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            name.append(char(c.unicode()));
    if (name.isEmpty())
        name = "Font" + QByteArray::number(index);
    // Six capitals mark a subset; they differ per face of the document.
    QByteArray tag = "VLTAAA";
    // Counts in base 26 from the last letter, leaving "VLT" in place: index 0 gives VLTAAA, 26
    // gives VLTABA and 27 gives VLTABB.
    for (int i = 5, n = index; i >= 3 && n > 0; --i, n /= 26)
        tag[i] = char('A' + n % 26);
    return tag + '+' + name;
}

// PDF measures glyphs in thousandths of the em: 1024 units in a font of 2048 per em become 500.
double Scaled(double units, const TrueTypeFacts& facts) { return units * 1000.0 / facts.unitsPerEm; }

// Four upper-case digits filled from the right, so 0x2A gives "002A". Only the low 16 bits are
// kept, the width of an Identity-H code.
QByteArray Hex4(quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        out[i] = digits[value & 0xf];
    return out;
}

// Works on UTF-16 units, so several characters or a surrogate pair simply run on: "fi" gives
// 00660069.
QByteArray Utf16Hex(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += Hex4(c.unicode());
    return out;
}

// The CMap that leads from glyph numbers back to text. The code space is two bytes wide, to match
// the four hex digits of each glyph.
QByteArray ToUnicodeMap(const std::vector<std::pair<quint32, QString>>& texts)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 texts make blocks of 100, 100 and 50.
    // Without texts no block is written and the map stays well formed.
    for (size_t first = 0; first < texts.size(); first += 100) {
        const size_t last = std::min(texts.size(), first + 100);
        out += QByteArray::number(qulonglong(last - first)) + " beginbfchar\n";
        for (size_t i = first; i < last; ++i)
            out += '<' + Hex4(texts[i].first) + "> <" + Utf16Hex(texts[i].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

} // namespace

// Defined here because deleting a Face needs its full type, which the header only declares.
PdfFonts::PdfFonts() = default;
PdfFonts::~PdfFonts() = default;

// Looks for the same engine first, which spares hashing a font table for each piece of text, and
// only then for the face by its identity.
int PdfFonts::faceOf(const QRawFont& raw)
{
    for (const auto& [font, face] : recent_)
        if (font == raw)
            return face;
    // Sizes of one face are different engines; the file's head table names the face.
    const QByteArray identity = raw.familyName().toUtf8() + '|' + raw.styleName().toUtf8() + '|'
        + QCryptographicHash::hash(raw.fontTable("head"), QCryptographicHash::Sha1);
    // -2 means not met before, while -1 is a stored answer: a face that cannot be embedded is
    // remembered too and not examined again.
    int face = byIdentity_.value(identity, -2);
    if (face == -2) {
        auto f = std::make_unique<Face>();
        f->raw = raw;
        f->facts = ReadTrueTypeFacts(raw);
        face = -1;
        if (f->facts.valid) {
            // The index is taken before the push, so it is the position the face gets. It also
            // goes into the subset tag and the /F name, and so must not change later.
            face = int(faces_.size());
            f->name = BaseName(raw, face);
            f->state.resize(f->facts.advances.size());
            faces_.push_back(std::move(f));
        }
        byIdentity_.insert(identity, face);
    }
    recent_.emplace_back(raw, face);
    return face;
}

// Needs an index from faceOf, with -1 already handled by the caller. The reference outlives the
// adding of further faces, since each Face is held by pointer.
const TrueTypeFacts& PdfFonts::facts(int face) const { return faces_[size_t(face)]->facts; }

void PdfFonts::use(int face, quint32 glyph, QStringView text)
{
    Face& f = *faces_[size_t(face)];
    // A glyph number beyond the font's own table is ignored.
    if (glyph >= f.state.size())
        return;
    quint8& state = f.state[glyph];
    state |= kUsed;
    // The first non-empty text given for a glyph stays. A glyph drawn earlier without text can
    // still get one here.
    if (!text.isEmpty() && !(state & kMapped)) {
        state |= kMapped;
        f.texts.insert(glyph, text.toString());
    }
}

QByteArray PdfFonts::write(PdfFile& file)
{
    QByteArray entries;
    for (size_t index = 0; index < faces_.size(); ++index) {
        const Face& f = *faces_[index];
        const TrueTypeFacts& facts = f.facts;
        // Collected in rising order, which the runs of widths below depend on.
        QVector<quint32> glyphs;
        for (size_t g = 0; g < f.state.size(); ++g)
            if (f.state[g] & kUsed)
                glyphs.append(quint32(g));

        const QByteArray program = SubsetTrueType(f.raw, glyphs);
        const int programId = file.reserve();
        // /Length1 is the size of the font program before deflating.
        file.writeStream(programId, "/Length1 " + QByteArray::number(program.size()), program, Deflate::Small);

        // Flag 4 marks the font as symbolic and 1 adds fixed pitch, hence 5 or 4.
        QByteArray descriptor = "<</Type /FontDescriptor /FontName /" + f.name + " /Flags "
            + QByteArray::number(facts.fixedPitch ? 5 : 4) + " /FontBBox [";
        AppendNumber(descriptor, Scaled(facts.box.left(), facts));
        descriptor += ' ';
        AppendNumber(descriptor, Scaled(facts.box.top(), facts));
        descriptor += ' ';
        AppendNumber(descriptor, Scaled(facts.box.right(), facts));
        descriptor += ' ';
        AppendNumber(descriptor, Scaled(facts.box.bottom(), facts));
        descriptor += "] /ItalicAngle 0 /Ascent ";
        AppendNumber(descriptor, Scaled(facts.ascent, facts));
        descriptor += " /Descent ";
        AppendNumber(descriptor, Scaled(facts.descent, facts));
        descriptor += " /CapHeight ";
        AppendNumber(descriptor, Scaled(facts.ascent, facts));
        descriptor += " /StemV 80 /FontFile2 " + QByteArray::number(programId) + " 0 R>>";
        const int descriptorId = file.reserve();
        file.writeObject(descriptorId, descriptor);

        // Widths in runs of consecutive glyphs: "first [w w w]".
        QByteArray widths = "[";
        // Glyphs 3, 4 and 7 give "[3 [w w] 7 [w]]": a gap closes the open run and starts another.
        // With no glyphs the result is "[]".
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (i == 0 || glyphs[i] != glyphs[i - 1] + 1) {
                if (i > 0)
                    widths += "] ";
                widths += QByteArray::number(glyphs[i]) + " [";
            } else {
                widths += ' ';
            }
            AppendNumber(widths, facts.widths.value(glyphs[i]));
        }
        widths += glyphs.isEmpty() ? "]" : "]]";
        const int cidFontId = file.reserve();
        // The identity map sends each code straight to the glyph of that number, so the subset has
        // to keep the font's original numbering.
        file.writeObject(cidFontId, "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + f.name
                                        + " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>"
                                          " /FontDescriptor "
                                        + QByteArray::number(descriptorId) + " 0 R /DW 1000 /W " + widths
                                        + " /CIDToGIDMap /Identity>>");

        std::vector<std::pair<quint32, QString>> texts;
        for (auto it = f.texts.cbegin(); it != f.texts.cend(); ++it)
            texts.emplace_back(it.key(), it.value());
        // The hash has no fixed order; sorting lists the glyphs by number.
        std::sort(texts.begin(), texts.end());
        const int toUnicodeId = file.reserve();
        file.writeStream(toUnicodeId, {}, ToUnicodeMap(texts), Deflate::Small);

        const int fontId = file.reserve();
        file.writeObject(fontId, "<</Type /Font /Subtype /Type0 /BaseFont /" + f.name
                                     + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cidFontId)
                                     + " 0 R] /ToUnicode " + QByteArray::number(toUnicodeId) + " 0 R>>");
        // The name carries the face index, so "/F2" is the face for which faceOf returned 2.
        entries += "/F" + QByteArray::number(qulonglong(index)) + ' ' + QByteArray::number(fontId) + " 0 R ";
    }
    return entries;
}

} // namespace report::pdf
