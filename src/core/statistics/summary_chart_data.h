#pragma once
// What the chart beside the summary grid draws from a summary result: bar
// categories along the axis and bar sets with one value per category. Without
// the month split the categories are the groups (largest first) and there is
// one set; with it the categories are the months (oldest first) and each
// group is a set. Groups beyond the largest `limit` are added up as "其他", so
// the chart stays readable whatever the result holds.

#include "core/db/row_set.h"

#include <QStringList>
#include <QVector>

enum class ChartMeasure { Amount, Quantity };

struct ChartBarSet {
    QString name;
    QVector<double> values; // one per category
};

struct SummaryChartData {
    QStringList categories;
    QVector<ChartBarSet> sets;
    bool isEmpty() const { return categories.isEmpty(); }
};

inline const QString kChartOthers = QStringLiteral("其他");
inline constexpr int kChartGroupLimit = 30;

// The caption of a measure: "金额" or "数量".
QString ChartMeasureCaption(ChartMeasure measure);

// rows: a summary result (by_name, by_totalqty, by_totalamt and, split by
// month, by_date). Groups are ranked by their total over all months.
SummaryChartData BuildSummaryChartData(const RowSet& rows, bool byMonth, ChartMeasure measure,
                                       int limit = kChartGroupLimit);
