/*
 * Builds the SQL condition for the statistics from a StatisticsFilter. StatisticsCondition starts
 * with a condition that is true for every row and lets the helpers append their parts, each
 * beginning with " and " or empty, so no part needs to know whether another came before it. The
 * table of text rules supplies the column and the kind of comparison.
 */
#include "core/statistics/statistics_filter.h"

#include "core/db/record_writes.h"
#include "core/master/master_list_logic.h"

namespace {

// The entries must stand in the order of StatisticsText. One too few would still compile and leave
// a null column at the end.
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

QString DateLiteral(const QDate& day) { return '#' + day.toString(QStringLiteral("yyyy-MM-dd")) + '#'; }

// A range up to 2024-03-31 becomes "<#2024-04-01#", so a receipt of 18:30 on the 31st is found.
QString RangeCondition(const QString& column, const StatisticsDateRange& range)
{
    // The day after the last as an open end: a stored time of day on the last
    // day still falls inside.
    return " and " + column + ">=" + DateLiteral(range.from) + " and " + column + "<"
        + DateLiteral(range.to.addDays(1));
}

QString TextCondition(StatisticsText which, const StatisticsTextCriterion& criterion)
{
    // A ticked box with an empty text adds nothing, where an equals test would have searched for
    // empty names.
    if (!criterion.checked || criterion.text.isEmpty())
        return {};
    const TextRule& rule = kTextRules[int(which)];
    const QString column = QString::fromLatin1(rule.column);
    if (rule.contains)
        return " and " + LikeContains(column, criterion.text);
    return " and " + column + "='" + SqlQuote(criterion.text) + "'";
}

} // namespace

StatisticsFilter DefaultStatisticsFilter(const QDate& today)
{
    StatisticsFilter filter;
    // On 2024-05-17 both ranges run from 2024-05-01 to 2024-05-17.
    const QDate first(today.year(), today.month(), 1);
    filter.billDate = {true, first, today};
    filter.voidDate = {false, first, today};
    filter.stateChecked = true;
    filter.state = StatisticsState::NotVoided;
    return filter;
}

QString StatisticsCondition(const StatisticsFilter& filter)
{
    QString condition = QStringLiteral("1=1");
    if (filter.billDate.checked)
        condition += RangeCondition(QStringLiteral("b.billdate"), filter.billDate);
    if (filter.voidDate.checked)
        condition += RangeCondition(QStringLiteral("b.zfdate"), filter.voidDate);
    for (int i = 0; i < kStatisticsTextCount; ++i) {
        const auto which = StatisticsText(i);
        // The state is tied to the supervisor's place in the sequence only for its position, so it
        // is added whether or not a supervisor is chosen. StatisticsState::All adds nothing.
        if (which == StatisticsText::Supervisor && filter.stateChecked) {
            if (filter.state == StatisticsState::NotVoided)
                condition += QStringLiteral(" and b.billstate=0");
            else if (filter.state == StatisticsState::Voided)
                condition += QStringLiteral(" and b.billstate=2");
        }
        condition += TextCondition(which, filter.texts[size_t(i)]);
    }
    return condition;
}
