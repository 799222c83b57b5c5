#pragma once
// The chart beside the summary grid: the totals of the last result as bars
// (amount or quantity, chosen with a switch), one bar group per month when
// the result is split by month. It keeps the largest groups readable and folds
// the rest into "其他"; over an empty result it shows a text instead of empty
// axes. Its context menu saves it as a PNG picture.

#include "core/db/row_set.h"
#include "core/statistics/summary_chart_data.h"

#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;

class SummaryChart : public QWidget {
    Q_OBJECT
public:
    explicit SummaryChart(QWidget* parent = nullptr);

    // Draws a summary result (copied, so the switch can redraw it).
    void showResult(const RowSet& rows, bool byMonth);
    void setMeasure(ChartMeasure measure);
    ChartMeasure measure() const;

    const SummaryChartData& data() const { return data_; }
    QChart* chart() const;
    QChartView* chartView() const { return view_; }
    QLabel* notice() const { return notice_; }
    // Writes the chart as a PNG file; false when the file cannot be written.
    bool savePicture(const QString& path) const;

    // "保存为图片...": asks where (tests answer here instead of the file dialog).
    std::function<QString()> askPicturePath;

public slots:
    void savePictureAsked();

private:
    void redraw();

    QChartView* view_;
    QLabel* notice_;
    QComboBox* measure_;
    RowSet rows_;
    bool byMonth_ = false;
    SummaryChartData data_;
};
