/*
 * Tells the kind of workbook from the file's first eight bytes, hands the file to the matching
 * source, and turns the sparse cells that source delivers into a rectangular table. A sheet can be
 * read only after open has succeeded: readSheet turns the name into an index, the source fills a
 * cell list for that index, and AssembleSheet lays it out with unique column names. The date
 * helpers give numbers their type while the source is reading, and SheetValueText later relies on
 * that type, for headings too.
 */
#include "core/sheets/workbook_reader.h"

#include "core/sheets/compound_file.h"
#include "core/sheets/reader_support.h"
#include "core/sheets/sheet_table.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace sheets_detail {

QString MissingFileText()
{
    return QStringLiteral("文件不存在或无法打开。");
}

QString NotAWorkbookText()
{
    return QStringLiteral("文件不是Excel工作簿（.xls或.xlsx格式），或者文件已损坏。");
}

QString PasswordProtectedText()
{
    return QStringLiteral("工作簿设有打开密码（文件已加密），请先在Excel中取消密码后再导入。");
}

QString DamagedText(const QString& detail)
{
    return QStringLiteral("工作簿已损坏，无法读取（%1）。").arg(detail);
}

QString NoSheetsText()
{
    return QStringLiteral("工作簿中没有工作表。");
}

QString NoSuchSheetText(const QString& name)
{
    return QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(name);
}

QString EmptySheetText(const QString& name)
{
    return QStringLiteral("工作表“%1”中没有数据。").arg(name);
}

QString TooLargeText()
{
    return QStringLiteral("工作表太大，无法读取。");
}

// Used for format ids that have no format code in the workbook. Ids not listed give None, so their
// numbers stay plain doubles.
DateFormat BuiltInDateFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57
        || id == 58)
        return DateFormat::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return DateFormat::Time;
    if (id == 22)
        return DateFormat::DateTime;
    return DateFormat::None;
}

// Collects three flags in one pass over the code and combines them at the end. "yyyy-mm-dd hh:mm"
// sets all three and gives DateTime; "mm:ss" sets month and time but not date, so it gives Time.
DateFormat CodeDateFormat(const QString& code)
{
    bool date = false;
    bool month = false;
    bool time = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Only the first section decides; later sections apply to other kinds of value, such as
        // negative numbers or text.
        if (c == u';')
            break;
        // Quoted text is literal, so its letters must not count as date parts. An unclosed quote
        // ends the scan with the flags found so far.
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        // These three take the following character as their argument, so a letter there is no date
        // part either.
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        // Brackets are skipped whole because names inside them hold misleading letters: the d of
        // [Red] would otherwise make the format a date. The listed elapsed-time forms are the
        // exception.
        if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"mm" || inner == u"ss")
                time = true;
            i = end;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'y':
        case u'd':
            date = true;
            break;
        case u'm':
            month = true;
            break;
        case u'h':
        case u's':
            time = true;
            break;
        default:
            break;
        }
    }
    // A lone "m" is a month unless a time is shown (then it is minutes).
    if (month && !time)
        date = true;
    if (date && time)
        return DateFormat::DateTime;
    if (date)
        return DateFormat::Date;
    if (time)
        return DateFormat::Time;
    return DateFormat::None;
}

// The type of the returned variant carries the format onwards. A serial that gives no valid moment
// stays a double, so the value is not lost.
QVariant DateValue(double number, DateFormat format, bool date1904)
{
    if (format == DateFormat::None)
        return number;
    const QDateTime moment = DateTimeFromSerial(number, date1904);
    if (!moment.isValid())
        return number;
    switch (format) {
    case DateFormat::Date: return moment.date();
    case DateFormat::Time: return moment.time();
    default: return moment;
    }
}

