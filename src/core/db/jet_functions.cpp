// The Jet functions that statements of the Access dialect call, registered on
// every SQLite connection with Jet's meaning.

#include "core/db/jet_sql.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace {

// NULL gives an empty string, so callers that must tell the two apart ask ArgNull first. The text
// is fetched before its byte count because sqlite3_value_text may convert the value, and the count
// must be that of the UTF-8 form.
QString ArgText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool ArgNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void ResultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this returns.
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

// Reads the digits of text[from, from + count) as a number; -1 when one is no digit.
int Digits(const char* text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The forms the program writes, "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" (also
// with "T" or without seconds), read straight from the bytes.
std::optional<QDateTime> ParseIsoDateTime(const char* text, int size)
{
    // The length is tested first, so that reading positions 4 and 7 stays inside the text.
    if (size < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const QDate date(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
    if (!date.isValid())
        return std::nullopt;
    if (size == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    // Only 16 bytes ("2024-03-05 14:07") or 19 (with ":09") are taken here; other lengths are left
    // to the slower format list in ParseDateTime.
    if ((size != 16 && size != 19) || (text[10] != ' ' && text[10] != 'T') || text[13] != ':'
        || (size == 19 && text[16] != ':'))
        return std::nullopt;
    const QTime time(Digits(text, 11, 2), Digits(text, 14, 2), size == 19 ? Digits(text, 17, 2) : 0);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Dates are stored as "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" texts; older
// forms ("yyyy-m-d", "yyyy/m/d", with a time) are still read. Jet knows no
// time zones: every moment is taken as it is written.
QDateTime ParseDateTime(sqlite3_value* v)
{
    if (ArgNull(v))
        return {};
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int size = sqlite3_value_bytes(v);
    // The byte parser comes first to spare the QString conversion and the format trials below for
    // texts in the usual form.
    if (raw)
        if (std::optional<QDateTime> iso = ParseIsoDateTime(raw, size))
            return *iso;
    const QString s = ArgText(v).trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm",
                          "yyyy-M-d H:m:s", "yyyy/M/d H:m:s"}) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        // The clock reading stays and is merely labelled UTC, so that differences and sums are not
        // shifted by daylight saving time.
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    for (const char* f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0), Qt::UTC);
    }
    return {};
}

// Hands the value on with its type: a number stays a number and NULL stays NULL.
void CopyValue(sqlite3_context* ctx, sqlite3_value* v)
{
    sqlite3_result_value(ctx, v);
}

// A NULL condition counts as false, and so does text that does not start with a number, since it
// reads as 0. Any other non-zero value is true, 0.5 and -1 included. Both branch values have been
// computed before the call.
void FnIif(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const bool cond = !ArgNull(argv[0]) && sqlite3_value_double(argv[0]) != 0.0;
    CopyValue(ctx, argv[cond ? 1 : 2]);
}

// Counts UTF-16 units, not bytes: a common Chinese character counts as 1, although it takes three
// bytes in UTF-8.
void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, int(ArgText(argv[0]).size()));
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    // A negative count is raised to 0 because QString::left would answer it with the whole text.
    // FnRight does the same for the same reason.
    ResultText(ctx, ArgText(argv[0]).left(std::max(0, sqlite3_value_int(argv[1]))));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(argv[0]).right(std::max(0, sqlite3_value_int(argv[1]))));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int start = std::max(1, sqlite3_value_int(argv[1]));
    // Without a third argument -1 asks QString::mid for everything up to the end. mid('ABCDE', 2,
    // 3) becomes mid(1, 3) and gives "BCD"; a start below 1 counts as 1.
    const int len = argc > 2 ? std::max(0, sqlite3_value_int(argv[2])) : -1;
    ResultText(ctx, ArgText(argv[0]).mid(start - 1, len));
}

// InStr(start, text, part): 1-based position, 0 when absent.
void FnInstr3(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[1]) || ArgNull(argv[2]))
        return sqlite3_result_null(ctx);
    const int start = std::max(1, sqlite3_value_int(argv[0]));
    // The search ignores case, and adding 1 turns indexOf's -1 into 0. For instr(3, 'abcab', 'AB')
    // it starts at index 2, finds index 3 and returns 4.
    sqlite3_result_int(ctx, int(ArgText(argv[1]).indexOf(ArgText(argv[2]), start - 1, Qt::CaseInsensitive)) + 1);
}

