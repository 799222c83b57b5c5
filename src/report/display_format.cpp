/*
 * Turns values into the text a report prints, and reads numbers and dates back out of loosely
 * typed values. FormatValue picks a route by the kind of format: it converts the value with
 * ToNumber or ToDateTime, then applies the pattern through FormatNumber or FormatDateTime. A value
 * that cannot be converted falls back to PlainText, which needs no pattern. FormatPriceValue takes
 * the same route for numbers but lets further decimals through. The functions share no state, so
 * they can be called in any order.
 */
#include "report/display_format.h"

#include "core/common/amounts.h"

#include <QLocale>
#include <cmath>

namespace report {
namespace {

// Rounds halves away from zero; the tiny nudge keeps values stored just below
// a half (2.675) rounding up, as amounts do elsewhere in the program.
QString Fixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 15);
    const double scale = std::pow(10.0, decimals);
    const double a = std::fabs(value) * scale;
    // From 1e15 on a double has hardly any room left for a fraction, so such values skip the
    // rounding and go to QString::number as they are.
    if (a < 1e15) {
        // 1.005 * 100 is stored as 100.49999999999999; with the nudge the floor gives 101, hence
        // 1.01 instead of 1.00.
        const double rounded = std::floor(a + 0.5 + 1e-9) / scale;
        // The sign comes back only when something is left after rounding, so -0.001 with two
        // decimals becomes 0.00.
        value = std::signbit(value) && rounded != 0 ? -rounded : rounded;
    }
    return QString::number(value, 'f', decimals);
}

// Puts a comma wherever the count of remaining digits is a multiple of three: 1234567 has seven
// digits, so commas go before indexes 1 and 4, giving 1,234,567. The text must not carry a sign,
// which would be counted as a digit (-123 would become -,123); Split takes it off first.
QString Group(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// Splits "123.45" / "-123.45" into sign, integer digits and decimals.
void Split(const QString& fixed, bool& negative, QString& integer, QString& decimals)
{
    QString s = fixed;
    negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    // Fixed writes a point whatever the locale is; the callers put in the wanted separator when
    // they join the parts again.
    const int dot = int(s.indexOf(QLatin1Char('.')));
    integer = dot < 0 ? s : s.left(dot);
    decimals = dot < 0 ? QString() : s.mid(dot + 1);
    if (negative && QString(integer + decimals).count(QLatin1Char('0')) == integer.size() + decimals.size())
        negative = false; // no "-0.00"
}

// Reads the pattern from its first '%' and returns the literal text before it, the formatted
// number and the text after the type letter. FormatNumber calls this only when there is a '%'.
// moreDecimalsUpTo matters for the types f, n and m alone.
QString PrintfNumber(double value, const QString& pattern, const QString& sep, int moreDecimalsUpTo)
{
    // %[-][width][.precision]type, with literal text around it.
    const int pct = int(pattern.indexOf(QLatin1Char('%')));
    int i = pct + 1;
    bool leftAlign = false;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('-')) {
        leftAlign = true;
        ++i;
    }
    int width = 0;
    // The cap at 100 is applied after each digit, so a long run of digits cannot overflow the int
    // or ask for huge padding.
    while (i < pattern.size() && pattern.at(i).isDigit())
        width = std::min(width * 10 + pattern.at(i++).digitValue(), 100);
    // -1 means that no precision was written, and each type then has its own default: 2 for f, n
    // and m, 6 for e, 15 for g. A point without digits means 0.
    int precision = -1;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('.')) {
        ++i;
        precision = 0;
        while (i < pattern.size() && pattern.at(i).isDigit())
            precision = std::min(precision * 10 + pattern.at(i++).digitValue(), 15);
    }
    // Without a type letter the pattern is given up as a whole, literal text included.
    if (i >= pattern.size())
        return PlainText(value);
    const QChar type = pattern.at(i).toLower();
    QString body;
    if (type == QLatin1Char('d')) {
        // d cuts the fraction off instead of rounding: 1.9 prints as 1.
        body = Fixed(std::trunc(value), 0);
    } else if (type == QLatin1Char('f') || type == QLatin1Char('n') || type == QLatin1Char('m')) {
        const int decimals = precision < 0 ? 2 : precision;
        bool negative;
        QString integer, decimals_;
        // Formats with the larger number of decimals, then drops zeros down to the pattern's own
        // count. With %2.2f and up to six decimals, 3.337 becomes 3.337000 and then 3.337, while
        // 3.3 stops at 3.30.
        Split(Fixed(value, std::max(decimals, moreDecimalsUpTo)), negative, integer, decimals_);
        while (decimals_.size() > decimals && decimals_.endsWith(QLatin1Char('0')))
            decimals_.chop(1);
        // n and m group the thousands, f does not.
        if (type != QLatin1Char('f'))
            integer = Group(integer);
        body = (negative ? QStringLiteral("-") : QString()) + integer;
        if (!decimals_.isEmpty())
            body += sep + decimals_;
    } else if (type == QLatin1Char('e')) {
        body = QString::number(value, 'e', precision < 0 ? 6 : precision);
    } else if (type == QLatin1Char('g')) {
        // For g the precision counts significant digits, so at least one is asked for.
        body = QString::number(value, 'g', precision < 0 ? 15 : std::max(1, precision));
    } else {
        body = PlainText(value);
    }
    // The width is a minimum. %10.2n makes 1,234.50 of 1234.5, eight characters, and puts two
    // spaces in front; a longer body is not cut.
    if (body.size() < width)
        body = leftAlign ? body.leftJustified(width) : body.rightJustified(width);
    return pattern.left(pct) + body + pattern.mid(i + 1);
}

