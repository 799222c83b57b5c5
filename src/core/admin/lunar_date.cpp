#include "core/admin/lunar_date.h"

#include <array>

#include <QtGlobal>

namespace {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2099;

// One entry per Gregorian year 1901..2099 describing the lunar year that
// begins in it:
//   bits 0-4   day of the month of the lunar new year
//   bits 5-6   Gregorian month of the lunar new year (1 = January, 2 = February)
//   bits 7-19  lengths of the month slots, bit 19 for the first slot, bit 18
//              for the second and so on (set = 30 days, clear = 29 days)
//   bits 20-23 number of the leap month, 0 = none; the leap month is the slot
//              right after the ordinary month of that number
//
// Derived from ICU's Chinese calendar and cross-checked year by year against
// the Hong Kong Observatory tables and the tables of Calendrical Calculations.
// ICU 72 is off in fourteen years (a new moon close to midnight placed on the
// wrong day, or the leap month put after the wrong month); those entries hold
// the published values: 1917 (闰二月), 1922 (闰五月), 1953/1954 (new year
// 1954-02-03), 1955, 1987 (闰六月), 1998, 2012, 2018, 2026/2027 (new year
// 2027-02-06), 2029, 2030 (new year 2030-02-03) and 2070. Two further years
// follow the astronomical result rather than the commonly copied tables: 1933
// (the copies differ among themselves) and 2057/2097, where the observatory
// notes that its table is a day off for the new moons of 2057-09-28 and
// 2097-08-07 (both within seconds of midnight, so still open to revision).
constexpr std::array<quint32, kLastYear - kFirstYear + 1> kYearTable = {
    0x04AE53, 0x0A5748, 0x5526BD, 0x0D2650, 0x0D9544,  // 1901-1905
    0x46AAB9, 0x056A4D, 0x09AD42, 0x24AEB6, 0x04AE4A,  // 1906-1910
    0x6A4DBE, 0x0A4D52, 0x0D2546, 0x5D52BA, 0x0B544E,  // 1911-1915
    0x0D6A43, 0x296D37, 0x095B4B, 0x749BC1, 0x049754,  // 1916-1920
    0x0A4B48, 0x5B25BC, 0x06A550, 0x06D445, 0x4ADAB8,  // 1921-1925
    0x02B64D, 0x095742, 0x2497B7, 0x04974A, 0x664B3E,  // 1926-1930
    0x0D4A51, 0x0EA546, 0x56D4BA, 0x05AD4E, 0x02B644,  // 1931-1935
    0x393738, 0x092E4B, 0x7C96BF, 0x0C9553, 0x0D4A48,  // 1936-1940
    0x6DA53B, 0x0B554F, 0x056A45, 0x4AADB9, 0x025D4D,  // 1941-1945
    0x092D42, 0x2C95B6, 0x0A954A, 0x7B4ABD, 0x06CA51,  // 1946-1950
    0x0B5546, 0x555ABB, 0x04DA4E, 0x0A5B43, 0x352BB8,  // 1951-1955
    0x052B4C, 0x8A953F, 0x0E9552, 0x06AA48, 0x6AD53C,  // 1956-1960
    0x0AB54F, 0x04B645, 0x4A5739, 0x0A574D, 0x052642,  // 1961-1965
    0x3E9335, 0x0D9549, 0x75AABE, 0x056A51, 0x096D46,  // 1966-1970
    0x54AEBB, 0x04AD4F, 0x0A4D43, 0x4D26B7, 0x0D254B,  // 1971-1975
    0x8D52BF, 0x0B5452, 0x0B6A47, 0x696D3C, 0x095B50,  // 1976-1980
    0x049B45, 0x4A4BB9, 0x0A4B4D, 0xAB25C2, 0x06A554,  // 1981-1985
    0x06D449, 0x6ADA3D, 0x0AB651, 0x095746, 0x5497BB,  // 1986-1990
    0x04974F, 0x064B44, 0x36A537, 0x0EA54A, 0x86B2BF,  // 1991-1995
    0x05AC53, 0x0AB647, 0x5936BC, 0x092E50, 0x0C9645,  // 1996-2000
    0x4D4AB8, 0x0D4A4C, 0x0DA541, 0x25AAB6, 0x056A49,  // 2001-2005
    0x7AADBD, 0x025D52, 0x092D47, 0x5C95BA, 0x0A954E,  // 2006-2010
    0x0B4A43, 0x4B5537, 0x0AD54A, 0x955ABF, 0x04BA53,  // 2011-2015
    0x0A5B48, 0x652BBC, 0x052B50, 0x0A9345, 0x474AB9,  // 2016-2020
    0x06AA4C, 0x0AD541, 0x24DAB6, 0x04B64A, 0x6A573D,  // 2021-2025
    0x0A4E51, 0x0D2646, 0x5E933A, 0x0D534D, 0x05AA43,  // 2026-2030
    0x36B537, 0x096D4B, 0xB4AEBF, 0x04AD53, 0x0A4D48,  // 2031-2035
    0x6D25BC, 0x0D254F, 0x0D5244, 0x5DAA38, 0x0B5A4C,  // 2036-2040
    0x056D41, 0x24ADB6, 0x049B4A, 0x7A4BBE, 0x0A4B51,  // 2041-2045
    0x0AA546, 0x5B52BA, 0x06D24E, 0x0ADA42, 0x355B37,  // 2046-2050
    0x09374B, 0x8497C1, 0x049753, 0x064B48, 0x66A53C,  // 2051-2055
    0x0EA54F, 0x06B244, 0x4AB638, 0x0AAE4C, 0x092E42,  // 2056-2060
    0x3C9735, 0x0C9649, 0x7D4ABD, 0x0D4A51, 0x0DA545,  // 2061-2065
    0x55AABA, 0x056A4E, 0x0A6D43, 0x452EB7, 0x052D4B,  // 2066-2070
    0x8A95BF, 0x0A9553, 0x0B4A47, 0x6B553B, 0x0AD54F,  // 2071-2075
    0x055A45, 0x4A5D38, 0x0A5B4C, 0x052B42, 0x3A93B6,  // 2076-2080
    0x069349, 0x7729BD, 0x06AA51, 0x0AD546, 0x54DABA,  // 2081-2085
    0x04B64E, 0x0A5743, 0x452738, 0x0D164A, 0x8E933E,  // 2086-2090
    0x0D5252, 0x0DAA47, 0x66B53B, 0x056D4F, 0x04AE45,  // 2091-2095
    0x4A4EB9, 0x0A2D4C, 0x0D1541, 0x2D92B5,  // 2096-2099
};

static_assert(kYearTable.back() != 0, "one entry for every year");
static_assert(kYearTable[2021 - kFirstYear] == 0x6AA4C);
static_assert(kYearTable[2022 - kFirstYear] == 0xAD541);
static_assert(kYearTable[2023 - kFirstYear] == 0x24DAB6);
static_assert(kYearTable[2024 - kFirstYear] == 0x4B64A);

quint32 YearEntry(int year) { return kYearTable[static_cast<std::size_t>(year - kFirstYear)]; }

int LeapMonthOf(quint32 entry) { return static_cast<int>((entry >> 20) & 0xF); }

int SlotCount(quint32 entry) { return LeapMonthOf(entry) != 0 ? 13 : 12; }

// Length of a month slot, slot counted from 0.
int SlotLength(quint32 entry, int slot) { return ((entry >> (19 - slot)) & 1) != 0 ? 30 : 29; }

// Zero-based day of the Gregorian year on which the lunar year begins.
int NewYearDayOfYear(quint32 entry)
{
    const int day = static_cast<int>(entry & 0x1F);
    const int month = static_cast<int>((entry >> 5) & 0x3);
    return month == 1 ? day - 1 : day + 30;
}

// Month number of a slot: the months count up one per slot, except that the
// slot after the ordinary leap-numbered month is the leap month and repeats
// that number.
LunarDate SlotDate(quint32 entry, int lunarYear, int slot, int day)
{
    const int leapMonth = LeapMonthOf(entry);
    LunarDate result;
    result.year = lunarYear;
    result.day = day;
    if (leapMonth == 0 || slot < leapMonth) {
        result.month = slot + 1;
    } else if (slot == leapMonth) {
        result.month = leapMonth;
        result.leap = true;
    } else {
        result.month = slot;
    }
    return result;
}

constexpr char16_t kStems[] = u"甲乙丙丁戊己庚辛壬癸";
constexpr char16_t kBranches[] = u"子丑寅卯辰巳午未申酉戌亥";
constexpr char16_t kZodiac[] = u"鼠牛虎兔龙蛇马羊猴鸡狗猪";
constexpr char16_t kMonthNames[] = u"正二三四五六七八九十冬腊";
constexpr QStringView kDayNames[] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十",
};
constexpr QStringView kWeekdayNames[] = {  // Sunday first
    u"星期天", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六",
};

}  // namespace