// Goes through QString so that letters beyond ASCII change case too, which SQLite's built-in upper
// does not do by default. FnLCase is its counterpart.
void FnUCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(argv[0]).toUpper());
}

void FnLCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(argv[0]).toLower());
}

// Local time in the form dates are stored in, so that comparing it with a stored date-time as text
// also orders them by time.
void FnNow(sqlite3_context* ctx, int, sqlite3_value**)
{
    ResultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void FnDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    ResultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

// Shared by year, month and day: part 0 is the year, 1 the month and anything else the day. NULL
// or text that is no date gives NULL, not an error.
void FnDatePart(sqlite3_context* ctx, sqlite3_value* v, int part)
{
    const QDateTime dt = ParseDateTime(v);
    if (!dt.isValid())
        return sqlite3_result_null(ctx);
    const QDate d = dt.date();
    sqlite3_result_int(ctx, part == 0 ? d.year() : part == 1 ? d.month() : d.day());
}

void FnYear(sqlite3_context* ctx, int, sqlite3_value** argv) { FnDatePart(ctx, argv[0], 0); }
void FnMonth(sqlite3_context* ctx, int, sqlite3_value** argv) { FnDatePart(ctx, argv[0], 1); }
void FnDay(sqlite3_context* ctx, int, sqlite3_value** argv) { FnDatePart(ctx, argv[0], 2); }

// Sunday-based start of the week, as Jet counts calendar weeks.
QDate WeekStart(const QDate& d)
{
    // Qt numbers Monday 1 to Sunday 7, and the remainder makes Sunday 0. Wednesday 2024-05-15 goes
    // back 3 days to 2024-05-12, while a Sunday stays where it is.
    return d.addDays(-(d.dayOfWeek() % 7));
}

// DateDiff counts the interval boundaries crossed between the two moments.
void FnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString unit = ArgText(argv[0]).toLower();
    const QDateTime a = ParseDateTime(argv[1]);
    const QDateTime b = ParseDateTime(argv[2]);
    // Tested before the unit, so an unreadable date gives NULL even when the unit is unknown.
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_null(ctx);
    const QDate da = a.date(), db = b.date();
    qint64 r = 0;
    // From 2023-11-20 to 2024-02-10, "q" gives 4 + (0 - 3) = 1 and "m" gives 12 + (2 - 11) = 3.
    // "ww" counts Sundays crossed and "w" full spans of seven days: Saturday 2024-05-11 to the
    // next day is 1 and 0. For "h" and "n" both moments are first cut to the whole hour or minute,
    // so 10:59 to 11:01 is 1 hour. The result is negative when the second moment lies earlier.
    if (unit == u"yyyy")
        r = db.year() - da.year();
    else if (unit == u"q")
        r = (db.year() - da.year()) * 4 + ((db.month() - 1) / 3 - (da.month() - 1) / 3);
    else if (unit == u"m")
        r = (db.year() - da.year()) * 12 + (db.month() - da.month());
    else if (unit == u"d" || unit == u"y")
        r = da.daysTo(db);
    else if (unit == u"ww")
        r = WeekStart(da).daysTo(WeekStart(db)) / 7;
    else if (unit == u"w")
        r = da.daysTo(db) / 7;
    else if (unit == u"h")
        r = QDateTime(da, QTime(a.time().hour(), 0), Qt::UTC).secsTo(QDateTime(db, QTime(b.time().hour(), 0), Qt::UTC))
            / 3600;
    else if (unit == u"n")
        r = QDateTime(da, QTime(a.time().hour(), a.time().minute()), Qt::UTC)
                .secsTo(QDateTime(db, QTime(b.time().hour(), b.time().minute()), Qt::UTC))
            / 60;
    else if (unit == u"s")
        r = a.secsTo(b);
    else {
        // Makes the calling statement fail; -1 tells SQLite to read the message up to its
        // terminating zero.
        sqlite3_result_error(ctx, "datediff: unknown interval", -1);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

// isodate(text): a date or date-time in one of the older forms written as
// "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"; anything else comes back unchanged.
void FnIsoDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QDateTime dt = ParseDateTime(argv[0]);
    if (!dt.isValid())
        return CopyValue(ctx, argv[0]);
    const QString text = ArgText(argv[0]);
    // Decided by the text, because a parsed midnight looks the same as a date without a time:
    // "2024/3/5 0:0:0" becomes "2024-03-05 00:00:00" and "2024/3/5" becomes "2024-03-05".
    const bool hasTime = text.contains(u':');
    ResultText(ctx, dt.toString(hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd")));
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString unit = ArgText(argv[0]).toLower();
    const int n = sqlite3_value_int(argv[1]);
    const QDateTime a = ParseDateTime(argv[2]);
    if (!a.isValid())
        return sqlite3_result_null(ctx);
    QDateTime r;
    // Qt moves a day the target month lacks to that month's last day: 2024-01-31 plus one "m" is
    // 2024-02-29. "w" adds single days, like "d" and "y"; "ww" adds weeks. The 64-bit factors keep
    // large hour and minute counts from overflowing int.
    if (unit == u"yyyy") r = a.addYears(n);
    else if (unit == u"q") r = a.addMonths(3 * n);
    else if (unit == u"m") r = a.addMonths(n);
    else if (unit == u"d" || unit == u"y" || unit == u"w") r = a.addDays(n);
    else if (unit == u"ww") r = a.addDays(7 * n);
    else if (unit == u"h") r = a.addSecs(3600LL * n);
    else if (unit == u"n") r = a.addSecs(60LL * n);
    else if (unit == u"s") r = a.addSecs(n);
    else {
        sqlite3_result_error(ctx, "dateadd: unknown interval", -1);
        return;
    }
    // The time is written when the start had one other than midnight or the unit is below a day.
    // Adding 24 "h" to 2024-03-05 gives "2024-03-06 00:00:00", adding 1 "d" gives "2024-03-06".
    const bool hasTime = a.time() != QTime(0, 0) || unit == u"h" || unit == u"n" || unit == u"s";
    ResultText(ctx, r.toString(hasTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd")));
}

// Jet date pattern: yyyy yy mm m dd d hh h nn n ss s; "mm" right after an hour means minutes.
QString FormatDate(const QDateTime& dt, const QString& pattern)
{
    QString out;
    const int n = pattern.size();
    bool afterHour = false;
    // Each pass takes one run of the same letter, ignoring case; its length chooses between the
    // padded and the plain form. 2024-03-05 14:07 with "yyyy-mm-dd hh:mm" gives "2024-03-05
    // 14:07".
    for (int i = 0; i < n;) {
        const QChar c = pattern[i].toLower();
        int run = 1;
        while (i + run < n && pattern[i + run].toLower() == c)
            ++run;
        const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
        switch (c.unicode()) {
        case 'y':
            out += run >= 3 ? QString::number(dt.date().year()) : two(dt.date().year() % 100);
            break;
        case 'm':
            if (afterHour)
                out += run >= 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
            else
                out += run >= 2 ? two(dt.date().month()) : QString::number(dt.date().month());
            break;
        case 'd':
            out += run >= 2 ? two(dt.date().day()) : QString::number(dt.date().day());
            break;
        case 'h':
            out += run >= 2 ? two(dt.time().hour()) : QString::number(dt.time().hour());
            break;
        case 'n':
            out += run >= 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
            break;
        case 's':
            out += run >= 2 ? two(dt.time().second()) : QString::number(dt.time().second());
            break;
        default:
            // Taken from the pattern rather than from c, which is lower case, so separators and
            // other letters appear as written.
            out += pattern.mid(i, run);
            break;
        }
        // Only a colon or a space keeps the flag up after an hour. In "yyyy-mm-dd hh:mm" the first
        // "mm" follows "-" and is the month, the second follows "hh:" and is the minute; that run
        // lowers the flag again.
        if (c == u'h')
            afterHour = true;
        else if (c != u':' && c != u' ')
            afterHour = false;
        i += run;
    }
    return out;
}

// Number pattern such as "0", "0.00" or "#,##0.00".
QString FormatNumber(double v, const QString& pattern)
{
    const int point = pattern.indexOf(u'.');
    // Counts the characters after the point: "#,##0.00" has 8 characters with the point at index
    // 5, which leaves 2 decimals, so 1234.5 becomes "1,234.50".
    const int decimals = point < 0 ? 0 : int(pattern.size() - point - 1);
    QString s = QString::number(v, 'f', decimals);
    if (pattern.contains(u',')) {
        QLocale c = QLocale::c();
        // Qt's C locale leaves out group separators by default; resetting the options brings the
        // commas back, independent of the system's regional settings.
        c.setNumberOptions(QLocale::DefaultNumberOptions);
        s = c.toString(v, 'f', decimals);
    }
    return s;
}

void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString pattern = argc > 1 ? ArgText(argv[1]) : QString();
    // The stored type decides, not the look of the value: an integer or float takes the number
    // pattern, while text is tried as a date even when it consists of digits. Text that is no
    // date, or a missing or empty pattern, returns the value's text as it is.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        if (pattern.isEmpty())
            return ResultText(ctx, ArgText(argv[0]));
        return ResultText(ctx, FormatNumber(sqlite3_value_double(argv[0]), pattern));
    }
    const QDateTime dt = ParseDateTime(argv[0]);
    if (dt.isValid() && !pattern.isEmpty())
        return ResultText(ctx, FormatDate(dt, pattern));
    ResultText(ctx, ArgText(argv[0]));
}

// Val reads the leading number of a text, 0 when there is none.
void FnVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString s = ArgText(argv[0]).trimmed();
    // Finds the end of the leading number: "12.5kg" is cut to "12.5". With no digits in front, as
    // in "abc" or for NULL, the conversion fails and the result is 0.
    int i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    while (i < s.size() && (s[i].isDigit() || s[i] == u'.'))
        ++i;
    bool ok = false;
    const double d = s.left(i).toDouble(&ok);
    sqlite3_result_double(ctx, ok ? d : 0.0);
}

void FnCStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    ResultText(ctx, ArgText(argv[0]));
}

// Serves both cint and clng. nearbyint follows the floating-point rounding mode, by default to the
// even neighbour on a tie: 2.5 gives 2 and 3.5 gives 4.
void FnCInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Banker's rounding, as Jet's CInt and CLng do.
    sqlite3_result_int64(ctx, qint64(std::nearbyint(sqlite3_value_double(argv[0]))));
}

void FnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
}

void FnInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (ArgNull(argv[0]))
        return sqlite3_result_null(ctx);
    // floor goes down for negative numbers too: -2.5 gives -3, where the cast alone would give -2.
    sqlite3_result_int64(ctx, qint64(std::floor(sqlite3_value_double(argv[0]))));
}

// Answers 1 or 0, never NULL; an empty text is not null.
void FnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, ArgNull(argv[0]) ? 1 : 0);
}

// argc is the exact number of arguments, so a function with an optional one is registered once per
// count. The deterministic flag lets SQLite evaluate a call with constant arguments once and reuse
// the result; a function that reads the clock must go without it.
void Register(sqlite3* db, const char* name, int argc, void (*fn)(sqlite3_context*, int, sqlite3_value**),
              bool deterministic = true)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function(db, name, argc, flags, nullptr, fn, nullptr, nullptr);
}

} // namespace

// Registration belongs to one connection, so it has to run on each before a statement calls these
// names. A name and argument count that SQLite already has is replaced on that connection.
void RegisterJetFunctions(sqlite3* db)
{
    Register(db, "iif", 3, FnIif);
    Register(db, "len", 1, FnLen);
    // LEFT and RIGHT are also join keywords in SQLite; these two functions answer only to the
    // prefixed names.
    Register(db, "jet_left", 2, FnLeft);
    Register(db, "jet_right", 2, FnRight);
    Register(db, "mid", 2, FnMid);
    Register(db, "mid", 3, FnMid);
    // Only the three-argument form is replaced; instr with two arguments remains SQLite's own,
    // which respects case.
    Register(db, "instr", 3, FnInstr3);
    Register(db, "ucase", 1, FnUCase);
    Register(db, "lcase", 1, FnLCase);
    Register(db, "now", 0, FnNow, false);
    // date() without arguments is today's local date, as in Jet (SQLite's own gives UTC).
    Register(db, "date", 0, FnDate, false);
    Register(db, "year", 1, FnYear);
    Register(db, "month", 1, FnMonth);
    Register(db, "day", 1, FnDay);
    Register(db, "datediff", 3, FnDateDiff);
    Register(db, "isodate", 1, FnIsoDate);
    Register(db, "dateadd", 3, FnDateAdd);
    Register(db, "format", 1, FnFormat);
    Register(db, "format", 2, FnFormat);
    Register(db, "val", 1, FnVal);
    Register(db, "cstr", 1, FnCStr);
    Register(db, "cint", 1, FnCInt);
    Register(db, "clng", 1, FnCInt);
    Register(db, "cdbl", 1, FnCDbl);
    Register(db, "int", 1, FnInt);
    Register(db, "isnull", 1, FnIsNull);
}