// Picture patterns: "#,##0.00", "0.0", "￥#,##0.00元", sections "pos;neg;zero".
QString PictureNumber(double value, const QString& pattern, const QString& sep, int moreDecimalsUpTo)
{
    // Cuts the pattern at each ';' outside quotes. The quotes stay in the sections, because the
    // scan further down needs them to tell literal text from placeholders.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (const QChar c : pattern) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
                continue;
            }
            cur += c;
        }
        sections << cur;
    }
    QString section = sections.value(0);
    bool explicitNegative = false;
    // An empty or absent negative section falls back to the first one, which then gets a minus
    // sign.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        // A section for negatives carries its own sign, so the number is formatted without one:
        // "0.00;(0.00)" prints -5 as (5.00).
        explicitNegative = true;
    }
    // The unrounded value decides here, so 0.001 does not use the zero section and prints as 0.00
    // under the pattern "0.00;;none".
    if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        section = sections.at(2);

    // Find the number part: from the first placeholder to the last.
    QString prefix, suffix, number;
    int state = 0; // 0 prefix, 1 number, 2 suffix
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (state == 0 ? prefix : suffix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text closes the number part, and placeholders after it are plain suffix text.
            if (state == 1)
                state = 2;
            quote = c;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',')
                                 || c == QLatin1Char('.');
        // A comma can continue the number but not start it; a leading one stays in the prefix.
        if (state == 0 && (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')))
            state = 1;
        if (state == 1 && !placeholder)
            state = 2;
        (state == 0 ? prefix : state == 1 ? number : suffix) += c;
    }
    // A section without placeholders prints its text alone, which is how a zero section can show a
    // word instead of a number.
    if (number.isEmpty())
        return prefix + suffix;
    const int dot = int(number.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? number : number.left(dot);
    const QString decPart = dot < 0 ? QString() : number.mid(dot + 1);
    // Each 0 stands for a digit that must appear, each # for a decimal that may. "#,##0.0#" gives
    // at least one integer digit, one to two decimals and grouping, so 1234.5 prints as 1,234.5.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = std::max(minDec + int(decPart.count(QLatin1Char('#'))), moreDecimalsUpTo);
    const bool grouping = intPart.contains(QLatin1Char(','));

    bool negative;
    QString integer, decimals;
    Split(Fixed(explicitNegative ? std::fabs(value) : value, maxDec), negative, integer, decimals);
    while (decimals.size() > minDec && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // Without a 0 before the point the lone zero is dropped: "#.##" prints 0.5 as .5. If nothing
    // is left at all, as for 0 under the same pattern, the body becomes 0 further down.
    if (integer == QLatin1String("0") && minInt == 0)
        integer.clear();
    // Padding has to come before grouping, so that the added zeros are grouped too: "0,000" prints
    // 12 as 0,012.
    while (integer.size() < minInt)
        integer.prepend(QLatin1Char('0'));
    if (grouping)
        integer = Group(integer);
    QString body = integer;
    if (!decimals.isEmpty())
        body += sep + decimals;
    if (body.isEmpty())
        body = QStringLiteral("0");
    // The minus goes in front of the prefix, so "￥0.00" prints -5 as -￥5.00.
    return (negative ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

} // namespace

// NaN and infinity print as nothing. A blank pattern means plain text, a '%' anywhere selects the
// printf form, and the rest is read as a picture. An empty separator counts as a point.
QString FormatNumber(double value, const QString& pattern, const QString& decimalSeparator, int moreDecimalsUpTo)
{
    if (!std::isfinite(value))
        return {};
    const QString sep = decimalSeparator.isEmpty() ? QStringLiteral(".") : decimalSeparator;
    if (pattern.trimmed().isEmpty())
        return PlainText(value);
    if (pattern.contains(QLatin1Char('%')))
        return PrintfNumber(value, pattern, sep, moreDecimalsUpTo);
    return PictureNumber(value, pattern, sep, moreDecimalsUpTo);
}

// Walks the pattern in runs of one letter, ignoring case; the length of a run selects the form, so
// d gives 5, dd gives 05 and ddd or longer the weekday. Characters without a meaning are copied.
// An invalid date gives empty text, an empty pattern the plain form.
QString FormatDateTime(const QDateTime& value, const QString& pattern)
{
    if (!value.isValid())
        return {};
    if (pattern.isEmpty())
        return PlainText(value);
    const QDate d = value.date();
    const QTime t = value.time();
    // QDate counts weekdays from 1 for Monday to 7 for Sunday, so index 0 is only a filler.
    static const char* const kWeek[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    QString out;
    // Decides whether m or mm is a month or minutes. An h sets it and a y, d or z run clears it,
    // so in "yyyy-mm-dd hh:mm" the first mm is the month and the second the minutes. Three or more
    // m are a month in either case.
    bool afterHour = false;
    int i = 0;
    const int n = int(pattern.size());
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && pattern.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(pattern.indexOf(c, i + 1));
            // A quote that is not closed takes the rest of the pattern as literal text.
            out += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const int len = run(lc);
        if (lc == QLatin1Char('y')) {
            // One or two y give the last two digits, 05 for 2005; longer runs give the full year.
            out += len <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                            : QString::number(d.year());
        } else if (lc == QLatin1Char('m')) {
            if (afterHour && len <= 2) {
                out += len == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0'))
                                : QString::number(t.minute());
            } else {
                out += len == 1 ? QString::number(d.month())
                                : QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
            }
        } else if (lc == QLatin1Char('d')) {
            if (len >= 3)
                out += QString::fromUtf8(kWeek[d.dayOfWeek()]);
            else
                out += len == 1 ? QString::number(d.day()) : QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
        } else if (lc == QLatin1Char('h')) {
            out += len == 1 ? QString::number(t.hour()) : QString::number(t.hour()).rightJustified(2, QLatin1Char('0'));
            afterHour = true;
            i += len;
            continue;
        } else if (lc == QLatin1Char('n')) {
            out += len == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
        } else if (lc == QLatin1Char('s')) {
            out += len == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
        } else if (lc == QLatin1Char('z')) {
            // Padded to three digits whatever the length of the run, so 7 prints as 007.
            out += QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
        } else {
            out += c;
            ++i;
            continue;
        }
        if (lc != QLatin1Char('n') && lc != QLatin1Char('m') && lc != QLatin1Char('s') && !c.isSpace()
            && c != QLatin1Char(':'))
            afterHour = false;
        i += len;
    }
    return out;
}

QString PlainText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return {};
        // Shortest digits that read back as the same double, without an exponent or grouping and
        // independent of the user's locale.
        QString s = QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight counts as no time, so a bare date stored as a QDateTime
        // prints without 00:00:00.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

namespace {

// "yyyy-MM-dd" and "yyyy-MM-dd hh:mm:ss", as the database keeps dates, read
// without the general parser; invalid for anything else.
QDateTime IsoDateTime(const QString& s)
{
    if (s.size() != 10 && s.size() != 19)
        return {};
    auto digits = [&](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            const char16_t c = s.at(i).unicode();
            // The -1 makes the QDate or QTime built from it invalid, so bad digits need no check
            // of their own. Only the year is tested directly, which also rejects 0000.
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (s.at(4) != u'-' || s.at(7) != u'-' || year < 1)
        return {};
    const QDate date(year, month, day);
    // The short form must return here, as the checks below read characters past its end.
    if (s.size() == 10)
        return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    if (s.at(10) != u' ' || s.at(13) != u':' || s.at(16) != u':')
        return {};
    const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

// Date types and day numbers are converted directly, anything else through its trimmed text. On
// failure the result is invalid and ok, if given, is false.
QDateTime ToDateTime(const QVariant& value, bool* ok)
{
    QDateTime out;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        out = value.toDateTime();
        break;
    case QMetaType::QDate:
        out = QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // Day numbers counted from 1899-12-30, as date columns of older data carry them.
        const double days = value.toDouble();
        // The limit of three million days keeps the milliseconds far inside qint64 and the result
        // in a usable range of years. A half day is twelve hours: 1.5 gives 1899-12-31 12:00.
        if (std::isfinite(days) && std::fabs(days) < 3e6) {
            out = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
        }
        break;
    }
    default: {
        const QString s = value.toString().trimmed();
        out = IsoDateTime(s);
        if (out.isValid())
            break;
        // Slower fallback for texts that IsoDateTime refuses. The first format that matches the
        // whole text wins.
        for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy/MM/dd hh:mm:ss",
                              "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d", "yyyy-MM-ddThh:mm:ss"}) {
            out = QDateTime::fromString(s, QLatin1String(f));
            if (out.isValid())
                break;
        }
    }
    }
    if (ok)
        *ok = out.isValid();
    return out;
}

// Returns 0 for whatever is not a finite number, so callers that pass no ok simply count null or
// odd text as 0. Text is read with a decimal point and without grouping: " 12.5 " gives 12.5,
// "1,234" fails.
double ToNumber(const QVariant& value, bool* ok)
{
    bool good = false;
    double d = 0;
    if (value.isNull() || !value.isValid()) {
        good = false;
    } else if (value.typeId() == QMetaType::QString) {
        d = value.toString().trimmed().toDouble(&good);
    } else if (value.typeId() == QMetaType::Bool) {
        d = value.toBool() ? 1 : 0;
        good = true;
    } else {
        d = value.toDouble(&good);
    }
    // Text such as "nan" or "inf" can parse as a double, so the result is tested as well as the
    // flag.
    if (!good || !std::isfinite(d)) {
        d = 0;
        good = false;
    }
    if (ok)
        *ok = good;
    return d;
}

QString FormatValue(const QVariant& value, const DisplayFormat& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (format.kind) {
    case FormatKind::Number: {
        bool ok = false;
        const double d = ToNumber(value, &ok);
        return ok ? FormatNumber(d, format.pattern, format.decimalSeparator) : PlainText(value);
    }
    case FormatKind::DateTime: {
        bool ok = false;
        const QDateTime dt = ToDateTime(value, &ok);
        return ok ? FormatDateTime(dt, format.pattern) : PlainText(value);
    }
    case FormatKind::Boolean: {
        // The pattern lists the text for false first and the one for true second, so "否,是" prints
        // true as 是. With fewer than two parts the words True and False are used.
        const QStringList parts = format.pattern.split(QLatin1Char(','));
        bool truth = false;
        // Of the texts only "1" and "True", in either case, count as true; other types are true
        // when their number is not 0.
        if (value.typeId() == QMetaType::QString)
            truth = value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                    || value.toString() == QLatin1String("1");
        else
            truth = ToNumber(value) != 0;
        if (parts.size() >= 2)
            return truth ? parts.at(1) : parts.at(0);
        return truth ? QStringLiteral("True") : QStringLiteral("False");
    }
    case FormatKind::Text:
        break;
    }
    return PlainText(value);
}

QString FormatPriceValue(const QVariant& value, const DisplayFormat& format)
{
    // Date and boolean formats have nothing to do with decimals and take the ordinary route, as
    // does a value that is no number.
    if (format.kind != FormatKind::Number && format.kind != FormatKind::Text)
        return FormatValue(value, format);
    bool ok = false;
    const double d = ToNumber(value, &ok);
    if (!ok)
        return FormatValue(value, format);
    if (format.kind == FormatKind::Text || format.pattern.trimmed().isEmpty())
        return PriceText(d, 0);
    // The last argument keeps decimals that the pattern alone would round away.
    return FormatNumber(d, format.pattern, format.decimalSeparator, kMaxPriceDecimals);
}

} // namespace report
