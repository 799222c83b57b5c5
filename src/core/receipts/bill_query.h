#pragma once
// What the receipt register ("单据查询") filters with: the date-range and state
// conditions of its tree, and the search conditions of its search bar.

#include <QString>
#include <QStringList>
#include <QDate>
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

// The nodes of the register's tree under the root "全部".
const QStringList& BillQueryTreeNodes();

// The search chooser, in order; the last one is "显示全部".
const QStringList& BillQuerySearchItems();
// " 1=1" for an empty text, the item's condition otherwise; nothing for
// "显示全部" or an unknown item.
std::optional<QString> BillQuerySearchCondition(int item, const QString& text);
