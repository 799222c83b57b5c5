/*
 * Checks how a summary result becomes chart categories and value sets, using row sets built in
 * memory instead of a database. The cases cover ranking groups by the chosen measure, folding the
 * smaller ones into 其他, laying months out oldest first, and input without rows.
 */
#include "core/statistics/summary_chart_data.h"

#include <gtest/gtest.h>

namespace {

// Values are matched to columns by position: quantity, amount, then the month if byMonth is set,
// then the name. Rows must therefore have four values with byMonth and three without.
RowSet Summary(const QVector<QVector<QVariant>>& rows, bool byMonth)
{
    RowSet set;
    QVector<RowSetColumn> columns{{"by_totalqty", ColumnType::Float}, {"by_totalamt", ColumnType::Float}};
    if (byMonth)
        columns.push_back({"by_date", ColumnType::Text});
    columns.push_back({"by_name", ColumnType::Text});
    set.assign(columns, rows);
    return set;
}

} // namespace

TEST(SummaryChart, GroupsLargestFirstWithTheRestAsOthers)
{
    // Forty groups: G1 has amount 1 ... G40 amount 40; quantities run the other way.
    QVector<QVector<QVariant>> rows;
    for (int i = 1; i <= 40; ++i)
        rows.push_back({41 - i, double(i), QString("G%1").arg(i)});
    const RowSet set = Summary(rows, false);

    const SummaryChartData amounts = BuildSummaryChartData(set, false, ChartMeasure::Amount);
    // Thirty groups, G40 down to G11, keep their own category and the remaining ten share one
    // more.
    ASSERT_EQ(amounts.categories.size(), 31);
    EXPECT_EQ(amounts.categories.first(), "G40");
    EXPECT_EQ(amounts.categories.at(29), "G11");
    EXPECT_EQ(amounts.categories.last(), "其他");
    ASSERT_EQ(amounts.sets.size(), 1);
    EXPECT_EQ(amounts.sets[0].name, "金额");
    EXPECT_DOUBLE_EQ(amounts.sets[0].values.first(), 40);
    EXPECT_DOUBLE_EQ(amounts.sets[0].values.last(), 55); // 1 + ... + 10

    const SummaryChartData quantities = BuildSummaryChartData(set, false, ChartMeasure::Quantity);
    // G1 has quantity 41 - 1 = 40, the largest, so the ranking follows the requested measure.
    EXPECT_EQ(quantities.categories.first(), "G1");
    EXPECT_EQ(quantities.sets[0].name, "数量");

    // At the limit nothing is folded.
    rows.resize(30);
    EXPECT_FALSE(BuildSummaryChartData(Summary(rows, false), false, ChartMeasure::Amount).categories.contains("其他"));
}

TEST(SummaryChart, MonthSplitGivesMonthsOldestFirstAndOneSetPerGroup)
{
    // Months newest first, as the statistic returns them; B is missing in 2026-11.
    const RowSet set = Summary({{1, 10.0, "2026-12", "A"}, {2, 50.0, "2026-12", "B"}, {3, 5.0, "2026-11", "A"},
                                {4, 7.0, "2026-10", "C"}},
                               true);
    // With a limit of 2, B (50) and A (10 + 5) keep sets of their own, while C (7) goes into 其他.
    const SummaryChartData data = BuildSummaryChartData(set, true, ChartMeasure::Amount, 2);
    EXPECT_EQ(data.categories, QStringList({"2026-10", "2026-11", "2026-12"}));
    ASSERT_EQ(data.sets.size(), 3);
    EXPECT_EQ(data.sets[0].name, "B");
    // Values line up with the categories by index, so a month in which the group has no row must
    // hold a 0.
    EXPECT_EQ(data.sets[0].values, QVector<double>({0, 0, 50}));
    EXPECT_EQ(data.sets[1].name, "A");
    EXPECT_EQ(data.sets[1].values, QVector<double>({0, 5, 10}));
    EXPECT_EQ(data.sets[2].name, "其他");
    EXPECT_EQ(data.sets[2].values, QVector<double>({7, 0, 0}));
}

TEST(SummaryChart, NoRowsOrAClosedResultGiveAnEmptyChart)
{
    EXPECT_TRUE(BuildSummaryChartData(Summary({}, false), false, ChartMeasure::Amount).isEmpty());
    // A default-constructed RowSet has no columns either, unlike the open but empty one above.
    EXPECT_TRUE(BuildSummaryChartData(RowSet(), true, ChartMeasure::Quantity).isEmpty());
}
