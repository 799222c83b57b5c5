/*
 * Turns row set values into typed cells and typed cells into the text, serial numbers, sheet names
 * and column widths of an export. SheetTableFromRowSet picks columns and rows and gives each
 * column a kind; ResolveSheetCell reads one value by that kind, and SheetCellText renders the
 * resulting cell. A value the kind cannot read falls back to a text cell, so it is still exported.
 * Dates pass through one parser and one pair of serial conversions, which share the day base and
 * range limits below. No state is kept between calls.
 */
#include "core/sheets/sheet_table.h"

#include "core/common/amounts.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Day 0 of the serial numbers from 1900-03-01 on (the phantom 1900-02-29
// shifts every later day by one).
const QDate kSerialBase(1899, 12, 30);
// From this day on, counting from kSerialBase agrees with the spreadsheet: 1900-03-01 is day 61.
// One day earlier the count would give 60 where the spreadsheet has 59, so earlier dates are not
// written as serials.
const QDate kFirstSerialDate(1900, 3, 1);
const QDate kLastSerialDate(9999, 12, 31);
constexpr qint64 kSecondsPerDay = 86400;

// Reads a run of 1..max digits at pos, moving pos past them.
int DigitRun(const QString& text, int& pos, int max, bool* ok)
{
    // Only ASCII digits count. ok is cleared when no digit is found but never set, so a caller can
    // make several calls and test it once.
    int value = 0;
    int count = 0;
    while (pos < text.size() && count < max && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
        value = value * 10 + (text.at(pos).unicode() - u'0');
        ++pos;
        ++count;
    }
    if (count == 0)
        *ok = false;
    return value;
}

// nullopt means the text is no recognised flag; ResolveSheetCell then keeps it as text.
std::optional<bool> BooleanFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"是")
        return true;
    if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"否")
        return false;
    return std::nullopt;
}

QString AsText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return SheetDateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return SheetDateTimeText(moment.date(), moment.time());
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Takes the same route as a number column without fixed decimals, so 2.0 in a text column
        // reads "2" and 12.5 reads "12.5".
        return SheetCellText(SheetColumnKind::number(), ResolveSheetCell(SheetColumnKind::number(), value));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return value.toString();
    }
}

// Empty text yields an Empty cell rather than a Text cell, so the writers treat it like a null
// value.
SheetCell TextCell(const QString& text)
{
    SheetCell cell;
    if (!text.isEmpty()) {
        cell.type = SheetCell::Type::Text;
        cell.text = text;
    }
    return cell;
}

QString FormatNumber(double value, int decimals)
{
    // Negative zero compares equal to 0, so the assignment removes its sign.
    if (value == 0)
        value = 0; // no "-0"
    if (decimals >= 0 && decimals <= 6)
        return AmountText(value, decimals); // halves away from zero, as amounts are rounded everywhere
    // Digits are capped at 15, about as many as a double holds reliably.
    if (decimals > 6)
        return QString::number(value, 'f', std::min(decimals, 15));
    // Whole numbers below 1e15 fit a qint64 exactly and are printed without a point or exponent.
    // Others get 15 significant digits, which hides binary noise: 0.1 + 0.2 shows as "0.3". From
    // 1e15 on an exponent can appear, as in "1e+15".
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

} // namespace

bool IsSerialDateRange(const QDate& date)
{
    return date.isValid() && date >= kFirstSerialDate && date <= kLastSerialDate;
}

double SerialFromDateTime(const QDateTime& moment)
{
    return SerialFromDateAndTime(moment.date(), moment.time());
}

double SerialFromDateAndTime(const QDate& date, const QTime& time)
{
    // An invalid time counts as midnight. The time is a fraction of a day, so 1900-03-01 06:00 is
    // 61 + 21600 / 86400 = 61.25.
    const double seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000.0 : 0.0;
    return double(kSerialBase.daysTo(date)) + seconds / double(kSecondsPerDay);
}

