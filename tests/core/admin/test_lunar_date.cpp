#include "core/admin/lunar_date.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>

void PrintTo(const LunarDate& d, std::ostream* os)
{
    *os << d.year << '/' << (d.leap ? "leap " : "") << d.month << '/' << d.day;
}

namespace {

QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// ---------------------------------------------------------------------------
// Hand-checked days (published almanacs / observatory tables).

struct TextCase {
    const char* date;
    const char16_t* lunar;
};

const TextCase kTextCases[] = {
    {"2022-03-14", u"壬寅年(虎) 二月十二"},
    // New year's day in February and in January, and the eve before it.
    {"2022-02-01", u"壬寅年(虎) 正月初一"},
    {"2022-01-31", u"辛丑年(牛) 腊月廿九"},
    {"2024-02-09", u"癸卯年(兔) 腊月三十"},
    {"2024-02-10", u"甲辰年(龙) 正月初一"},
    {"2023-01-22", u"癸卯年(兔) 正月初一"},
    {"2023-01-21", u"壬寅年(虎) 腊月三十"},
    {"2021-02-12", u"辛丑年(牛) 正月初一"},
    // 2023 has a leap second month (22 Mar - 19 Apr).
    {"2023-03-21", u"癸卯年(兔) 二月三十"},
    {"2023-03-22", u"癸卯年(兔) 闰二月初一"},
    {"2023-04-19", u"癸卯年(兔) 闰二月廿九"},
    {"2023-04-20", u"癸卯年(兔) 三月初一"},
    // After 29 February of a leap year.
    {"2024-03-10", u"甲辰年(龙) 二月初一"},
    {"2022-09-10", u"壬寅年(虎) 八月十五"},
    // 2033 has a leap eleventh month that runs into January 2034, so the
    // count back from the 2034 new year passes through the leap slot.
    {"2033-12-22", u"癸丑年(牛) 闰冬月初一"},
    {"2034-01-01", u"癸丑年(牛) 闰冬月十一"},
    {"2034-01-19", u"癸丑年(牛) 闰冬月廿九"},
    {"2034-01-20", u"癸丑年(牛) 腊月初一"},
    {"2034-02-19", u"甲寅年(虎) 正月初一"},
    // Both ends of the table.
    {"1901-02-19", u"辛丑年(牛) 正月初一"},
    {"1901-03-20", u"辛丑年(牛) 二月初一"},
    {"2099-01-21", u"己未年(羊) 正月初一"},
    {"2099-12-31", u"己未年(羊) 冬月二十"},
    // Days on which ICU 72 is known to be wrong (see kIcuDefects below).
    {"1917-03-23", u"丁巳年(蛇) 闰二月初一"},
    {"1922-06-25", u"壬戌年(狗) 闰五月初一"},
    {"1954-02-03", u"甲午年(马) 正月初一"},
    {"1955-02-22", u"乙未年(羊) 二月初一"},
    {"1987-07-26", u"丁卯年(兔) 闰六月初一"},
    {"1987-08-24", u"丁卯年(兔) 七月初一"},
    {"1999-01-17", u"戊寅年(虎) 腊月初一"},
    {"2012-08-17", u"壬辰年(龙) 七月初一"},
    {"2018-11-07", u"戊戌年(狗) 九月三十"},
    {"2027-02-05", u"丙午年(马) 腊月廿九"},
    {"2027-02-06", u"丁未年(羊) 正月初一"},
    {"2030-02-02", u"己酉年(鸡) 腊月三十"},
    {"2030-02-03", u"庚戌年(狗) 正月初一"},
    {"2070-03-12", u"庚寅年(虎) 二月初一"},
};

TEST(LunarDateText, HandCheckedDays)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(LunarDateText(Day(c.date)), QString::fromUtf16(c.lunar));
    }
}

