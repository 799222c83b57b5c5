/*
 * Turns the caption of a tree node into a half-open range of days, and that range into a filter,
 * either as SQL text or with the days bound. Both filters try the caption as a date node first,
 * then as a receipt state, and otherwise keep every row. The two state tables have to agree, or
 * the same node would select different rows in the two forms.
 */
#include "core/master/date_nodes.h"

#include <QHash>

std::optional<DatePeriod> DateNodePeriod(const QString& nodeCaption, const QDate& today)
{
    enum class Unit { Day, Week, Month, Quarter, Year };
    // The number is how many whole periods to step back from the current one.
    static const QHash<QString, QPair<Unit, int>> nodes{
        {"今日", {Unit::Day, 0}},     {"昨日", {Unit::Day, 1}},   {"本周", {Unit::Week, 0}},
        {"上周", {Unit::Week, 1}},    {"本月", {Unit::Month, 0}}, {"上月", {Unit::Month, 1}},
        {"本季", {Unit::Quarter, 0}}, {"上季", {Unit::Quarter, 1}}, {"今年", {Unit::Year, 0}},
        {"去年", {Unit::Year, 1}},
    };
    const auto node = nodes.constFind(nodeCaption);
    if (node == nodes.cend() || !today.isValid())
        return std::nullopt;
    const int back = node->second;
    switch (node->first) {
    case Unit::Day:
        return DatePeriod{today.addDays(-back), today.addDays(1 - back)};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the remainder makes Sunday 0. For
    // Wednesday 2026-12-16, last week starts 3 + 7 days earlier, on 12-06, and ends before 12-13.
    case Unit::Week: {
        // Jet counts calendar weeks from Sunday.
        const QDate sunday = today.addDays(-(today.dayOfWeek() % 7) - 7 * back);
        return DatePeriod{sunday, sunday.addDays(7)};
    }
    case Unit::Month: {
        // Stepping from the first of the month always lands on a first, also across a year:
        // January goes back to 1 December.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-back);
        return DatePeriod{first, first.addMonths(1)};
    }
    case Unit::Quarter: {
        // Integer division finds the quarter's first month: November gives 10 / 3 * 3 + 1 = 10,
        // and one quarter back is July.
        const QDate first = QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1).addMonths(-3 * back);
        return DatePeriod{first, first.addMonths(3)};
    }
    case Unit::Year: {
        const QDate first(today.year() - back, 1, 1);
        return DatePeriod{first, first.addYears(1)};
    }
    }
    return std::nullopt;
}

QString DateRangeCondition(const QString& nodeCaption, const QString& column, const QDate& today)
{
    static const QHash<QString, QString> states{
        {"待审核", "billstate=0"}, {"已审核", "billstate=1"}, {"已作废", "billstate=2"}};
    if (const std::optional<DatePeriod> period = DateNodePeriod(nodeCaption, today)) {
        const auto literal = [](const QDate& d) { return "#" + d.toString(QStringLiteral("yyyy-MM-dd")) + "#"; };
        // The end is excluded, so a value with a time of day on the last day still matches.
        return "(" + column + ">=" + literal(period->first) + " and " + column + "<" + literal(period->end) + ")";
    }
    return states.value(nodeCaption, QStringLiteral("1=1"));
}

SqlCondition DateNodeCondition(const QString& nodeCaption, const QString& column, const QDate& today)
{
    static const QHash<QString, int> states{{"待审核", 0}, {"已审核", 1}, {"已作废", 2}};
    if (const std::optional<DatePeriod> period = DateNodePeriod(nodeCaption, today)) {
        // The stored form of the days, as the range literals above become.
        const auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
        return SqlCondition::compare(column, QStringLiteral(">="), day(period->first))
            && SqlCondition::compare(column, QStringLiteral("<"), day(period->end));
    }
    // A state node tests billstate and ignores the column passed in.
    if (const auto state = states.constFind(nodeCaption); state != states.cend())
        return SqlCondition::compare(QStringLiteral("billstate"), QStringLiteral("="), *state);
    return {};
}
