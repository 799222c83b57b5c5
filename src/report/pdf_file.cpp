/*
 * Writes the object structure of a PDF to a device in one forward pass, never seeking back. A
 * caller reserves a number, may refer to it at once, and writes the object later; its byte offset
 * is noted then and goes into the cross-reference table in finish(). A failed write is remembered
 * in ok_, and everything after it is dropped.
 */
#include "report/pdf_file.h"

#include <charconv>
#include <cmath>
#include <zlib.h>

namespace report::pdf {

NumberText FormatPdfNumber(double value)
{
    NumberText n;
    if (!std::isfinite(value))
        value = 0;
    // Fixed point, since PDF numbers have no exponent: 12.3456 becomes 12346 and then 12.346,
    // while -0.0004 rounds to 0 and loses its sign.
    long long thousandths = std::llround(value * 1000.0);
    if (thousandths < 0) {
        // Written by hand because -0.5 has the integer part 0, which carries no sign.
        n.text[n.length++] = '-';
        thousandths = -thousandths;
    }
    char* const end = n.text + sizeof n.text;
    n.length = int(std::to_chars(n.text + n.length, end, thousandths / 1000).ptr - n.text);
    int fraction = int(thousandths % 1000);
    if (fraction == 0)
        return n;
    const char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    int count = 3;
    // Drops trailing zeros, so 1500 thousandths end up as 1.5. The fraction is not zero here,
    // which ends the loop in time.
    while (digits[count - 1] == '0')
        --count;
    n.text[n.length++] = '.';
    for (int i = 0; i < count; ++i)
        n.text[n.length++] = digits[i];
    return n;
}

// UTF-16 in hex after a byte order mark: A4 becomes <FEFF00410034>. Nothing needs escaping this
// way, and a surrogate pair is simply two units.
QByteArray TextString(const QString& text)
{
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

PdfFile::PdfFile(QIODevice& device) : device_(device), deflaters_(std::make_unique<Deflaters>())
{
    // The comment with four bytes above 127 tells other programs that the file is binary.
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

int PdfFile::reserve()
{
    // Numbers start at 1, so object n is at index n - 1. The -1 stands until startObject notes the
    // real offset.
    offsets_.append(-1);
    return int(offsets_.size());
}

void PdfFile::write(QByteArrayView bytes)
{
    if (!ok_)
        return;
    if (device_.write(bytes.data(), bytes.size()) != bytes.size())
        ok_ = false;
    // Counts from the header, so offsets do not depend on where the device stood.
    position_ += bytes.size();
}

void PdfFile::startObject(int id)
{
    offsets_[id - 1] = position_;
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfFile::writeObject(int id, const QByteArray& body)
{
    startObject(id);
    write(body);
    write("\nendobj\n");
}

// One zlib stream per level for the whole file: setting one up costs more
// than deflating a page.
struct PdfFile::Deflaters {
    z_stream streams[2] = {};
    bool ready[2] = {false, false};

    ~Deflaters()
    {
        for (int i = 0; i < 2; ++i)
            if (ready[i])
                deflateEnd(&streams[i]);
    }

    QByteArray packed; // kept from stream to stream

    // The data deflated (valid until the next call), or empty when zlib failed.
    QByteArrayView pack(QByteArrayView data, Deflate level)
    {
        const int i = level == Deflate::Fast ? 0 : 1;
        z_stream& z = streams[i];
        if (!ready[i]) {
            if (deflateInit(&z, level == Deflate::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) != Z_OK)
                return {};
            ready[i] = true;
        } else if (deflateReset(&z) != Z_OK) {
            return {};
        }
        // Room for the worst case lets a single call finish the stream; anything but Z_STREAM_END
        // counts as failure.
        packed.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        if (::deflate(&z, Z_FINISH) != Z_STREAM_END)
            return {};
        return QByteArrayView(packed.constData(), qsizetype(z.total_out));
    }
};

PdfFile::~PdfFile() = default;

void PdfFile::writeStream(int id, const QByteArray& entries, QByteArrayView data, Deflate deflate)
{
    const QByteArrayView packed = data.isEmpty() ? QByteArrayView() : deflaters_->pack(data, deflate);
    startObject(id);
    // Empty data, or data zlib failed on, is written plain without the filter entry. Length covers
    // the data alone, not the line break before endstream.
    if (!packed.isEmpty()) {
        write("<<" + entries + " /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + ">>\nstream\n");
        write(packed);
    } else {
        write("<<" + entries + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n");
        write(data);
    }
    write("\nendstream\nendobj\n");
}

bool PdfFile::finish(int catalogId, int infoId)
{
    const qint64 xref = position_;
    // Entry 0 heads the list of free objects, so the table has one more entry than there are
    // objects. Each entry must be exactly 20 bytes long, as readers jump to it by number.
    QByteArray table = "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets_) {
        if (offset < 0) {
            // This also silences the writes below, so no trailer follows an incomplete table.
            ok_ = false; // a reserved object was never written
            break;
        }
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    write(table);
    write("trailer\n<</Size " + QByteArray::number(offsets_.size() + 1) + " /Root " + QByteArray::number(catalogId)
          + " 0 R /Info " + QByteArray::number(infoId) + " 0 R>>\nstartxref\n" + QByteArray::number(xref)
          + "\n%%EOF\n");
    return ok_;
}

} // namespace report::pdf
