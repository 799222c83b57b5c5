/*
 * Turns the records of the crash test into tab-separated UTF-8 lines and back, and carries them
 * through an append-only file that outlives a killed writer. FormatRecord and ParseRecord mirror
 * each other field by field, so a change to one needs the same change in the other.
 * JournalWriter::append puts a batch of lines on disk, and ReadNewRecords later picks up what
 * follows its caller's offset and drops a line without an end. SummariseLines and the Same
 * functions settle when two receipts count as holding the same.
 */
#include "crash/crash_journal.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace crash {

namespace {

// Indexed by the number of the OpKind, so the order here must follow the enum. OpFromName reads
// the same names back from the side file.
const std::array<const char*, kOpKinds> kOpNames{"new", "edit", "void", "restore", "delete", "print"};

// Doubles written so that they read back to the same value.
QString ExactNumber(double value)
{
    // Seventeen significant digits are enough to tell any two doubles apart: 0.1 is written as
    // 0.10000000000000001 and reads back as the same double.
    return QString::number(value, 'g', 17);
}

// Texts go into a tab-separated line: no tabs, no line breaks.
QString FieldText(const QString& text)
{
    QString out = text;
    // Each such character becomes one blank. A tab left in a failure message would shift the
    // fields behind it, and a line break would split the record in two.
    for (QChar& c : out)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return out;
}

QString TypeLetter(RecordType type)
{
    switch (type) {
    case RecordType::Start: return QStringLiteral("S");
    case RecordType::Intent: return QStringLiteral("I");
    case RecordType::Commit: return QStringLiteral("C");
    case RecordType::Fail: return QStringLiteral("F");
    }
    return {};
}

std::optional<RecordType> TypeFromLetter(const QString& letter)
{
    // Goes through TypeLetter, so the letters are spelled in one place. An empty or unknown letter
    // gives no type.
    for (RecordType t : {RecordType::Start, RecordType::Intent, RecordType::Commit, RecordType::Fail})
        if (TypeLetter(t) == letter)
            return t;
    return std::nullopt;
}

QStringList ContentFields(const std::optional<ReceiptContent>& content)
{
    // A single "-" stands for no content, otherwise six fields follow in the order
    // ContentFromFields reads them.
    if (!content)
        return {QStringLiteral("-")};
    return {QString::number(content->lines.lines), ExactNumber(content->lines.amtSum),
            ExactNumber(content->lines.qtySum), content->lines.digest, ExactNumber(content->totalAmt),
            ExactNumber(content->totalQty)};
}

std::optional<ReceiptContent> ContentFromFields(const QStringList& f, int from)
{
    // value() gives an empty text past the end of the list, so a line that stops early also ends
    // here without content instead of reading beyond its fields.
    if (f.value(from) == u"-" || f.size() < from + 6)
        return std::nullopt;
    ReceiptContent c;
    c.lines.lines = f[from].toInt();
    c.lines.amtSum = f[from + 1].toDouble();
    c.lines.qtySum = f[from + 2].toDouble();
    c.lines.digest = f[from + 3];
    c.totalAmt = f[from + 4].toDouble();
    c.totalQty = f[from + 5].toDouble();
    return c;
}

// Writes all of bytes, going on after short writes and interruptions.
void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure too, otherwise the loop could go round forever
        // without progress.
        if (n <= 0)
            throw std::runtime_error(std::string("side file write failed: ") + std::strerror(errno));
        done += n;
    }
}

} // namespace

QString OpName(OpKind kind)
{
    return QString::fromLatin1(kOpNames[size_t(kind)]);
}

std::optional<OpKind> OpFromName(const QString& name)
{
    for (OpKind kind : kAllOps)
        if (OpName(kind) == name)
            return kind;
    return std::nullopt;
}

