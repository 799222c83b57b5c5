// The chart beside the summary grid, on its own: what its value axis reads.
#include "ui/statistics/summary_chart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests what the summary chart puts in its scene and which axes it keeps. Totals builds a small
// by_name result for showResult; the first test then lays the chart out and reads its visible
// texts back through SceneTexts, while the second watches the axis objects across redraws.
RowSet Totals(const QVector<QPair<QString, double>>& amounts)
{
    QVector<QVector<QVariant>> rows;
    for (const auto& [name, amount] : amounts)
        rows.append({name, 1.0, amount});
    RowSet rs;
    rs.assign({{"by_name", ColumnType::Text}, {"by_totalqty", ColumnType::Float}, {"by_totalamt", ColumnType::Float}},
              rows);
    return rs;
}

// The texts the chart's scene shows (titles, axis labels, legend).
QStringList SceneTexts(QChartView* view)
{
    QStringList out;
    // items() returns nested items too, so axis labels deep inside the chart are found.
    for (QGraphicsItem* item : view->scene()->items()) {
        if (!item->isVisible())
            continue;
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            out << text->toPlainText();
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            out << simple->text();
    }
    return out;
}

} // namespace

TEST(SummaryChart, ValueAxisGroupsTheDigitsOfLargeTotals)
{
    struct Case {
        double largest;
        const char* expectedLabel; // one of the axis labels
    };
    for (const Case& c : {Case{1234567, "1,000,000"}, Case{98765, "100,000"}, Case{5, "2.00"}}) {
        SCOPED_TRACE(c.largest);
        SummaryChart chart;
        chart.resize(700, 500);
        chart.showResult(Totals({{"甲公司", c.largest}, {"乙公司", c.largest / 3}}), false);
        chart.show();
        // The labels are read only after show() and a round of events, so that pending layout work
        // has run.
        QApplication::processEvents();
        const QStringList texts = SceneTexts(chart.chartView());
        EXPECT_TRUE(texts.contains(c.expectedLabel)) << texts.join(" | ").toStdString();
        // Four digits in a row at the start mark a missing separator: "1000000" matches,
        // "1,000,000" stops at the comma.
        static const QRegularExpression ungrouped(QStringLiteral("^\\d{4,}"));
        for (const QString& t : texts)
            EXPECT_FALSE(ungrouped.match(t).hasMatch()) << t.toStdString();
    }
}

TEST(SummaryChart, RedrawingFreesTheAxesOfTheLastResult)
{
    // Every new result or measure draws new axes; the ones they replace go.
    SummaryChart chart;
    chart.showResult(Totals({{"甲公司", 300}, {"乙公司", 100}}), false);
    QList<QPointer<QAbstractAxis>> first;
    for (QAbstractAxis* axis : chart.chart()->axes())
        first << axis;
    // An empty list would let the loop below pass without checking anything.
    ASSERT_EQ(first.size(), 2);
    chart.showResult(Totals({{"丙公司", 50}}), false);
    chart.setMeasure(ChartMeasure::Quantity);
    // A QPointer turns null when its object is destroyed. The test runs no event loop of its own
    // here, so axes merely queued with deleteLater could still be alive.
    for (const QPointer<QAbstractAxis>& axis : first)
        EXPECT_TRUE(axis.isNull());
    EXPECT_EQ(chart.chart()->axes().size(), 2);
}
