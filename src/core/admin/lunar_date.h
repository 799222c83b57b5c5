#pragma once

// Chinese lunar (农历) date of a Gregorian day, as shown in the main window's
// status bar, e.g. "今天是：2022-03-14 星期一 壬寅年(虎) 二月十二".
//
// The conversion is a table lookup over the lunar years 1901-2099 (one 32-bit
// entry per year). It covers the days from the lunar new year of 1901
// (1901-02-19) to 2099-12-31; every day outside that span, and an invalid
// date, has no lunar date: LunarDateOf gives nothing and LunarDateText an
// empty text.

#include <optional>

#include <QDate>
#include <QString>

struct LunarDate {
    int year = 0;       // Gregorian year in which this lunar year began
    int month = 0;      // 1..12
    bool leap = false;  // true inside the leap (闰) month
    int day = 0;        // 1..30

    friend bool operator==(const LunarDate&, const LunarDate&) = default;
};

// First and last day that the year table covers.
QDate LunarTableFirstDay();  // 1901-02-19, lunar new year of 1901
QDate LunarTableLastDay();   // 2099-12-31

// The lunar date of `date`, or nothing outside the table.
std::optional<LunarDate> LunarDateOf(const QDate& date);

// "壬寅年(虎) 二月十二", "癸卯年(兔) 闰二月初一"; empty outside the table.
QString LunarDateText(const QDate& date);

// "星期天", "星期一" ... "星期六"; empty for an invalid date.
QString ChineseWeekdayName(const QDate& date);

// Text of status panel 2: "今天是：" + yyyy-MM-dd + " " + weekday + " " + lunar
// date. Outside the table the lunar part and its separating blank are left out.
QString TodayPanelText(const QDate& today);
