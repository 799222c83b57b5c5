/*
 * Turns a summary result into the categories and bar sets of a chart, in two passes over its rows.
 * The first pass totals each group and gathers the months, which settles the ranking and so the
 * buckets; the second adds each row's value to the cell of its bucket. A closed or empty result
 * yields empty data.
 */
#include "core/statistics/summary_chart_data.h"

#include <QHash>
#include <algorithm>

QString ChartMeasureCaption(ChartMeasure measure)
{
    return measure == ChartMeasure::Amount ? QStringLiteral("金额") : QStringLiteral("数量");
}

SummaryChartData BuildSummaryChartData(const RowSet& rows, bool byMonth, ChartMeasure measure, int limit)
{
    SummaryChartData data;
    if (!rows.isOpen() || rows.rowCount() == 0)
        return data;
    const QString valueColumn = measure == ChartMeasure::Amount ? QStringLiteral("by_totalamt")
                                                                : QStringLiteral("by_totalqty");
    const bool months = byMonth && rows.hasColumn(QStringLiteral("by_date"));

    // Totals per group over all months, and the months met.
    QStringList groups;
    QHash<QString, double> groupTotal;
    QStringList monthList;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, QStringLiteral("by_name"));
        if (!groupTotal.contains(name))
            groups << name;
        groupTotal[name] += rows.number(r, valueColumn);
        if (months) {
            const QString month = rows.text(r, QStringLiteral("by_date"));
            if (!monthList.contains(month))
                monthList << month;
        }
    }
    // Largest total first; the stable sort leaves groups with equal totals in the order the rows
    // brought them.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const QString& a, const QString& b) { return groupTotal[a] > groupTotal[b]; });
    const bool folded = limit > 0 && groups.size() > limit;
    const QStringList kept = folded ? groups.mid(0, limit) : groups;
    // Maps a name to its bar index. With limit 2 and ranked groups A, B, C, kept holds A and B,
    // and C gets index 2, where the extra bucket is appended below. Without folding each name is
    // found in kept.
    const auto bucketOf = [&](const QString& name) -> qsizetype {
        const qsizetype at = kept.indexOf(name);
        return at >= 0 ? at : kept.size(); // the "其他" bucket
    };
    QStringList buckets = kept;
    if (folded)
        buckets << kChartOthers;

    if (!months) {
        data.categories = buckets;
        ChartBarSet set{ChartMeasureCaption(measure), QVector<double>(buckets.size(), 0.0)};
        for (int r = 0; r < rows.rowCount(); ++r)
            set.values[bucketOf(rows.text(r, QStringLiteral("by_name")))] += rows.number(r, valueColumn);
        data.sets.push_back(set);
        return data;
    }

    // The months are "yyyy-mm" text, so text order is also time order.
    std::sort(monthList.begin(), monthList.end());
    data.categories = monthList;
    for (const QString& b : buckets)
        data.sets.push_back({b, QVector<double>(monthList.size(), 0.0)});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const qsizetype month = monthList.indexOf(rows.text(r, QStringLiteral("by_date")));
        data.sets[bucketOf(rows.text(r, QStringLiteral("by_name")))].values[month] += rows.number(r, valueColumn);
    }
    return data;
}