// Works in two passes: the first finds the used rectangle, the second places the cells. With cells
// in 0-based rows 2 to 5 and columns 0 to 3, row 2 gives 4 headings, and 3 records follow.
Outcome AssembleSheet(const QString& name, const QVector<Workbook::Source::Cell>& cells, SheetData& out)
{
    out = SheetData{};
    out.name = name;
    if (cells.isEmpty())
        return Outcome::failed(EmptySheetText(name));

    int headerRow = INT_MAX;
    int lastRow = 0;
    int lastColumn = 0;
    for (const auto& cell : cells) {
        headerRow = std::min(headerRow, cell.row);
        lastRow = std::max(lastRow, cell.row);
        lastColumn = std::max(lastColumn, cell.column);
    }
    const int columns = lastColumn + 1;
    const int records = lastRow - headerRow;
    // Must come before the resizing below, since two distant cells are enough to demand a huge
    // rectangle. The product is taken in 64 bits so that it cannot overflow an int.
    if (qint64(records + 1) * columns > kMaxSheetCells)
        return Outcome::failed(TooLargeText());

    QVector<QVariant> headings(columns);
    out.rows.resize(records);
    for (auto& row : out.rows)
        row.resize(columns);
    for (const auto& cell : cells) {
        if (cell.row == headerRow)
            headings[cell.column] = cell.value;
        else
            out.rows[cell.row - headerRow - 1][cell.column] = cell.value;
    }

    // A repeated heading gets the first free number: "名称", "名称1", "名称2", …
    // Each heading remembers where its numbers go on, so many copies of one
    // heading cost no more than as many different ones.
    QSet<QString> taken;
    // Maps a heading to the next number to try for it.
    QHash<QString, int> nextNumber;
    for (int c = 0; c < columns; ++c) {
        QString heading = SheetValueText(headings[c]).trimmed();
        // The substitute name takes part in the duplicate check below like any other heading.
        if (heading.isEmpty())
            heading = QStringLiteral("F%1").arg(c + 1);
        if (taken.contains(heading)) {
            int n = nextNumber.value(heading, 1);
            // A number can already be in use by a real heading: "A", "A1", "A" skips the taken
            // "A1" and names the third column "A2".
            while (taken.contains(heading + QString::number(n)))
                ++n;
            nextNumber.insert(heading, n + 1);
            heading += QString::number(n);
        }
        taken.insert(heading);
        out.columnNames.append(heading);
    }
    // One step from the heading to the first record and one from 0-based to 1-based: headings in
    // 0-based row 2 put rows[0] in sheet row 4.
    out.firstRowNumber = headerRow + 2;
    return Outcome::ok();
}

} // namespace sheets_detail

using namespace sheets_detail;


Workbook::Workbook() = default;
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

// The members are set only after every check has passed, and close runs first, so a failed open
// leaves the workbook closed rather than showing the previous file.
Outcome Workbook::open(const QString& path)
{
    close();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return Outcome::failed(MissingFileText());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failed(MissingFileText());
    const QByteArray head = file.read(8);
    file.close();

    QString error;
    std::unique_ptr<Source> source;
    if (HasCompoundFileSignature(head)) {
        // Office 2007 files with an opening password are compound files too.
        CompoundFileReader container;
        // A container that cannot be opened is not reported here; OpenXlsSource opens the file
        // again and supplies the message. Encrypted .xls files are also left to it, as they show
        // up only in the records.
        if (container.open(path)) {
            const QStringList entries = container.entryNames();
            if (entries.contains(QStringLiteral("EncryptedPackage"), Qt::CaseInsensitive)
                || entries.contains(QStringLiteral("EncryptionInfo"), Qt::CaseInsensitive))
                return Outcome::failed(PasswordProtectedText());
        }
        source = OpenXlsSource(path, &error);
    } else if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        // The second signature is that of a zip without entries.
        source = OpenXlsxSource(path, &error);
    } else {
        return Outcome::failed(NotAWorkbookText());
    }
    if (!source)
        return Outcome::failed(error.isEmpty() ? NotAWorkbookText() : error);
    // Possible for an .xls file that holds only chart sheets, because its source lists worksheets
    // alone.
    if (source->sheetNames().isEmpty())
        return Outcome::failed(NoSheetsText());
    source_ = std::move(source);
    path_ = path;
    return Outcome::ok();
}

void Workbook::close()
{
    source_.reset();
    path_.clear();
}

bool Workbook::isOpen() const
{
    return source_ != nullptr;
}

QString Workbook::path() const
{
    return path_;
}

QStringList Workbook::sheetNames() const
{
    return source_ ? source_->sheetNames() : QStringList{};
}

// Clears out first, so no rows of an earlier sheet survive a failure.
Outcome Workbook::readSheet(const QString& sheetName, SheetData& out) const
{
    out = SheetData{};
    if (!source_)
        return Outcome::failed(NotAWorkbookText());
    // The match is exact and case-sensitive, and the first of several equal names wins. The
    // position doubles as the source's sheet index, so a source must keep its names in index
    // order.
    const int index = int(source_->sheetNames().indexOf(sheetName));
    if (index < 0)
        return Outcome::failed(NoSuchSheetText(sheetName));
    QVector<Source::Cell> cells;
    if (Outcome read = source_->readCells(index, cells); !read.isOk())
        return read;
    return AssembleSheet(sheetName, cells, out);
}

QString SheetValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        double v = value.toDouble();
        if (v == 0)
            return QStringLiteral("0");
        // Whole numbers are printed as integers, 1200.0 as "1200". The bound keeps the cast within
        // qint64 and sends infinities and NaN to the line below.
        if (std::fabs(v) < 1e15 && v == std::trunc(v))
            return QString::number(qint64(v));
        // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
        return QString::number(v, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return SheetDateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return SheetDateTimeText(moment.date(), moment.time());
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return value.toString();
    }
}