namespace {

// Fills exactly count places from the right, with leading zeros: 7 in two places gives "07". The
// value must not be negative, since the remainder would then give characters below '0'.
void PutDigits(char16_t* at, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        at[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

QString SheetDateText(const QDate& date)
{
    // The array has no terminating zero, so its length must be passed to fromUtf16. The offsets 0,
    // 5 and 8 skip the hyphens.
    char16_t text[10] = {0, 0, 0, 0, u'-', 0, 0, u'-', 0, 0};
    PutDigits(text, date.year(), 4);
    PutDigits(text + 5, date.month(), 2);
    PutDigits(text + 8, date.day(), 2);
    return QString::fromUtf16(text, 10);
}

QString SheetDateTimeText(const QDate& date, const QTime& time)
{
    char16_t text[19] = {0, 0, 0, 0, u'-', 0, 0, u'-', 0, 0, u' ', 0, 0, u':', 0, 0, u':', 0, 0};
    PutDigits(text, date.year(), 4);
    PutDigits(text + 5, date.month(), 2);
    PutDigits(text + 8, date.day(), 2);
    PutDigits(text + 11, time.hour(), 2);
    PutDigits(text + 14, time.minute(), 2);
    PutDigits(text + 17, time.second(), 2);
    return QString::fromUtf16(text, 19);
}

QDateTime DateTimeFromSerial(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return {};
    // Rounding to whole seconds comes before the split into day and time, so a carry reaches the
    // day: 0.999999 is 86399.91 seconds, rounds to 86400 and becomes day 1 at 00:00:00 instead of
    // an impossible 24:00:00.
    const qint64 total = std::llround(serial * double(kSecondsPerDay));
    const qint64 days = total / kSecondsPerDay;
    const int seconds = int(total % kSecondsPerDay);
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = kSerialBase.addDays(days);
    else if (days == 0)
        date = QDate(1899, 12, 31); // day 0 is shown as 1900-01-00: only a time of day
    else
        date = QDate(1899, 12, 31).addDays(std::min<qint64>(days, 59)); // day 60 does not exist
    return QDateTime(date, QTime(0, 0).addSecs(seconds));
}

// Takes the text from left to right and requires all of it to be used. date and time can already
// be changed when false is returned, so a caller must check the result or reset them itself.
bool ParseSheetDateAndTime(const QString& text, QDate& date, QTime& time)
{
    const QString t = text.trimmed();
    // The shortest accepted form, "2024-1-5", has eight characters.
    if (t.size() < 8)
        return false;
    bool ok = true;
    int pos = 0;
    const int year = DigitRun(t, pos, 4, &ok);
    // Requiring pos to be 4 rejects shorter years: "24-01-05 10:00" stops after two digits.
    if (!ok || pos != 4 || pos >= t.size())
        return false;
    const QChar sep = t.at(pos);
    if (sep != u'-' && sep != u'/')
        return false;
    ++pos;
    const int month = DigitRun(t, pos, 2, &ok);
    // The second separator must equal the first, so "2024-01/05" is refused.
    if (!ok || pos >= t.size() || t.at(pos) != sep)
        return false;
    ++pos;
    const int day = DigitRun(t, pos, 2, &ok);
    if (!ok)
        return false;
    // QDate rejects days the calendar lacks, such as 2023-02-29.
    date = QDate(year, month, day);
    if (!date.isValid())
        return false;
    time = QTime(0, 0);
    if (pos == t.size())
        return true;
    if (t.at(pos) != u' ' && t.at(pos) != u'T')
        return false;
    ++pos;
    const int hour = DigitRun(t, pos, 2, &ok);
    if (!ok || pos >= t.size() || t.at(pos) != u':')
        return false;
    ++pos;
    const int minute = DigitRun(t, pos, 2, &ok);
    int second = 0;
    // Seconds are optional and default to 0, but a colon after the minutes must be followed by a
    // digit.
    if (ok && pos < t.size() && t.at(pos) == u':') {
        ++pos;
        second = DigitRun(t, pos, 2, &ok);
        if (ok && pos < t.size() && t.at(pos) == u'.') { // fractions of a second are dropped
            ++pos;
            while (pos < t.size() && t.at(pos).isDigit())
                ++pos;
        }
    }
    if (!ok || pos != t.size())
        return false;
    time = QTime(hour, minute, second);
    // An hour of 24 or a minute of 60 makes the QTime invalid, and the whole text is then refused.
    return time.isValid();
}

QDateTime ParseSheetDateTime(const QString& text)
{
    QDate date;
    QTime time;
    if (!ParseSheetDateAndTime(text, date, time))
        return {};
    return QDateTime(date, time);
}

// Reads one value in three steps: nulls and binary data give an Empty cell, a readable value gives
// a cell of the column's type, and the rest goes to TextCell. The cell's type can therefore differ
// from the column's kind, and writers must go by the cell's type.
SheetCell ResolveSheetCell(const SheetColumnKind& kind, const QVariant& value)
{
    SheetCell cell;
    const int typeId = value.typeId();
    if (!value.isValid() || value.isNull() || typeId == QMetaType::QByteArray)
        return cell; // binary values (pictures) have no cell form

    switch (kind.type) {
    case SheetValueType::Text:
        return TextCell(AsText(value));

    case SheetValueType::Number: {
        bool ok = false;
        double number = 0;
        if (typeId == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return cell;
            number = t.toDouble(&ok);
        } else if (typeId == QMetaType::Bool) {
            number = value.toBool() ? 1 : 0;
            ok = true;
        } else if (typeId == QMetaType::QDate || typeId == QMetaType::QDateTime) {
            // A date in a number column is not turned into a day count; it keeps its date text.
            ok = false;
        } else {
            number = value.toDouble(&ok);
        }
        if (!ok || !std::isfinite(number))
            return TextCell(AsText(value));
        cell.type = SheetCell::Type::Number;
        cell.number = number;
        return cell;
    }

    case SheetValueType::Date:
    case SheetValueType::DateTime: {
        QDate date;
        QTime time(0, 0);
        if (typeId == QMetaType::QDate) {
            date = value.toDate();
        } else if (typeId == QMetaType::QDateTime) {
            const QDateTime moment = value.toDateTime();
            date = moment.date();
            time = moment.time();
        } else if (typeId == QMetaType::QString) {
            const QString text = value.toString();
            if (text.trimmed().isEmpty())
                return cell;
            if (!ParseSheetDateAndTime(text, date, time))
                date = QDate();
        }
        if (!IsSerialDateRange(date))
            return TextCell(AsText(value));
        cell.date = date;
        if (kind.type == SheetValueType::Date) {
            cell.type = SheetCell::Type::Date;
            cell.time = QTime(0, 0);
        } else {
            cell.type = SheetCell::Type::DateTime;
            // Milliseconds are cut off, not rounded, so the serial number computed below and the
            // displayed time describe the same second.
            cell.time = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
        }
        cell.number = SerialFromDateAndTime(cell.date, cell.time);
        return cell;
    }

    case SheetValueType::Boolean: {
        // Stays unset when the value cannot be read as a flag, which separates "not a flag" from
        // false.
        std::optional<bool> flag;
        if (typeId == QMetaType::Bool)
            flag = value.toBool();
        else if (typeId == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return cell;
            flag = BooleanFromText(value.toString());
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok)
                flag = number != 0;
        }
        if (!flag)
            return TextCell(AsText(value));
        cell.type = SheetCell::Type::Boolean;
        cell.flag = *flag;
        return cell;
    }
    }
    return cell;
}

QString SheetCellText(const SheetColumnKind& kind, const SheetCell& cell)
{
    switch (cell.type) {
    case SheetCell::Type::Empty:
        return {};
    case SheetCell::Type::Text:
        return cell.text;
    case SheetCell::Type::Number:
        // Decimals belong to number columns only; -1 shows the value as it is.
        return FormatNumber(cell.number, kind.type == SheetValueType::Number ? kind.decimals : -1);
    case SheetCell::Type::Date:
        return SheetDateText(cell.date);
    case SheetCell::Type::DateTime:
        return SheetDateTimeText(cell.date, cell.time);
    case SheetCell::Type::Boolean:
        return cell.flag ? QStringLiteral("是") : QStringLiteral("否");
    }
    return {};
}

SheetTable SheetTableFromRowSet(const RowSet& rows, const QVector<QPair<QString, QString>>& columns,
                                const QVector<int>& rowIndexes)
{
    SheetTable table;
    QVector<int> sourceColumns;
    // sourceColumns, captions and kinds grow together, so index i means the same column in all
    // three. A column that is skipped must be skipped in each of them.
    for (const auto& [name, caption] : columns) {
        const int index = rows.columnIndex(name);
        if (index < 0)
            continue;
        sourceColumns.append(index);
        table.captions.append(caption);
        table.kinds.append(SheetColumnKind::text());
    }

    QVector<int> picked = rowIndexes;
    // An empty selection means all rows, so a caller wanting no rows cannot say so with an empty
    // list.
    if (picked.isEmpty()) {
        picked.reserve(rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r)
            picked.append(r);
    }

    table.rows.reserve(picked.size());
    for (int r : picked) {
        // Indexes outside the row set are dropped without notice. A repeated index exports its row
        // again.
        if (r < 0 || r >= rows.rowCount())
            continue;
        QVector<QVariant> row;
        row.reserve(sourceColumns.size());
        for (int c : sourceColumns)
            row.append(rows.value(r, c));
        table.rows.append(std::move(row));
    }

    // Kinds are settled after the rows are copied because a date column has to look at its
    // exported values. A time of day in a row that was not picked does not count.
    for (int i = 0; i < sourceColumns.size(); ++i) {
        switch (rows.columns().at(sourceColumns[i]).type) {
        case ColumnType::Integer:
            table.kinds[i] = SheetColumnKind::number(0);
            break;
        case ColumnType::Float:
            table.kinds[i] = SheetColumnKind::number();
            break;
        case ColumnType::DateTime: {
            bool withTime = false;
            for (const auto& row : table.rows) {
                const QVariant& v = row.at(i);
                QDate date;
                QTime time;
                if (v.typeId() == QMetaType::QDateTime)
                    time = v.toDateTime().time();
                else if (v.typeId() == QMetaType::QString)
                    ParseSheetDateAndTime(v.toString(), date, time);
                if (time.isValid() && time != QTime(0, 0)) {
                    withTime = true;
                    break;
                }
            }
            table.kinds[i] = withTime ? SheetColumnKind::dateTime() : SheetColumnKind::date();
            break;
        }
        default:
            break;
        }
    }
    return table;
}

QString SheetNameForTitle(const QString& title)
{
    QString name;
    // Forbidden and control characters are removed, not replaced: "2024/01" becomes "202401".
    for (const QChar c : title) {
        if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\'
            || c.category() == QChar::Other_Control)
            continue;
        name.append(c);
    }
    name = name.trimmed();
    // Excel refuses a sheet name that begins or ends with an apostrophe, though one inside is
    // allowed.
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Sheet1");
    return name;
}

QStringList SheetNamesForParts(const QString& title, int count)
{
    const QString base = SheetNameForTitle(title);
    QStringList names{base};
    for (int i = 2; i <= count; ++i) {
        const QString suffix = QStringLiteral("(%1)").arg(i);
        // The base is shortened to make room for the suffix: with a 31-character base, "(2)"
        // leaves 28 characters and "(10)" leaves 27, so the number is never cut off.
        names.append(base.left(31 - suffix.size()) + suffix);
    }
    return names;
}

int SheetTextWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF)
            || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F)
            || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        // A surrogate pair is counted once, as 2, at its first half; the second half adds nothing.
        // "表格A" measures 2 + 2 + 1 = 5.
        if (c.isLowSurrogate())
            continue;
        width += wide || c.isHighSurrogate() ? 2 : 1;
    }
    return width;
}

QVector<int> SheetColumnWidths(const SheetTable& table)
{
    // Bounds the cost on long tables. A wider value after row 200 does not widen its column.
    constexpr int kSampleRows = 200;
    QVector<int> widths;
    widths.reserve(table.captions.size());
    for (int c = 0; c < table.captions.size(); ++c) {
        const SheetColumnKind kind = c < table.kinds.size() ? table.kinds[c] : SheetColumnKind::text();
        int width = SheetTextWidth(table.captions[c]);
        const int sample = int(std::min<qsizetype>(table.rows.size(), kSampleRows));
        for (int r = 0; r < sample; ++r) {
            const auto& row = table.rows[r];
            if (c < row.size())
                width = std::max(width, SheetTextWidth(SheetCellText(kind, ResolveSheetCell(kind, row[c]))));
        }
        // The margin is added before clamping: the caption "ID" over narrow values gives 2 + 2 = 4
        // and is raised to 6.
        widths.append(std::clamp(width + 2, 6, 60));
    }
    return widths;
}
