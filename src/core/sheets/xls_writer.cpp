// Excel 97-2003 workbooks (BIFF8 in a compound file).

#include "core/sheets/compound_file.h"
#include "core/sheets/export_support.h"
#include "core/sheets/sheet_export.h"
#include "core/sheets/xls_workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace sheets_detail {

namespace {

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kInterfaceHdr = 0x00E1;
constexpr quint16 kMms = 0x00C1;
constexpr quint16 kInterfaceEnd = 0x00E2;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kDsf = 0x0161;
constexpr quint16 kTabId = 0x013D;
constexpr quint16 kFnGroupCount = 0x009C;
constexpr quint16 kWindowProtect = 0x0019;
constexpr quint16 kProtect = 0x0012;
constexpr quint16 kPassword = 0x0013;
constexpr quint16 kProt4Rev = 0x01AF;
constexpr quint16 kProt4RevPass = 0x01BC;
constexpr quint16 kBackup = 0x0040;
constexpr quint16 kHideObj = 0x008D;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kPrecision = 0x000E;
constexpr quint16 kRefreshAll = 0x01B7;
constexpr quint16 kBookBool = 0x00DA;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kUseSelfs = 0x0160;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kCountry = 0x008C;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kDefColWidth = 0x0055;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kRow = 0x0208;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kWindow2 = 0x023E;

// The largest body a BIFF8 record may have, without its 4-byte header of type and length.
constexpr int kMaxRecordData = 8224;
// XF numbers are positions in the list of XF records, so this and kCaptionXf hold only while the
// globals write 15 style XFs (0 to 14), then the default cell XF, then the caption XF.
constexpr quint16 kDefaultXf = 15;
constexpr quint16 kCaptionXf = 16;
// Indexes below this are left to the built-in number formats, so the workbook's own format codes
// are numbered from here.
constexpr quint16 kFirstCustomFormat = 164;
constexpr int kRowBlock = 32;

// Little-endian appenders.
void U8(QByteArray& b, quint8 v)
{
    b.append(char(v));
}
void U16(QByteArray& b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}
void U32(QByteArray& b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}
void F64(QByteArray& b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char x[8];
    qToLittleEndian(bits, x);
    b.append(x, 8);
}
// Overwrites two bytes that are already in the buffer. It does not grow the buffer, so a
// placeholder must have been appended at this position first.
void Patch16(QByteArray& b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void Patch32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// The body length is stored in 16 bits and the body is not split here, so a caller must keep it
// within kMaxRecordData. The shared strings, which can outgrow one record, write their headers
// themselves.
void Record(QByteArray& out, quint16 type, const QByteArray& body)
{
    U16(out, type);
    U16(out, quint16(body.size()));
    out.append(body);
}

void Record16(QByteArray& out, quint16 type, quint16 value)
{
    U16(out, type);
    U16(out, 2);
    U16(out, value);
}

// Decides between one and two bytes per character for a whole text. An empty text counts as
// compressible.
bool IsCompressible(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Writes only the characters, from a given position, so that the shared string table can write a
// text in pieces. The caller writes the length and the flags byte, and `compressed` must match
// those flags: the one-byte form drops the high byte of each character.
void AppendChars(QByteArray& out, const QString& text, qsizetype from, qsizetype count, bool compressed)
{
    const QChar* chars = text.constData() + from;
    if (compressed) {
        for (qsizetype i = 0; i < count; ++i)
            out.append(char(chars[i].unicode()));
    } else {
        for (qsizetype i = 0; i < count; ++i)
            U16(out, chars[i].unicode());
    }
}

// ShortXLUnicodeString: 8-bit length, flags, characters.
void ShortString(QByteArray& out, const QString& text)
{
    const bool compressed = IsCompressible(text);
    // The length is cut to 8 bits, so the text may have at most 255 UTF-16 units; the characters
    // that follow are not cut to match.
    U8(out, quint8(text.size()));
    U8(out, compressed ? 0 : 1);
    AppendChars(out, text, 0, text.size(), compressed);
}

// XLUnicodeString: 16-bit length, flags, characters.
void LongString(QByteArray& out, const QString& text)
{
    const bool compressed = IsCompressible(text);
    U16(out, quint16(text.size()));
    U8(out, compressed ? 0 : 1);
    AppendChars(out, text, 0, text.size(), compressed);
}

QByteArray Bof(quint16 kind)
{
    QByteArray b;
    U16(b, 0x0600); // BIFF8
    U16(b, kind);   // 0x0005 workbook globals, 0x0010 worksheet
    U16(b, 0x0DBB); // build
    U16(b, 0x07CC); // year
    U32(b, 0);
    U32(b, 0x06); // lowest BIFF version that can read the file
    return b;
}

QByteArray Font(bool bold)
{
    QByteArray b;
    U16(b, 220);          // 11 pt in twips
    U16(b, bold ? 1 : 0); // older readers take bold from here, newer ones from the weight
    U16(b, 0x7FFF); // automatic colour
    U16(b, bold ? 700 : 400);
    U16(b, 0);
    U8(b, 0);   // no underline
    U8(b, 0);   // family
    U8(b, 134); // GB2312 character set
    U8(b, 0);
    ShortString(b, QStringLiteral("宋体"));
    return b;
}

// Builds the 20-byte body of an XF record. `font` and `format` are indexes of FONT and FORMAT
// entries, so the globals must write the fonts in the order these numbers assume.
QByteArray Xf(quint16 font, quint16 format, bool style)
{
    QByteArray b;
    U16(b, font);
    U16(b, format);
    // The upper 12 bits hold the parent: 0xFFF for none in a style XF, 0 in a cell XF, which makes
    // style XF 0 its parent.
    U16(b, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    U8(b, 0x20);                     // bottom aligned
    U8(b, 0);
    U8(b, 0);
    // In a cell XF, 0xFC is 0xF8 plus the bit for the number format, so a format other than
    // General is taken from this XF and not from its parent.
    U8(b, style ? 0xF4 : (format ? 0xFC : 0xF8)); // attributes this XF sets
    U32(b, 0);      // no borders
    U32(b, 0);
    U16(b, 0x20C0); // automatic pattern colours
    return b;
}

// RK: a 30-bit integer, the same divided by 100, or a double whose low 34
// bits are zero. False when the number needs a NUMBER record.
bool EncodeRk(double v, quint32& rk)
{
    // The range of a signed 30-bit integer, -2^29 to 2^29 - 1. It is tested before the casts
    // below, because converting a double that does not fit in qint32 is undefined.
    constexpr double kMin = -536870912.0;
    constexpr double kMax = 536870911.0;
    if (v == std::trunc(v) && v >= kMin && v <= kMax) {
        // The value moves up two bits to make room for the flags: 2 marks an integer, 1 a value to
        // be divided by 100. So 5 becomes 5 * 4 + 2 = 22.
        rk = (quint32(qint32(v)) << 2) | 0x2;
        return true;
    }
    // 1.25 gives 125, stored as 125 * 4 + 3 = 503. The product is rounded and can come out whole
    // by accident, so the test also divides it again and takes this form only when that restores v
    // exactly.
    const double hundred = v * 100.0;
    if (hundred == std::trunc(hundred) && hundred >= kMin && hundred <= kMax
        && double(qint32(hundred)) / 100.0 == v) {
        rk = (quint32(qint32(hundred)) << 2) | 0x3;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    // With the low 34 bits zero, the upper half of the double holds its whole value and ends in
    // two zero bits, which are the flags for a plain double. For example, 0.125 is stored as
    // 0x3FC00000.
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

class SharedStrings {
public:
    // Returns the position of the text in the table, adding it at its first use. Adding "a", "b",
    // "a" returns 0, 1, 0 and leaves two strings with three references; the SST record states both
    // counts. Every cell must be added before records() is called, or its index points past the
    // table that was written.
    quint32 add(const QString& text)
    {
        ++references_;
        const auto it = index_.constFind(text);
        if (it != index_.constEnd())
            return *it;
        const quint32 index = quint32(strings_.size());
        index_.insert(text, index);
        strings_.append(text);
        return index;
    }

    // SST and its CONTINUE records, then EXTSST; `base` is the stream
    // position the SST record starts at.
    QByteArray records(quint32 base) const;

private:
    QVector<QString> strings_;
    QHash<QString, quint32> index_;
    quint32 references_ = 0;
};

// Writes the table in the order of strings_, which is what the indexes in the LABELSST cells rely
// on. Each record is opened with length 0, and closeRecord fills in the length once the next
// record starts or the strings end.
QByteArray SharedStrings::records(quint32 base) const
{
    QByteArray out;
    // recordStart is the position of the open record's header in `out`, and `used` counts its body
    // bytes without that header. Every append below must keep `used` in step, because it becomes
    // the record length.
    qsizetype recordStart = 0;
    int used = 0;
    auto closeRecord = [&] { Patch16(out, recordStart + 2, quint16(used)); };
    auto openRecord = [&](quint16 type) {
        recordStart = out.size();
        U16(out, type);
        U16(out, 0);
        used = 0;
    };

    openRecord(kSst);
    U32(out, references_);
    U32(out, quint32(strings_.size()));
    used = 8;
    bool freshContinue = false;

    const qsizetype count = strings_.size();
    // Strings per index entry: at least 8, and enough to need no more than 128 entries, so EXTSST
    // stays within one record. With 10,000 strings it is 79, which gives 127 entries.
    const int perBucket = int(std::max<qsizetype>(8, (count + 127) / 128));
    struct Bucket {
        quint32 position;
        quint16 offset;
    };
    QVector<Bucket> buckets;

    for (qsizetype i = 0; i < count; ++i) {
        const QString& s = strings_[i];
        const bool compressed = IsCompressible(s);
        const int unit = compressed ? 1 : 2;
        // Length (2 bytes), flags (1 byte) and characters. A text of 4,110 two-byte characters
        // needs 8,223 bytes and fits in an empty CONTINUE record; one more character makes 8,225
        // and it has to be split.
        const qsizetype need = 3 + s.size() * unit;
        // A string that does not fit in what is left starts a record of its own.
        if (need > kMaxRecordData - used && !freshContinue) {
            closeRecord();
            openRecord(kContinue);
            freshContinue = true;
        }
        // Taken after a possible new record has been opened, so that it points at the string
        // itself. The position counts from the start of the stream, the offset from the start of
        // the record's header.
        if (i % perBucket == 0)
            buckets.append({base + quint32(out.size()), quint16(out.size() - recordStart)});
        U16(out, quint16(s.size()));
        U8(out, compressed ? 0 : 1);
        used += 3;
        qsizetype written = 0;
        while (written < s.size()) {
            // Only whole characters count, so a two-byte character is not torn apart and an odd
            // last byte stays unused. The longest text, 32,767 two-byte characters, puts 4,110
            // into its first record and up to 4,111 into each further one, eight records in all.
            const qsizetype room = (kMaxRecordData - used) / unit;
            if (room == 0) {
                // The rest goes on in the next record after a flags byte.
                closeRecord();
                openRecord(kContinue);
                // The character width has to be stated again where a text goes on in a new record.
                // This byte belongs to the body, so `used` starts at 1.
                U8(out, compressed ? 0 : 1);
                used = 1;
                continue;
            }
            const qsizetype n = std::min(room, s.size() - written);
            AppendChars(out, s, written, n, compressed);
            used += int(n * unit);
            written += n;
        }
        freshContinue = false;
    }
    closeRecord();

    QByteArray ext;
    U16(ext, quint16(perBucket));
    for (const Bucket& b : buckets) {
        U32(ext, b.position);
        U16(ext, b.offset);
        U16(ext, 0);
    }
    Record(out, kExtSst, ext);
    return out;
}

// Number formats and cell XFs the columns need.
struct StylePlan {
    std::map<quint16, QString> customFormats; // index -> format code
    QVector<quint16> xfFormats;               // format of each cell XF after the caption XF
    QVector<quint16> valueXf;                 // per column: XF of its numbers and dates

    // Returns the XF for a number format, and columns with the same format share one. The first
    // new format gets 17, the next 18. The numbers are right only because the globals write
    // xfFormats in this order directly after the caption XF.
    quint16 xfFor(quint16 format)
    {
        if (format == 0)
            return kDefaultXf;
        const int at = int(xfFormats.indexOf(format));
        if (at >= 0)
            return quint16(kCaptionXf + 1 + at);
        xfFormats.append(format);
        return quint16(kCaptionXf + xfFormats.size());
    }

    // Returns the index of a format code, reusing it for an equal code. Nothing is removed from
    // the map, so its size gives the next free index: 164, then 165.
    quint16 customFormat(const QString& code)
    {
        for (const auto& [index, existing] : customFormats) {
            if (existing == code)
                return index;
        }
        const quint16 index = quint16(kFirstCustomFormat + customFormats.size());
        customFormats.emplace(index, code);
        return index;
    }
};

StylePlan PlanStyles(const SheetTable& table)
{
    StylePlan plan;
    for (int c = 0; c < table.captions.size(); ++c) {
        const SheetColumnKind kind = KindAt(table, c);
        quint16 format = 0;
        switch (kind.type) {
        case SheetValueType::Number:
            // Three decimals give "0.000", more than 15 are cut to 15, and a negative count keeps
            // format 0 (General).
            if (kind.decimals == 0)
                format = 1; // built-in "0"
            else if (kind.decimals == 2)
                format = 2; // built-in "0.00"
            else if (kind.decimals > 0)
                format = plan.customFormat(QStringLiteral("0.") + QString(std::min(kind.decimals, 15), u'0'));
            break;
        case SheetValueType::Date:
            format = plan.customFormat(QStringLiteral("yyyy-mm-dd"));
            break;
        case SheetValueType::DateTime:
            format = plan.customFormat(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
            break;
        default:
            break;
        }
        // Columns of text get an entry too, so that valueXf can be indexed by the column number.
        plan.valueXf.append(plan.xfFor(format));
    }
    return plan;
}

// Empty cells are dropped from a row, so a cell's place in the list no longer tells its column and
// the column is kept with it.
struct PlacedCell {
    quint16 column;
    SheetCell cell;
};

// Writes one data cell, or nothing for an empty one. Texts and booleans take the default XF;
// valueXf applies only to numbers and dates, which are both stored as a plain number and told
// apart by the XF's format.
void WriteCell(QByteArray& out, quint16 row, const PlacedCell& placed, quint16 valueXf, SharedStrings& sst)
{
    const SheetCell& cell = placed.cell;
    switch (cell.type) {
    case SheetCell::Type::Empty:
        return;
    case SheetCell::Type::Text: {
        const quint32 index = sst.add(CutText(cell.text, kXlsMaxTextLength));
        U16(out, kLabelSst);
        // Row, column and XF take 2 bytes each and the string index 4. The lengths in the other
        // cases are likewise fixed sums and must change with the fields.
        U16(out, 10);
        U16(out, row);
        U16(out, placed.column);
        U16(out, kDefaultXf);
        U32(out, index);
        return;
    }
    case SheetCell::Type::Boolean:
        U16(out, kBoolErr);
        U16(out, 8);
        U16(out, row);
        U16(out, placed.column);
        U16(out, kDefaultXf);
        U8(out, cell.flag ? 1 : 0);
        // Says that the byte before it is a boolean and not an error code.
        U8(out, 0);
        return;
    case SheetCell::Type::Number:
    case SheetCell::Type::Date:
    case SheetCell::Type::DateTime: {
        quint32 rk = 0;
        // RK saves 4 bytes per cell and is used wherever it gives back the exact value. NUMBER
        // holds the full double.
        if (EncodeRk(cell.number, rk)) {
            U16(out, kRk);
            U16(out, 10);
            U16(out, row);
            U16(out, placed.column);
            U16(out, valueXf);
            U32(out, rk);
        } else {
            U16(out, kNumber);
            U16(out, 14);
            U16(out, row);
            U16(out, placed.column);
            U16(out, valueXf);
            F64(out, cell.number);
        }
        return;
    }
    }
}

// Writes one sheet: the captions as row 0, then table rows firstRow up to but not including
// endRow. It also adds the sheet's texts to `sst`, so it has to run before the shared strings are
// written.
QByteArray BuildSheet(const SheetTable& table, qsizetype firstRow, qsizetype endRow, bool selected,
                      const StylePlan& plan, const QVector<int>& widths, SharedStrings& sst)
{
    const int columns = int(table.captions.size());
    const qsizetype sheetRows = 1 + (endRow - firstRow);
    QByteArray out;
    out.reserve(qsizetype(64 + sheetRows * (16 + columns * 12)));

    Record(out, kBof, Bof(0x0010));
    Record16(out, kDefColWidth, 8);
    for (int c = 0; c < columns; ++c) {
        QByteArray info;
        U16(info, quint16(c));
        U16(info, quint16(c));
        // The unit is 1/256 of a character, so a width of 12 is written as 3,072. The cap of
        // 0xFF00 is 255 characters and keeps the value within 16 bits.
        U16(info, quint16(std::min(widths[c] * 256, 0xFF00)));
        U16(info, kDefaultXf);
        U16(info, 0);
        U16(info, 0);
        Record(out, kColInfo, info);
    }
    QByteArray dimensions;
    U32(dimensions, 0);
    // The row and column ends are one past the last, so a table without data rows gives rows 0 to
    // 1, the captions alone.
    U32(dimensions, quint32(sheetRows));
    U16(dimensions, 0);
    U16(dimensions, quint16(columns));
    U16(dimensions, 0);
    Record(out, kDimensions, dimensions);

    // Rows in blocks: the block's ROW records, then its cells.
    QVector<QVector<PlacedCell>> block;
    block.reserve(kRowBlock);
    // A sheet of 70 rows is written in blocks of 32, 32 and 6. The cells are collected first,
    // because all ROW records of a block come before its cells and each needs the row's first and
    // last column.
    for (qsizetype blockStart = 0; blockStart < sheetRows; blockStart += kRowBlock) {
        const qsizetype blockEnd = std::min(sheetRows, blockStart + kRowBlock);
        block.clear();
        for (qsizetype r = blockStart; r < blockEnd; ++r) {
            QVector<PlacedCell> cells;
            cells.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                SheetCell cell;
                if (r == 0) {
                    if (!table.captions[c].isEmpty()) {
                        cell.type = SheetCell::Type::Text;
                        cell.text = table.captions[c];
                    }
                } else {
                    // Sheet row 1 is the first data row of this part. On the second sheet firstRow
                    // is 65,535, so its row 1 shows table row 65,535, counted from 0.
                    cell = CellAt(table, int(firstRow + r - 1), c);
                }
                if (cell.type != SheetCell::Type::Empty)
                    cells.append({quint16(c), std::move(cell)});
            }
            block.append(std::move(cells));
        }
        for (qsizetype i = 0; i < block.size(); ++i) {
            const auto& cells = block[i];
            // A row without cells gets no ROW record; first() and last() below also need at least
            // one cell.
            if (cells.isEmpty())
                continue;
            U16(out, kRow);
            U16(out, 16);
            U16(out, quint16(blockStart + i));
            U16(out, cells.first().column);
            U16(out, quint16(cells.last().column + 1));
            U16(out, 0x011D); // 14.25 pt
            U16(out, 0);
            U16(out, 0);
            U32(out, 0x000F0100);
        }
        for (qsizetype i = 0; i < block.size(); ++i) {
            // The row number counts from the top of the sheet, not of the block. A full sheet has
            // 65,536 rows with the captions, so the last is 65,535 and still fits in 16 bits.
            const quint16 row = quint16(blockStart + i);
            for (const PlacedCell& placed : block[i]) {
                // Captions bypass WriteCell because they need the bold XF, where WriteCell gives
                // every text the default one.
                if (row == 0 && placed.cell.type == SheetCell::Type::Text) {
                    const quint32 index = sst.add(CutText(placed.cell.text, kXlsMaxTextLength));
                    U16(out, kLabelSst);
                    U16(out, 10);
                    U16(out, row);
                    U16(out, placed.column);
                    U16(out, kCaptionXf);
                    U32(out, index);
                } else {
                    WriteCell(out, row, placed, plan.valueXf[placed.column], sst);
                }
            }
        }
    }

    QByteArray window;
    // The extra 0x0600 marks the sheet as selected and active. Only the first sheet has it, in
    // agreement with WINDOW1, which names sheet 0 as active and counts one selected sheet.
    U16(window, selected ? 0x06B6 : 0x00B6);
    U16(window, 0);
    U16(window, 0);
    U16(window, 0x0040);
    U16(window, 0);
    U16(window, 0);
    U16(window, 0);
    U16(window, 0);
    U16(window, 0);
    Record(out, kWindow2, window);
    Record(out, kEof, {});
    return out;
}

} // namespace

// The sheets are built first, although the globals precede them in the stream: building them fills
// the shared strings, and their sizes are needed for the positions in the BOUNDSHEET records.
QVector<QByteArray> BuildXlsWorkbookStream(const SheetTable& table)
{
    StylePlan plan = PlanStyles(table);
    const QVector<int> widths = SheetColumnWidths(table);
    const int parts = SheetPartCount(table.rows.size(), kXlsRowsPerSheet);
    const QStringList names = SheetNamesForParts(table.title, parts);

    SharedStrings sst;
    QVector<QByteArray> sheets;
    for (int p = 0; p < parts; ++p) {
        const qsizetype first = qsizetype(p) * kXlsRowsPerSheet;
        // The last part ends with the table. With 70,000 rows the parts are 0 to 65,535 and 65,535
        // to 70,000, each end excluded.
        const qsizetype end = std::min<qsizetype>(table.rows.size(), first + kXlsRowsPerSheet);
        sheets.append(BuildSheet(table, first, end, p == 0, plan, widths, sst));
    }

    QByteArray g;
    Record(g, kBof, Bof(0x0005));
    Record16(g, kInterfaceHdr, 0x04B0);
    Record16(g, kMms, 0);
    Record(g, kInterfaceEnd, {});
    Record16(g, kCodepage, 0x04B0); // UTF-16
    Record16(g, kDsf, 0);
    QByteArray tabs;
    for (int p = 0; p < parts; ++p)
        U16(tabs, quint16(p + 1));
    Record(g, kTabId, tabs);
    Record16(g, kFnGroupCount, 14);
    Record16(g, kWindowProtect, 0);
    Record16(g, kProtect, 0);
    Record16(g, kPassword, 0);
    Record16(g, kProt4Rev, 0);
    Record16(g, kProt4RevPass, 0);
    Record16(g, kBackup, 0);
    Record16(g, kHideObj, 0);
    QByteArray window;
    U16(window, 0x01E0);
    U16(window, 0x005A);
    U16(window, 0x3FCF);
    U16(window, 0x2A4E);
    U16(window, 0x0038); // scroll bars and sheet tabs shown
    U16(window, 0);      // active sheet
    U16(window, 0);      // first visible tab
    U16(window, 1);      // selected sheets
    U16(window, 0x0258); // tab bar width
    Record(g, kWindow1, window);
    Record16(g, kDateMode, 0); // 1900 date system
    Record16(g, kPrecision, 1);
    Record16(g, kRefreshAll, 0);
    Record16(g, kBookBool, 0);
    // Four equal fonts except for the second, which is bold; the caption XF refers to it as font
    // 1.
    for (int f = 0; f < 4; ++f)
        Record(g, kFont, Font(f == 1));
    for (const auto& [index, code] : plan.customFormats) {
        QByteArray format;
        U16(format, index);
        LongString(format, code);
        Record(g, kFormat, format);
    }
    // The order from here to the end of the XFs fixes the numbers the cells already use: 0 to 14
    // styles, 15 default, 16 captions, 17 onwards the column formats.
    for (int x = 0; x < 15; ++x)
        Record(g, kXf, Xf(0, 0, true));
    Record(g, kXf, Xf(0, 0, false)); // 15: default cell format
    Record(g, kXf, Xf(1, 0, false)); // 16: captions, bold
    for (quint16 format : plan.xfFormats)
        Record(g, kXf, Xf(0, format, false));
    QByteArray style;
    U16(style, 0x8000); // built-in style on XF 0
    U8(style, 0);       // Normal
    U8(style, 0xFF);
    Record(g, kStyle, style);
    Record16(g, kUseSelfs, 1);

    QVector<qsizetype> sheetOffsetAt;
    for (int p = 0; p < parts; ++p) {
        QByteArray bound;
        U32(bound, 0); // stream position of the sheet's BOF, set below
        U8(bound, 0);  // visible
        U8(bound, 0);  // worksheet
        ShortString(bound, names[p]);
        // Taken before the record is appended: the position field comes first in the body,
        // directly behind the 4-byte record header.
        sheetOffsetAt.append(g.size() + 4);
        Record(g, kBoundSheet, bound);
    }
    QByteArray country;
    U16(country, 86);
    U16(country, 86);
    Record(g, kCountry, country);
    // The globals open the stream, so the size of `g` at this point is the stream position of the
    // SST record, which the string index needs.
    g.append(sst.records(quint32(g.size())));
    Record(g, kEof, {});

    // From here on the size of the globals must not change. With globals of 3,000 bytes and a
    // first sheet of 5,000, the sheets start at 3,000 and 8,000.
    quint32 offset = quint32(g.size());
    for (int p = 0; p < parts; ++p) {
        Patch32(g, sheetOffsetAt[p], offset);
        offset += quint32(sheets[p].size());
    }

    QVector<QByteArray> stream;
    stream.reserve(parts + 1);
    stream.append(std::move(g));
    for (QByteArray& sheet : sheets)
        stream.append(std::move(sheet));
    return stream;
}

} // namespace sheets_detail

// Checks the table and the path before a file is opened. QSaveFile writes to a temporary file and
// replaces the target only in commit(), so an existing workbook survives a failed export.
Outcome WriteXls(const QString& path, const SheetTable& table)
{
    using namespace sheets_detail;
    if (QString shape = CheckTableShape(table, kXlsMaxColumns, QStringLiteral("Excel2003")); !shape.isEmpty())
        return Outcome::refused(shape);

    const QFileInfo info(path);
    if (!info.dir().exists())
        return Outcome::failed(WriteFailedText(path, QStringLiteral("文件夹不存在")));
    if (info.isDir())
        return Outcome::failed(WriteFailedText(path, QStringLiteral("这是一个文件夹")));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failed(WriteFailedText(path, file.errorString()));

    const QVector<QByteArray> stream = BuildXlsWorkbookStream(table);
    if (!WriteCompoundFile(file, QStringLiteral("Workbook"), stream)) {
        // Read first, because cancelWriting() and commit() can change the error of the file.
        const QString reason = file.errorString();
        file.cancelWriting();
        // After cancelWriting() this commit does not replace the target; it discards the temporary
        // file.
        file.commit();
        return Outcome::failed(WriteFailedText(path, reason));
    }
    if (!file.commit())
        return Outcome::failed(WriteFailedText(path, file.errorString()));
    return Outcome::ok();
}
