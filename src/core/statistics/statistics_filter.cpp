/*
 * Turns the filter values of the statistics windows into one SQL condition. Date ranges come
 * first, then a loop over the text criteria, whose enum order fixes both the column looked up in
 * the rule table and the place of the condition. An unset criterion yields an empty condition, so
 * the pieces are joined without a test for each.
 */
#include "core/statistics/statistics_filter.h"

#include "core/master/master_list_logic.h"

namespace {

// The column carries its alias, a for lines or b for receipts, so it fits only a statement that
// uses the same aliases.
struct TextRule {
    const char* column;
    bool contains; // like '%text%'; else equals
};

// Indexed by StatisticsText.
constexpr TextRule kTextRules[kStatisticsTextCount] = {
    {"b.billcode", true},         {"b.op_name", false},   {"b.kh_name", false},   {"b.linkman", true},
    {"b.phone", true},            {"b.adr", true},        {"b.zg_name", false},   {"b.kj_name", false},
    {"b.skr_name", false},        {"b.ywy_name", false},  {"b.department_name", false},
    {"b.skfs_name", false},       {"b.m_remark", true},   {"a.tablecode", true},  {"a.name", true},
    {"a.d_remark", true},
};

// The stored form of a day, as dates are compared in every statement.
QString DayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// From 2024-03-01 to 2024-03-31 this asks for >= 2024-03-01 and < 2024-04-01, so a receipt stored
// at 15:20 on 31 March is still found.
SqlCondition RangeCondition(const QString& column, const StatisticsDateRange& range)
{
    // The day after the last as an open end: a stored time of day on the last
    // day still falls inside.
    return SqlCondition::compare(column, QStringLiteral(">="), DayText(range.from))
        && SqlCondition::compare(column, QStringLiteral("<"), DayText(range.to.addDays(1)));
}

SqlCondition TextCondition(StatisticsText which, const StatisticsTextCriterion& criterion)
{
    if (!criterion.checked || criterion.text.isEmpty())
        return {};
    const TextRule& rule = kTextRules[int(which)];
    const QString column = QString::fromLatin1(rule.column);
    if (rule.contains)
        return ContainsCondition(QStringList{column}, criterion.text);
    return SqlCondition::compare(column, QStringLiteral("="), criterion.text);
}

} // namespace

StatisticsFilter DefaultStatisticsFilter(const QDate& today)
{
    StatisticsFilter filter;
    // On 17 May 2024 both ranges run from 1 May to 17 May.
    const QDate first(today.year(), today.month(), 1);
    filter.billDate = {true, first, today};
    filter.voidDate = {false, first, today};
    filter.stateChecked = true;
    filter.state = StatisticsState::NotVoided;
    return filter;
}

SqlCondition StatisticsCondition(const StatisticsFilter& filter)
{
    SqlCondition condition;
    if (filter.billDate.checked)
        condition = condition && RangeCondition(QStringLiteral("b.billdate"), filter.billDate);
    if (filter.voidDate.checked)
        condition = condition && RangeCondition(QStringLiteral("b.zfdate"), filter.voidDate);
    for (int i = 0; i < kStatisticsTextCount; ++i) {
        const auto which = StatisticsText(i);
        // The state has no entry in StatisticsText, so it is slipped in just before the supervisor
        // to keep the panel's order. StatisticsState::All adds no condition.
        if (which == StatisticsText::Supervisor && filter.stateChecked) {
            if (filter.state == StatisticsState::NotVoided)
                condition = condition && SqlCondition::fixed(QStringLiteral("b.billstate=0"));
            else if (filter.state == StatisticsState::Voided)
                condition = condition && SqlCondition::fixed(QStringLiteral("b.billstate=2"));
        }
        condition = condition && TextCondition(which, filter.texts[size_t(i)]);
    }
    return condition;
}