TEST(LunarDateText, EmptyOutsideTheTable)
{
    const QDate outside[] = {QDate(), Day("1900-06-01"), Day("1901-01-01"), Day("1901-02-18"),
                             Day("2100-01-01"), Day("2100-02-09"), QDate(1, 1, 1)};
    for (const QDate& d : outside) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        EXPECT_FALSE(LunarDateOf(d).has_value());
        EXPECT_TRUE(LunarDateText(d).isEmpty());
    }
    EXPECT_TRUE(LunarDateOf(LunarTableFirstDay()).has_value());
    EXPECT_TRUE(LunarDateOf(LunarTableLastDay()).has_value());
    EXPECT_FALSE(LunarDateOf(LunarTableFirstDay().addDays(-1)).has_value());
    EXPECT_FALSE(LunarDateOf(LunarTableLastDay().addDays(1)).has_value());
}

TEST(TodayPanelText, ReadsDateWeekdayAndLunarDate)
{
    struct Case {
        const char* date;
        const char16_t* text;
    };
    const Case cases[] = {
        {"2022-03-14", u"今天是：2022-03-14 星期一 壬寅年(虎) 二月十二"},
        {"2022-03-13", u"今天是：2022-03-13 星期天 壬寅年(虎) 二月十一"},
        {"2023-03-25", u"今天是：2023-03-25 星期六 癸卯年(兔) 闰二月初四"},
        // Outside the table only the date and the weekday remain.
        {"2100-01-01", u"今天是：2100-01-01 星期五"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(TodayPanelText(Day(c.date)), QString::fromUtf16(c.text));
    }
}

TEST(ChineseWeekdayName, SundayFirstNames)
{
    const char16_t* names[] = {u"星期天", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    const QDate sunday = Day("2022-03-13");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ChineseWeekdayName(sunday.addDays(i)), QString::fromUtf16(names[i])) << i;
    EXPECT_TRUE(ChineseWeekdayName(QDate()).isEmpty());
}

// ---------------------------------------------------------------------------
// The whole table against ICU's Chinese calendar.

// Spans where ICU 72 departs from the published calendar (a new moon close to
// midnight put on the wrong day, or the leap month placed after the wrong
// month). Each span holds at least one day of kTextCases with the true value.
struct Span {
    const char* from;
    const char* to;
};
const Span kIcuDefects[] = {
    {"1917-03-23", "1917-05-20"}, {"1922-06-25", "1922-08-22"}, {"1954-02-03", "1954-03-04"},
    {"1955-02-22", "1955-03-23"}, {"1987-07-26", "1987-09-22"}, {"1999-01-17", "1999-02-15"},
    {"2012-08-17", "2012-09-15"}, {"2018-11-07", "2018-12-06"}, {"2027-02-06", "2027-03-07"},
    {"2030-02-02", "2030-03-03"}, {"2070-03-12", "2070-04-10"},
};

bool TouchesIcuDefect(const QDate& first, const QDate& last)
{
    for (const Span& s : kIcuDefects) {
        if (first <= Day(s.to) && last >= Day(s.from))
            return true;
    }
    return false;
}

class IcuChinese {
public:
    IcuChinese()
    {
        UErrorCode status = U_ZERO_ERROR;
        zone_.reset(icu::TimeZone::createTimeZone("Asia/Shanghai"));
        gregorian_ = std::make_unique<icu::GregorianCalendar>(*zone_, status);
        chinese_.reset(icu::Calendar::createInstance(*zone_, icu::Locale("zh@calendar=chinese"), status));
        ok_ = U_SUCCESS(status) && chinese_ && std::string(chinese_->getType()) == "chinese";
    }

    bool ok() const { return ok_; }

    // Lunar date of a civil day in China (noon, UTC+8). ICU counts years in
    // 60-year cycles from 2637 BC; the related Gregorian year is
    // (cycle - 1) * 60 + year-in-cycle - 2637.
    std::optional<LunarDate> at(const QDate& date)
    {
        UErrorCode status = U_ZERO_ERROR;
        gregorian_->clear();
        gregorian_->set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
        chinese_->setTime(gregorian_->getTime(status), status);
        LunarDate d;
        d.year = (chinese_->get(UCAL_ERA, status) - 1) * 60 + chinese_->get(UCAL_YEAR, status) - 2637;
        d.month = chinese_->get(UCAL_MONTH, status) + 1;
        d.leap = chinese_->get(UCAL_IS_LEAP_MONTH, status) != 0;
        d.day = chinese_->get(UCAL_DATE, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return d;
    }

private:
    std::unique_ptr<icu::TimeZone> zone_;
    std::unique_ptr<icu::GregorianCalendar> gregorian_;
    std::unique_ptr<icu::Calendar> chinese_;
    bool ok_ = false;
};

// True when `next` is the day after `prev` in a well-formed lunar calendar.
bool FollowsOn(const LunarDate& prev, const LunarDate& next)
{
    if (next.day == prev.day + 1)
        return next.year == prev.year && next.month == prev.month && next.leap == prev.leap;
    if (next.day != 1 || prev.day < 29)
        return false;
    if (next.year == prev.year + 1)
        return prev.month == 12 && next.month == 1 && !next.leap;
    if (next.year != prev.year)
        return false;
    if (next.leap)
        return !prev.leap && next.month == prev.month;
    return next.month == prev.month + 1;
}

// Every day from the 1901 new year to 2099-12-31 is converted and must follow
// on from the day before; every lunar month is compared with ICU on its first
// and its last day. ICU's own days run on without a gap as well, so a month
// that agrees with ICU on day 1 and on its last day agrees on every day in
// between. (Asking ICU for each of the 72,000 days takes several seconds.)
TEST(LunarDateOf, EveryDayAgreesWithIcuChineseCalendar)
{
    IcuChinese icu;
    ASSERT_TRUE(icu.ok());

    for (const Span& s : kIcuDefects) {
        const bool handChecked = std::any_of(std::begin(kTextCases), std::end(kTextCases), [&](const TextCase& c) {
            return Day(c.date) >= Day(s.from) && Day(c.date) <= Day(s.to);
        });
        EXPECT_TRUE(handChecked) << s.from;
    }

    int months = 0;
    int exempt = 0;
    int leapMonths = 0;
    QDate monthStart = LunarTableFirstDay();
    std::optional<LunarDate> previous;

    auto checkMonth = [&](const QDate& first, const QDate& last, const LunarDate& lastDay) {
        ++months;
        if (lastDay.leap)
            ++leapMonths;
        if (TouchesIcuDefect(first, last)) {
            ++exempt;
            return;
        }
        LunarDate firstDay = lastDay;
        firstDay.day = 1;
        EXPECT_EQ(icu.at(first), std::optional<LunarDate>(firstDay)) << first.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(icu.at(last), std::optional<LunarDate>(lastDay)) << last.toString(Qt::ISODate).toStdString();
    };

    for (QDate d = LunarTableFirstDay(); d <= LunarTableLastDay(); d = d.addDays(1)) {
        const std::optional<LunarDate> lunar = LunarDateOf(d);
        ASSERT_TRUE(lunar.has_value()) << d.toString(Qt::ISODate).toStdString();
        if (!previous) {
            ASSERT_EQ(*lunar, (LunarDate{1901, 1, false, 1}));
        } else {
            ASSERT_TRUE(FollowsOn(*previous, *lunar)) << d.toString(Qt::ISODate).toStdString();
            if (lunar->day == 1) {
                checkMonth(monthStart, d.addDays(-1), *previous);
                monthStart = d;
            }
        }
        previous = lunar;
    }
    checkMonth(monthStart, LunarTableLastDay(), *previous);

    EXPECT_EQ(previous->year, 2099);
    // 198 whole lunar years and most of the 199th; about 7 leap months in
    // every 19 years.
    EXPECT_GT(months, 199 * 12);
    EXPECT_GT(leapMonths, 198 * 7 / 19 - 2);
    EXPECT_LT(exempt * 100, months);  // exemptions stay a small, listed minority
}

}  // namespace