QDate LunarTableFirstDay() { return QDate(1901, 2, 19); }

QDate LunarTableLastDay() { return QDate(kLastYear, 12, 31); }

std::optional<LunarDate> LunarDateOf(const QDate& date)
{
    if (!date.isValid() || date < LunarTableFirstDay() || date > LunarTableLastDay())
        return std::nullopt;

    const int year = date.year();
    const quint32 entry = YearEntry(year);
    // Zero-based day of the year. Within 1901..2099 this is the same as
    // counting every fourth year as a leap year; QDate also gets 1900 and
    // 2100 right, should the table ever grow.
    const int today = date.dayOfYear() - 1;
    const int newYear = NewYearDayOfYear(entry);

    if (today >= newYear) {
        // On or after the lunar new year: walk forward through this year's slots.
        int left = today - newYear;
        int slot = 0;
        const int lastSlot = SlotCount(entry) - 1;
        while (slot < lastSlot && SlotLength(entry, slot) <= left) {
            left -= SlotLength(entry, slot);
            ++slot;
        }
        return SlotDate(entry, year, slot, left + 1);
    }

    // Before the lunar new year: count back from the last slot of the lunar
    // year that began in the previous Gregorian year. The table starts at the
    // 1901 new year, so year - 1 is always in it here.
    const quint32 previous = YearEntry(year - 1);
    int remaining = newYear - today;
    int slot = SlotCount(previous) - 1;
    while (slot > 0 && remaining > SlotLength(previous, slot)) {
        remaining -= SlotLength(previous, slot);
        --slot;
    }
    return SlotDate(previous, year - 1, slot, SlotLength(previous, slot) - remaining + 1);
}

QString LunarDateText(const QDate& date)
{
    const std::optional<LunarDate> lunar = LunarDateOf(date);
    if (!lunar)
        return QString();

    const int cycle = lunar->year - 4;  // 1984 is 甲子
    QString text;
    text += QChar(kStems[cycle % 10]);
    text += QChar(kBranches[cycle % 12]);
    text += u"年(";
    text += QChar(kZodiac[cycle % 12]);
    text += u") ";
    if (lunar->leap)
        text += u'闰';
    text += QChar(kMonthNames[lunar->month - 1]);
    text += u'月';
    text += kDayNames[lunar->day - 1];
    return text;
}

QString ChineseWeekdayName(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return kWeekdayNames[date.dayOfWeek() % 7].toString();  // Qt: Monday 1 .. Sunday 7
}

QString TodayPanelText(const QDate& today)
{
    QString text = QStringLiteral("今天是：");
    text += today.toString(u"yyyy-MM-dd");
    text += u' ';
    text += ChineseWeekdayName(today);
    const QString lunar = LunarDateText(today);
    if (!lunar.isEmpty()) {
        text += u' ';
        text += lunar;
    }
    return text;
}