LinesContent SummariseLines(const QVector<LineValues>& lines)
{
    LinesContent c;
    QStringList texts;
    for (const LineValues& line : lines) {
        ++c.lines;
        c.amtSum += line.amt;
        c.qtySum += line.qty;
        texts << line.name + u'|' + ExactNumber(line.qty) + u'|' + ExactNumber(line.price) + u'|'
                + ExactNumber(line.amt);
    }
    // Sorting makes the digest independent of the order in which the lines were read. No lines at
    // all still give a digest, that of the empty text, so an empty digest is left to mean "not
    // read".
    texts.sort();
    c.digest = QString::fromLatin1(
        QCryptographicHash::hash(texts.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return c;
}

bool SameAmount(double a, double b)
{
    // Half of the last decimal: 10.004 and 10.00 are the same amount, 10.01 and 10.00 are not.
    return std::fabs(a - b) < 0.005;
}

bool SameQuantity(double a, double b)
{
    // The tolerance grows with the quantity but not below 1e-6: at 2000 it is 0.002, at 0.5 it
    // stays 0.000001.
    return std::fabs(a - b) < 1e-6 * std::max(1.0, std::fabs(a));
}

bool SameContent(const ReceiptContent& a, const ReceiptContent& b)
{
    // Where one side has no digest, the line count, sums and totals still have to agree.
    const bool sameDigest = a.lines.digest.isEmpty() || b.lines.digest.isEmpty() || a.lines.digest == b.lines.digest;
    return a.lines.lines == b.lines.lines && sameDigest && SameAmount(a.lines.amtSum, b.lines.amtSum)
        && SameQuantity(a.lines.qtySum, b.lines.qtySum) && SameAmount(a.totalAmt, b.totalAmt)
        && SameQuantity(a.totalQty, b.totalQty);
}

QString DescribeContent(const ReceiptContent& c)
{
    return QStringLiteral("%1 lines (digest %2), line sum %3, totalamt %4, totalqty %5")
        .arg(c.lines.lines)
        .arg(c.lines.digest)
        .arg(c.lines.amtSum, 0, 'f', 2)
        .arg(c.totalAmt, 0, 'f', 2)
        .arg(c.totalQty);
}

QString FormatRecord(const Record& r)
{
    QStringList f{TypeLetter(r.type)};
    // The content starts at field 4 of an intent line and at field 6 of a commit line, where
    // number and billstate come first. ParseRecord counts on these positions.
    switch (r.type) {
    case RecordType::Start:
        f << FieldText(r.text);
        break;
    case RecordType::Intent:
        f << OpName(r.op) << r.opId << QString::number(r.key) << ContentFields(r.content);
        break;
    case RecordType::Commit:
        f << OpName(r.op) << r.opId << QString::number(r.key) << FieldText(r.billCode) << QString::number(r.state)
          << ContentFields(r.content);
        break;
    case RecordType::Fail:
        f << OpName(r.op) << r.opId << FieldText(r.text);
        break;
    }
    return f.join(u'\t');
}

std::optional<Record> ParseRecord(const QString& line)
{
    const QStringList f = line.split(u'\t');
    const std::optional<RecordType> type = TypeFromLetter(f.value(0));
    if (!type)
        return std::nullopt;
    Record r;
    r.type = *type;
    if (r.type == RecordType::Start) {
        r.text = f.value(1);
        return r;
    }
    const std::optional<OpKind> op = OpFromName(f.value(1));
    // Type, operation, id and one more field are the least that a line other than a start line
    // has.
    if (!op || f.size() < 4)
        return std::nullopt;
    r.op = *op;
    r.opId = f[2];
    if (r.type == RecordType::Fail) {
        r.text = f.value(3);
        return r;
    }
    bool ok = false;
    r.key = f[3].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (r.type == RecordType::Commit) {
        r.billCode = f.value(4);
        r.state = f.value(5).toInt();
        r.content = ContentFromFields(f, 6);
    } else {
        r.content = ContentFromFields(f, 4);
    }
    return r;
}

JournalWriter::JournalWriter(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_APPEND puts each write at the current end of the file, also after ReadNewRecords has
    // shortened it.
    fd_ = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error(std::string("cannot open the side file: ") + std::strerror(errno));
}

JournalWriter::~JournalWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void JournalWriter::append(const QList<Record>& records)
{
    QByteArray bytes;
    // The batch goes out as one buffer, so a kill during the write leaves whole lines followed by
    // at most one cut line.
    for (const Record& r : records)
        bytes += FormatRecord(r).toUtf8() + '\n';
    WriteAll(fd_, bytes);
    if (::fsync(fd_) != 0)
        throw std::runtime_error(std::string("side file fsync failed: ") + std::strerror(errno));
}

QList<Record> ReadNewRecords(const QString& path, qint64& offset, int& cutLines, QStringList& badLines)
{
    QFile file(path);
    // Writing is needed for the resize below. When the file cannot be opened, offset stays where
    // it was and no records come back.
    if (!file.open(QIODevice::ReadWrite))
        return {};
    file.seek(offset);
    QByteArray bytes = file.readAll();
    // Without any line break lastIndexOf gives -1 and end is 0, so the whole rest counts as cut.
    // With 10 bytes read and the last break at index 6, end is 7 and 3 bytes go.
    const qsizetype end = bytes.lastIndexOf('\n') + 1;
    if (end < bytes.size()) {
        // The kill came in the middle of a write: that line never was.
        ++cutLines;
        bytes.truncate(end);
        // The file itself must shrink too, or the first line of the next child would be glued to
        // the fragment.
        file.resize(offset + end);
    }
    offset += end;
    QList<Record> records;
    for (const QByteArray& line : bytes.split('\n')) {
        // split() leaves an empty piece behind the last line break.
        if (line.isEmpty())
            continue;
        const QString text = QString::fromUtf8(line);
        if (const std::optional<Record> r = ParseRecord(text))
            records << *r;
        else
            badLines << text;
    }
    return records;
}

} // namespace crash
