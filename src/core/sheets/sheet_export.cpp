/*
 * Ties the save dialog to the format writers and gives those writers their shared helpers. One
 * list, kFormats, drives the dialog filter, the extensions and the lookups from a filter entry or
 * file name back to a format, which WriteSheetFile then switches on. The helpers in sheets_detail
 * check a table's shape, strip characters XML forbids, cut text and buffer output.
 * BufferedSaveFile expects open, then the writes, then finish, and the target is replaced only
 * when finish commits. CheckTableShape, open and finish return a message, where empty text means
 * success.
 */
#include "core/sheets/sheet_export.h"

#include "core/common/file_names.h"
#include "core/sheets/export_support.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct FormatEntry {
    ExportFormat format;
    const char16_t* description;
    const char16_t* extension; // as written, lower case
};

// In the order of the dialog's filter and of ExportFormat.
constexpr FormatEntry kFormats[] = {
    {ExportFormat::Xlsx, u"Excel2007 文件", u"xlsx"},
    {ExportFormat::Xls, u"Excel2003 文件", u"xls"},
    {ExportFormat::Txt, u"文本文件", u"txt"},
    {ExportFormat::Html, u"HTML文件", u"html"},
    {ExportFormat::Xml, u"XML文件", u"xml"},
};

// ExportFormatForFilter compares a chosen entry with this exact text, so the dialog's filter and
// the lookup must both be built here.
QString FilterEntry(const FormatEntry& entry)
{
    const QString lower = QString::fromUtf16(entry.extension).toLower();
    return QString::fromUtf16(entry.description) + "(*." + lower + " *." + lower.toUpper() + ")";
}

} // namespace

QString ExportSucceededText(const QString& fileName)
{
    return QStringLiteral("导出成功！已保存到本机电脑上：") + fileName;
}

QString ExportFileName(const QString& caption, const QDateTime& now)
{
    return FileNamePart(caption) + "_" + now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QStringList ExportFilterEntries()
{
    QStringList entries;
    for (const auto& entry : kFormats)
        entries.append(FilterEntry(entry));
    return entries;
}

QString ExportFileFilter()
{
    return ExportFilterEntries().join(QStringLiteral(";;"));
}

QString ExportDefaultSuffix()
{
    return ExportExtension(ExportFormat::Xlsx);
}

std::optional<ExportFormat> ExportFormatForFilter(const QString& filterEntry)
{
    const QString wanted = filterEntry.trimmed();
    for (const auto& entry : kFormats) {
        if (FilterEntry(entry) == wanted)
            return entry.format;
    }
    return std::nullopt;
}

std::optional<ExportFormat> ExportFormatForFileName(const QString& fileName)
{
    // The suffix is what follows the last dot: "a.b.XLS" gives Xls, and a name without a dot
    // matches no entry.
    const QString suffix = QFileInfo(fileName).suffix();
    for (const auto& entry : kFormats) {
        if (suffix.compare(QString::fromUtf16(entry.extension), Qt::CaseInsensitive) == 0)
            return entry.format;
    }
    return std::nullopt;
}

QString ExportExtension(ExportFormat format)
{
    for (const auto& entry : kFormats) {
        if (entry.format == format)
            return QString::fromUtf16(entry.extension);
    }
    return {};
}

QString ExportFileNameWithExtension(const QString& fileName, ExportFormat format)
{
    // nullopt equals no format, so an unknown or absent extension goes on to the append. For Xlsx,
    // "report.xls" becomes "report.xls.xlsx", and "report." becomes "report.xlsx" without a second
    // dot.
    if (ExportFormatForFileName(fileName) == format)
        return fileName;
    QString name = fileName;
    if (!name.endsWith(u'.'))
        name += u'.';
    return name + ExportExtension(format);
}

Outcome WriteSheetFile(const QString& path, ExportFormat format, const SheetTable& table)
{
    // There is no default label, so a compiler can warn about a format added without a case here.
    // A value outside the enum reaches the message below.
    switch (format) {
    case ExportFormat::Xlsx: return WriteXlsx(path, table);
    case ExportFormat::Xls: return WriteXls(path, table);
    case ExportFormat::Txt: return WriteTxt(path, table);
    case ExportFormat::Html: return WriteHtml(path, table);
    case ExportFormat::Xml: return WriteXml(path, table);
    }
    return Outcome::failed(sheets_detail::WriteFailedText(path, QStringLiteral("未知的文件格式")));
}

namespace sheets_detail {

QString WriteFailedText(const QString& path, const QString& reason)
{
    QString text = QStringLiteral("导出失败！无法写入文件：") + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QStringLiteral("（") + reason + QStringLiteral("）");
    return text;
}

// Writers call this before opening the file. Those without a column limit pass INT_MAX, which
// leaves only the check for missing captions.
QString CheckTableShape(const SheetTable& table, int maxColumns, const QString& formatName)
{
    if (table.captions.isEmpty())
        return QStringLiteral("导出失败！表格中没有可导出的列。");
    if (table.captions.size() > maxColumns)
        return QStringLiteral("导出失败！%1 文件每个工作表最多%2列，当前表格有%3列，请选择其他文件格式。")
            .arg(formatName)
            .arg(maxColumns)
            .arg(table.captions.size());
    return {};
}

QString XmlSafeText(const QString& text)
{
    // Fast path: almost every text is clean.
    bool clean = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate is not wrong in itself; it only sends the text to the slow path, where pairs
        // are checked.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || c.isSurrogate() || u >= 0xFFFE) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;

    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        if (u >= 0xFFFE)
            continue;
        if (c.isHighSurrogate()) {
            // A complete pair is copied whole and ++i steps over its second half. A lone half is
            // dropped, as it stands for no character.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out.append(c);
    }
    return out;
}

QString CutText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    // If the last kept unit is the first half of a surrogate pair, one unit less is taken, so the
    // result can be limit - 1 long.
    int n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

BufferedSaveFile::BufferedSaveFile(const QString& path)
    : path_(path)
    , file_(path)
{
}

QString BufferedSaveFile::open()
{
    const QFileInfo info(path_);
    if (!info.dir().exists())
        return WriteFailedText(path_, QStringLiteral("文件夹不存在"));
    if (info.isDir())
        return WriteFailedText(path_, QStringLiteral("这是一个文件夹"));
    if (!file_.open(QIODevice::WriteOnly))
        return WriteFailedText(path_, file_.errorString());
    buffer_.reserve(1 << 20);
    return {};
}

void BufferedSaveFile::write(const QByteArray& bytes)
{
    buffer_.append(bytes);
    if (buffer_.size() >= (1 << 20))
        flush();
}

void BufferedSaveFile::flush()
{
    // After the first failed or short write nothing more is written, but the buffer is still
    // cleared, so memory stays bounded while the caller carries on. finish() reports the failure.
    if (!buffer_.isEmpty() && !failed_ && file_.write(buffer_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

QString BufferedSaveFile::finish()
{
    flush();
    if (failed_) {
        // The reason is read first because the calls below can change the error. After
        // cancelWriting(), commit() discards the temporary file and leaves the target as it was.
        const QString reason = file_.errorString();
        file_.cancelWriting();
        file_.commit();
        return WriteFailedText(path_, reason);
    }
    if (!file_.commit())
        return WriteFailedText(path_, file_.errorString());
    return {};
}

} // namespace sheets_detail
