#pragma once
// The nodes of the date-range trees ("今日", "本月", ..., and the receipt
// states) as conditions on a date column: the receipt register and the
// operation log filter with them.

#include "core/db/sql_condition.h"

#include <QDate>
#include <QString>
#include <optional>

// The days [first, end) of a date node ("今日", "昨日", "本周", "上周", "本月",
// "上月", "本季", "上季", "今年", "去年") counted from today; weeks start on
// Sunday. Nothing for any other caption.
struct DatePeriod {
    QDate first;
    QDate end; // the day after the last
};
std::optional<DatePeriod> DateNodePeriod(const QString& nodeCaption, const QDate& today);

// The condition of a date-range tree node on a date column, and the state
// nodes "待审核", "已审核", "已作废"; "1=1" for any other caption. A date node
// becomes a range on the bare column ("(billdate>=#2026-12-13# and
// billdate<#2026-12-14#)"), so the column's index serves it; it finds the
// same rows as Jet's datediff(unit,column,date())=n.
QString DateRangeCondition(const QString& nodeCaption, const QString& column,
                           const QDate& today = QDate::currentDate());

// The same node as a condition with the days bound: "" for a node that holds
// every row.
SqlCondition DateNodeCondition(const QString& nodeCaption, const QString& column,
                               const QDate& today = QDate::currentDate());
