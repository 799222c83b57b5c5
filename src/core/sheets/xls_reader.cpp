// Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5/7) workbooks.
//
// The Workbook stream is taken out of its compound file and walked record by
// record, every length and offset checked against what is there, so a
// damaged file ends in a message, never in a read outside the data:
//   globals   CODEPAGE (the 8-bit texts of BIFF5), DATEMODE, FILEPASS (an
//             encrypted workbook, refused), FORMAT and XF (which numbers are
//             dates), BOUNDSHEET (the worksheets and where they start), SST
//             with its CONTINUE records (the shared texts of BIFF8);
//   sheets    LABELSST, LABEL, RSTRING, NUMBER, RK, MULRK, BOOLERR and FORMULA
//             with its cached result (numbers, booleans, and texts from the
//             STRING record after it); embedded chart substreams are skipped.

#include "core/sheets/compound_file.h"
#include "core/sheets/reader_support.h"

#include <QHash>
#include <QtEndian>

#include <unicode/ucnv.h>

#include <cstring>

namespace sheets_detail {

namespace {

// 256 MiB, compared with the stated stream size before the stream is loaded into memory.
constexpr qint64 kMaxStreamBytes = 256ll << 20;
// Valid columns are 0 to 16383; readCells drops cells beyond them.
constexpr int kMaxColumns = 16384;

// Record types as they stand in the first two bytes of a record header. Other types are stepped
// over by their length.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRString = 0x00D6;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;

// The caller must have checked that the bytes exist; p need not be aligned.
quint16 Read16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 Read32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// The bits go through an integer and memcpy because p may be unaligned and the file's byte order
// is fixed.
double ReadDouble(const char* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Unpacks a number stored in 32 bits. Bit 1 tells whether the upper 30 bits are a signed integer
// or the top of a double, and bit 0 asks for a division by 100. For example, 49383 is 12345 * 4 +
// 3, so it gives 12345 / 100 = 123.45.
double DecodeRk(quint32 rk)
{
    double v;
    if (rk & 0x2) {
        // The shift is done on the signed type to keep the sign: 0xFFFFFFFE gives -1.
        v = double(qint32(rk) >> 2);
    } else {
        // The two flag bits are masked off and the missing low 32 bits become zero, so 0x3FF00000
        // gives 1.0.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return rk & 0x1 ? v / 100.0 : v;
}

// A record owns no bytes: data points into the stream, which must stay unchanged while the record
// is in use.
struct Record {
    quint16 type = 0;
    QByteArrayView data;
    qsizetype offset = 0; // of the record header in the stream
};

// Walks the records of a stream from a position.
class Records {
public:
    // Keeps a reference to the stream, so the stream must outlive the walker.
    Records(const QByteArray& stream, qsizetype from)
        : stream_(stream)
        , pos_(from)
    {
    }
    // False at the end of the stream or at a record that runs past it.
    bool next(Record& record)
    {
        // Fewer than four bytes left count as a plain end, not as damage. The position can come
        // from an offset in the file, so it is checked here on each call.
        if (pos_ < 0 || pos_ + 4 > stream_.size())
            return false;
        const quint16 type = Read16(stream_.constData() + pos_);
        const quint16 length = Read16(stream_.constData() + pos_ + 2);
        // Marks the walk as broken, which lets callers tell a cut-off record from a stream that
        // simply ends.
        if (pos_ + 4 + length > stream_.size()) {
            broken_ = true;
            return false;
        }
        record = {type, QByteArrayView(stream_.constData() + pos_ + 4, length), pos_};
        // Even an empty record moves the position by its four header bytes, so a walk always comes
        // to an end.
        pos_ += 4 + length;
        return true;
    }
    // Looks at the type without moving and does not check the length; next still does that.
    bool peek(quint16& type) const
    {
        if (pos_ < 0 || pos_ + 4 > stream_.size())
            return false;
        type = Read16(stream_.constData() + pos_);
        return true;
    }
    bool broken() const { return broken_; }

private:
    const QByteArray& stream_;
    qsizetype pos_;
    bool broken_ = false;
};

// The data of a record and of the CONTINUE records after it, read as one:
// plain bytes run on across record boundaries, while the characters of a text
// resume after a flags byte that says whether they are 8-bit or 16-bit.
class ContinuedData {
public:
    // Segments are views into the stream and must be added in file order.
    void add(QByteArrayView segment) { segments_.append(segment); }
    // Once set, this stays set and further reads give 0, so a caller can read a whole structure
    // and check once afterwards.
    bool failed() const { return failed_; }

    quint8 u8()
    {
        if (!ensure())
            return 0;
        return quint8(segments_[seg_][off_++]);
    }
    // Built from single bytes because a number may straddle two segments.
    quint16 u16()
    {
        // The low byte is read in its own statement, since the order in which the operands of |
        // are evaluated is not fixed.
        const quint16 lo = u8();
        return quint16(lo | (u8() << 8));
    }
    quint32 u32()
    {
        const quint32 lo = u16();
        return lo | (quint32(u16()) << 16);
    }
    // Crosses segment boundaries. Skipping exactly to the end is fine; one byte more marks the
    // data as failed.
    void skip(qint64 bytes)
    {
        while (bytes > 0 && ensure()) {
            const qint64 n = std::min<qint64>(bytes, segments_[seg_].size() - off_);
            off_ += n;
            bytes -= n;
        }
    }
    // Not const: it steps over used-up and empty segments. The byte it then stands on is plain
    // data, with no flags byte consumed.
    bool atEnd()
    {
        while (seg_ < segments_.size() && off_ >= segments_[seg_].size()) {
            ++seg_;
            off_ = 0;
        }
        return seg_ >= segments_.size();
    }

    // An XLUnicodeRichExtendedString (BIFF8) with a 16-bit or 8-bit length.
    QString unicodeString(bool longLength)
    {
        // The sizes of the formatting runs and of the extension stand before the characters, but
        // their data stand after them and must be skipped, or the next text would start at the
        // wrong byte. With a 16-bit length, 3 narrow characters and 2 runs, that is 5 bytes of
        // header, 3 of text and 8 skipped.
        const int count = longLength ? u16() : u8();
        const quint8 flags = u8();
        const quint16 runs = flags & 0x08 ? u16() : 0;
        const quint32 extension = flags & 0x04 ? u32() : 0;
        QString text = characters(count, flags & 0x01);
        skip(qint64(runs) * 4);
        skip(extension);
        // A text cut off anywhere is dropped whole, even if its characters were complete.
        return failed_ ? QString() : text;
    }

private:
    // Positions on a byte, moving to the next segment at the end of one.
    bool ensure()
    {
        if (atEnd())
            failed_ = true;
        return !failed_;
    }

    QString characters(int count, bool wide)
    {
        QString text;
        // The count comes from the file, so it only guides the first allocation up to a cap;
        // longer texts grow as they are read.
        text.reserve(std::min(count, 32767));
        while (count > 0 && !failed_) {
            // This must be tested before ensure, which would move to the next segment without
            // consuming the flags byte and so shift all following characters. If 4 of 10 narrow
            // characters end a segment and the next one starts with 1, the other 6 are read as 12
            // bytes. The width may change at each boundary.
            if (seg_ < segments_.size() && off_ >= segments_[seg_].size()) {
                // A record boundary inside the characters: a new flags byte.
                ++seg_;
                off_ = 0;
                wide = u8() & 0x01;
                continue;
            }
            if (!ensure())
                break;
            const QByteArrayView s = segments_[seg_];
            const qsizetype available = (s.size() - off_) / (wide ? 2 : 1);
            if (available == 0) {
                failed_ = true; // half a character before a boundary
                break;
            }
            const qsizetype n = std::min<qsizetype>(available, count);
            const char* p = s.data() + off_;
            // A narrow character is the low byte of a UTF-16 unit. The cast to quint8 keeps bytes
            // above 127 from turning negative.
            for (qsizetype i = 0; i < n; ++i)
                text.append(wide ? QChar(Read16(p + i * 2)) : QChar(quint8(p[i])));
            off_ += n * (wide ? 2 : 1);
            count -= int(n);
        }
        return text;
    }

    QVector<QByteArrayView> segments_;
    qsizetype seg_ = 0;
    qsizetype off_ = 0;
    bool failed_ = false;
};

// load must succeed first: it keeps the whole stream and the tables that cells refer to. readCells
// then walks the stream afresh for each sheet and changes no member, so sheets can be read in any
// order and repeatedly. The object owns the ICU converter.
class XlsSource final : public Workbook::Source {
public:
    ~XlsSource() override
    {
        if (converter_)
            ucnv_close(converter_);
    }

    // Returns an empty string on success, otherwise the message for the user.
    QString load(const QString& path);
    QStringList sheetNames() const override { return names_; }
    Outcome readCells(int index, QVector<Cell>& cells) const override;

private:
    // Texts of BIFF5 in the workbook's code page.
    QString eightBit(const char* data, qsizetype length) const;
    // A record and its CONTINUE records.
    ContinuedData continued(const Record& first, Records& records) const;
    QVariant numberValue(double number, quint16 xf) const;
    bool biff8() const { return version_ == 0x0600; }

    // Kept after load because the sheets' records are read from it later.
    QByteArray stream_;
    // Set from the first record before other records are read, as it decides how their texts are
    // laid out.
    quint16 version_ = 0;
    bool date1904_ = false;
    // Null for BIFF8, and for older files without a usable code page.
    UConverter* converter_ = nullptr;
    // Runs parallel to sheetOffsets_: both grow together, and a sheet index is valid for both.
    QStringList names_;
    QVector<qsizetype> sheetOffsets_;
    // Shared texts, looked up by the index in a LABELSST record.
    QVector<QString> strings_;
    // Indexed by the format number that cell records carry.
    QVector<DateFormat> xfFormats_;
};

// Without a converter, or when conversion fails, the bytes are taken as Latin-1, so a text is
// still returned.
QString XlsSource::eightBit(const char* data, qsizetype length) const
{
    if (!converter_)
        return QString::fromLatin1(data, length);
    // Room for two UTF-16 units per byte and a terminator; the string is cut to the converted
    // length afterwards.
    QString out(length * 2 + 1, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(converter_, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), data,
                                    int32_t(length), &error);
    if (U_FAILURE(error))
        return QString::fromLatin1(data, length);
    out.resize(n);
    return out;
}

// Advances the caller's walker past the CONTINUE records, so the caller's loop goes on with the
// next real record. The peek keeps a record of another type from being consumed.
ContinuedData XlsSource::continued(const Record& first, Records& records) const
{
    ContinuedData data;
    data.add(first.data);
    quint16 type = 0;
    Record more;
    while (records.peek(type) && type == kContinue && records.next(more))
        data.add(more.data);
    return data;
}

// An index beyond the table gives a plain number instead of a failure.
QVariant XlsSource::numberValue(double number, quint16 xf) const
{
    return DateValue(number, xf < xfFormats_.size() ? xfFormats_[xf] : DateFormat::None, date1904_);
}

QString XlsSource::load(const QString& path)
{
    CompoundFileReader container;
    if (!container.open(path))
        return NotAWorkbookText();
    QString streamName = QStringLiteral("Workbook");
    qint64 size = container.streamSize(streamName);
    // A negative size means that there is no such stream. Older workbooks use the second name,
    // which is tried only when the first is absent.
    if (size < 0) {
        streamName = QStringLiteral("Book");
        size = container.streamSize(streamName);
    }
    if (size < 0)
        return NotAWorkbookText();
    if (size > kMaxStreamBytes)
        return TooLargeText();
    // Filled before the walker is made, since records point straight into this buffer.
    stream_ = container.readStream(streamName, size);

    Records records(stream_, 0);
    Record record;
    // The first record must be a BOF long enough to hold the version in its first two bytes.
    if (!records.next(record) || record.type != kBof || record.data.size() < 4)
        return NotAWorkbookText();
    version_ = Read16(record.data.data());
    if (version_ != 0x0600 && version_ != 0x0500)
        return DamagedText(QStringLiteral("不支持的文件版本"));

    // Formats and the ids that refer to them are collected separately and joined after the loop,
    // so their order in the file does not matter.
    QHash<int, DateFormat> customFormats;
    QVector<quint16> xfFormatIds;
    bool sawEof = false;
    while (!sawEof && records.next(record)) {
        const char* d = record.data.data();
        const qsizetype n = record.data.size();
        switch (record.type) {
        case kEof:
            sawEof = true;
            break;
        // Ends the load before any later record is interpreted, as those are encrypted.
        case kFilePass:
            return PasswordProtectedText();
        case kCodepage:
            // BIFF8 texts state their own width and need no converter. Most code pages map
            // directly to an ICU name, 936 to "cp936"; three numbers need a name of their own.
            if (n >= 2 && !biff8()) {
                const quint16 codepage = Read16(d);
                QByteArray name = codepage == 367     ? QByteArray("US-ASCII")
                    : codepage == 32768               ? QByteArray("macintosh")
                    : codepage == 32769               ? QByteArray("windows-1252")
                                                      : "cp" + QByteArray::number(codepage);
                UErrorCode error = U_ZERO_ERROR;
                // A repeated record replaces the converter, so the earlier one is closed first to
                // avoid a leak.
                if (converter_)
                    ucnv_close(converter_);
                converter_ = ucnv_open(name.constData(), &error);
                if (U_FAILURE(error))
                    converter_ = nullptr;
            }
            break;
        case kDateMode:
            // Only the value 1 selects the 1904 date system.
            if (n >= 2)
                date1904_ = Read16(d) == 1;
            break;
        case kFormat:
            if (n >= 3) {
                const quint16 id = Read16(d);
                QString code;
                if (biff8()) {
                    ContinuedData data;
                    data.add(record.data.sliced(2));
                    code = data.unicodeString(true);
                } else {
                    // The stated length is clamped to the bytes present, and quint8 keeps lengths
                    // above 127 positive.
                    code = eightBit(d + 3, std::min<qsizetype>(quint8(d[2]), n - 3));
                }
                customFormats.insert(id, CodeDateFormat(code));
            }
            break;
        // Cells refer to an XF record by its position, so the ids are appended in file order.
        case kXf:
            if (n >= 4)
                xfFormatIds.append(Read16(d + 2));
            break;
        case kBoundSheet:
            // The layout is a 4-byte offset, a visibility byte, the kind and then the name. The
            // visibility byte is not consulted, which keeps hidden sheets in the list.
            if (n >= 7) {
                const quint32 offset = Read32(d);
                const quint8 kind = quint8(d[5]);
                QString name;
                if (biff8()) {
                    ContinuedData data;
                    data.add(record.data.sliced(6));
                    name = data.unicodeString(false);
                } else {
                    name = eightBit(d + 7, std::min<qsizetype>(quint8(d[6]), n - 7));
                }
                if (kind == 0) { // worksheets only: no charts, macros or modules
                    names_.append(name);
                    // The offset is stored as read; readCells checks that a sheet really begins
                    // there.
                    sheetOffsets_.append(qsizetype(offset));
                }
            }
            break;
        case kSst:
            if (n >= 8) {
                ContinuedData data = continued(record, records);
                // Skips the count of all uses; only the count of distinct texts that follows is
                // needed.
                data.skip(4);
                const quint32 unique = data.u32();
                // The count is a claim by the file, so the reservation is limited by what could
                // fit: a text takes at least 3 bytes, two for its length and one for its flags.
                strings_.reserve(int(std::min<quint32>(unique, quint32(stream_.size() / 3))));
                for (quint32 i = 0; i < unique && !data.atEnd(); ++i) {
                    QString text = data.unicodeString(true);
                    // Texts read before the damage stay usable; cells that point past them are
                    // left empty.
                    if (data.failed())
                        break;
                    strings_.append(std::move(text));
                }
            }
            break;
        default:
            break;
        }
    }
    // A cut-off record is damage, while a stream that ends cleanly without an EOF record is
    // accepted.
    if (!sawEof && records.broken())
        return DamagedText(QStringLiteral("工作簿记录不完整"));

    xfFormats_.reserve(xfFormatIds.size());
    // A format code in the workbook takes precedence over the built-in meaning of the same id.
    for (quint16 id : xfFormatIds)
        xfFormats_.append(customFormats.contains(id) ? customFormats.value(id) : BuiltInDateFormat(id));
    return {};
}

Outcome XlsSource::readCells(int index, QVector<Cell>& cells) const
{
    cells.clear();
    if (index < 0 || index >= sheetOffsets_.size())
        return Outcome::failed(NoSuchSheetText(QString::number(index)));
    Records records(stream_, sheetOffsets_[index]);
    Record record;
    // Catches offsets that lie outside the stream or do not point at the start of a sheet.
    if (!records.next(record) || record.type != kBof)
        return Outcome::failed(DamagedText(QStringLiteral("找不到工作表“%1”的开始").arg(names_[index])));

    // Common gate for all cell records. What it drops never reaches AssembleSheet and so reads as
    // empty.
    auto add = [&](quint16 row, quint16 column, QVariant value) {
        if (column >= kMaxColumns || !value.isValid())
            return;
        // An empty text is no cell; otherwise it could widen the table or turn a blank row into
        // the heading row.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return;
        cells.append({int(row), int(column), std::move(value)});
    };

    // The sheet's own BOF is consumed above, so each further BOF opens an embedded substream and
    // only an EOF at depth 0 ends the sheet.
    int nested = 0;          // embedded chart substreams
    int pendingRow = -1;     // a formula whose text result follows in STRING
    int pendingColumn = -1;
    while (records.next(record)) {
        const char* d = record.data.data();
        const qsizetype n = record.data.size();
        if (record.type == kBof) {
            ++nested;
            continue;
        }
        if (record.type == kEof) {
            if (nested == 0)
                return Outcome::ok();
            --nested;
            continue;
        }
        // Records inside a chart describe the chart and must not become cells of the sheet.
        if (nested > 0)
            continue;
        // Stops early while cells pile up; AssembleSheet applies the same limit to the whole
        // rectangle.
        if (qint64(cells.size()) > kMaxSheetCells)
            return Outcome::failed(TooLargeText());

        switch (record.type) {
        case kLabelSst:
            if (n >= 10) {
                const quint32 at = Read32(d + 6);
                // An index past the shared texts skips the cell instead of failing the sheet.
                if (at < quint32(strings_.size()))
                    add(Read16(d), Read16(d + 2), strings_[int(at)]);
            }
            break;
        case kLabel:
        case kRString:
            if (n >= 8) {
                if (biff8()) {
                    ContinuedData data;
                    // Starts at the length field, after row, column and format; the older layout
                    // below has its length at 6 and its text at 8.
                    data.add(record.data.sliced(6));
                    const QString text = data.unicodeString(true);
                    if (!data.failed())
                        add(Read16(d), Read16(d + 2), text);
                } else {
                    add(Read16(d), Read16(d + 2), eightBit(d + 8, std::min<qsizetype>(Read16(d + 6), n - 8)));
                }
            }
            break;
        case kNumber:
            // Two bytes each for row, column and format, then the 8-byte double.
            if (n >= 14)
                add(Read16(d), Read16(d + 2), numberValue(ReadDouble(d + 6), Read16(d + 4)));
            break;
        case kRk:
            if (n >= 10)
                add(Read16(d), Read16(d + 2), numberValue(DecodeRk(Read32(d + 6)), Read16(d + 4)));
            break;
        case kMulRk:
            if (n >= 6) {
                const quint16 row = Read16(d);
                const quint16 first = Read16(d + 2);
                // Six bytes are not items: row and first column in front, last column behind. A
                // record of 24 bytes holds (24 - 6) / 6 = 3 items, which fill columns 2 to 4 when
                // the first is 2.
                const qsizetype count = (n - 6) / 6;
                for (qsizetype i = 0; i < count; ++i) {
                    const char* item = d + 4 + i * 6;
                    add(row, quint16(first + i), numberValue(DecodeRk(Read32(item + 2)), Read16(item)));
                }
            }
            break;
        case kBoolErr:
            if (n >= 8 && d[7] == 0) // an error value reads as empty
                add(Read16(d), Read16(d + 2), d[6] != 0);
            break;
        case kFormula:
            // A new formula cancels a text still awaited, so a later STRING cannot land in the
            // wrong cell.
            pendingRow = -1;
            if (n >= 14) {
                const quint16 row = Read16(d);
                const quint16 column = Read16(d + 2);
                const char* result = d + 6;
                // The result takes 8 bytes. With both top bytes 0xFF it would be a NaN as a
                // double, so the pattern is free to mark other results, whose kind is in the first
                // byte.
                if (quint8(result[6]) == 0xFF && quint8(result[7]) == 0xFF) {
                    switch (result[0]) {
                    case 0: // text, in the STRING record that follows
                        pendingRow = row;
                        pendingColumn = column;
                        break;
                    case 1:
                        add(row, column, result[2] != 0);
                        break;
                    default: // error or empty text
                        break;
                    }
                } else {
                    add(row, column, numberValue(ReadDouble(result), Read16(d + 4)));
                }
            }
            break;
        case kString:
            if (pendingRow >= 0 && n >= 2) {
                if (biff8()) {
                    // A long text runs on into CONTINUE records, which are consumed here along
                    // with it.
                    ContinuedData data = continued(record, records);
                    const QString text = data.unicodeString(true);
                    if (!data.failed())
                        add(quint16(pendingRow), quint16(pendingColumn), text);
                } else {
                    add(quint16(pendingRow), quint16(pendingColumn),
                        eightBit(d + 2, std::min<qsizetype>(Read16(d), n - 2)));
                }
            }
            // One STRING serves one formula; another without a waiting formula is ignored.
            pendingRow = -1;
            break;
        default:
            break;
        }
    }
    // The stream ended before the sheet's EOF: keep what was read when the
    // records themselves were whole.
    if (records.broken())
        return Outcome::failed(DamagedText(QStringLiteral("工作表“%1”的记录不完整").arg(names_[index])));
    return Outcome::ok();
}

} // namespace

// Returns null on failure and writes the message to error, which must point to a string. On
// success error is left untouched.
std::unique_ptr<Workbook::Source> OpenXlsSource(const QString& path, QString* error)
{
    auto source = std::make_unique<XlsSource>();
    if (QString failure = source->load(path); !failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    return source;
}

} // namespace sheets_detail
