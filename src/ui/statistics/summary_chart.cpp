/*
 * Draws the totals of a summary result as bars and saves the picture on request. showResult()
 * keeps a copy of the rows, and both it and the measure switch end in redraw(), which discards the
 * old series and axes and builds new ones from the kept rows. The chart view and the notice share
 * one place in the layout, and redraw() shows exactly one of them.
 */
#include "ui/statistics/summary_chart.h"

#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"
#include "report/file_dialogs.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// Takes the grid's font so that both halves of the window match, changing only size and weight.
QFont ChartFont(int pointSize, bool bold = false)
{
    QFont f = GridFont();
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// Long group names would overlap along the axis.
QString ShortLabel(const QString& text)
{
    // Ten characters pass unchanged; a text of twelve becomes its first nine plus the ellipsis,
    // again ten in all.
    return text.size() > 10 ? text.left(9) + QStringLiteral("…") : text;
}

} // namespace

SummaryChart::SummaryChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SummaryChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("图表显示："), this));
    measure_ = new QComboBox(this);
    measure_->setObjectName(QStringLiteral("ChartMeasure"));
    // The order is relied on elsewhere: measure() and setMeasure() take index 0 as the amount and
    // 1 as the quantity.
    measure_->addItems({ChartMeasureCaption(ChartMeasure::Amount), ChartMeasureCaption(ChartMeasure::Quantity)});
    top->addWidget(measure_);
    layout->addLayout(top);

    view_ = new QChartView(this);
    view_->setObjectName(QStringLiteral("ChartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->chart()->setFont(ChartFont(9));
    view_->chart()->setTitleFont(ChartFont(11, true));
    view_->chart()->legend()->setFont(ChartFont(9));
    view_->chart()->setAnimationOptions(QChart::NoAnimation);
    // Axis numbers grouped by thousands (1,234,567), whatever the system's locale.
    view_->chart()->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // Without this the axis numbers would not follow the locale set above.
    view_->chart()->setLocalizeNumbers(true);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(view_, 1);

    notice_ = new QLabel(QStringLiteral("没有可统计的数据，图表为空。"), this);
    notice_->setObjectName(QStringLiteral("ChartNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setFont(ChartFont(11));
    layout->addWidget(notice_, 1);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ChartPop"));
    menu->addAction(QStringLiteral("保存为图片..."), this, &SummaryChart::savePictureAsked);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(view_->mapToGlobal(at)); });
    // Connected only after the box is filled and the view and notice exist, because adding the
    // first item already changes the index and redraw() uses all three.
    connect(measure_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    // Settles at once which of chart and notice is visible, before any result has arrived.
    redraw();
}

QChart* SummaryChart::chart() const { return view_->chart(); }

ChartMeasure SummaryChart::measure() const
{
    return measure_->currentIndex() == 1 ? ChartMeasure::Quantity : ChartMeasure::Amount;
}

// The redraw comes from the box's change signal, so setting the measure that is already chosen
// draws nothing anew.
void SummaryChart::setMeasure(ChartMeasure measure) { measure_->setCurrentIndex(measure == ChartMeasure::Quantity ? 1 : 0); }

void SummaryChart::showResult(const RowSet& rows, bool byMonth)
{
    rows_ = rows;
    byMonth_ = byMonth;
    redraw();
}

void SummaryChart::redraw()
{
    QChart* c = view_->chart();
    c->removeAllSeries();
    // The chart gives a removed axis back to its caller rather than deleting it.
    for (QAbstractAxis* axis : c->axes()) {
        // axes() returns a list of its own, so removing from the chart does not disturb the loop.
        c->removeAxis(axis);
        delete axis;
    }
    data_ = BuildSummaryChartData(rows_, byMonth_, measure());
    const bool empty = data_.isEmpty();
    view_->setVisible(!empty);
    notice_->setVisible(empty);
    // The series and axes are already gone here, so nothing of the previous result lingers in the
    // hidden chart.
    if (empty)
        return;

    auto* series = new QBarSeries;
    double top = 0;
    for (const ChartBarSet& s : data_.sets) {
        auto* set = new QBarSet(s.name);
        for (double v : s.values) {
            *set << v;
            top = std::max(top, v);
        }
        series->append(set);
    }
    // The chart takes ownership of the series, which owns its bar sets. The series has to be in
    // the chart before an axis can be attached to it, and each axis is likewise added before it is
    // attached.
    c->addSeries(series);
    c->setTitle(ChartMeasureCaption(measure()) + (byMonth_ ? QStringLiteral("（按年月）") : QString()));

    auto* categories = new QBarCategoryAxis;
    QStringList labels;
    for (const QString& category : data_.categories)
        labels << ShortLabel(category);
    categories->append(labels);
    categories->setLabelsFont(ChartFont(8));
    // ShortLabel() has already limited the length, so the axis need not cut the labels again.
    categories->setTruncateLabels(false);
    // Up to eight categories keep level labels; from the ninth on they are tilted to fit side by
    // side.
    if (data_.categories.size() > 8)
        categories->setLabelsAngle(-60);
    c->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    auto* values = new QValueAxis;
    values->setLabelsFont(ChartFont(8));
    values->setMin(0);
    // Leaves five percent above the tallest bar: 200 gives 210 before the rounding to nice
    // numbers. When no value is above zero, top is still 0 and the axis runs to 1, which avoids an
    // empty range.
    values->setMax(top > 0 ? top * 1.05 : 1);
    values->applyNiceNumbers();
    // Small totals need decimals to tell the ticks apart: a top of 9 is labelled with two, a top
    // of 10 with none.
    values->setLabelFormat(top < 10 ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
    c->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // One set needs no legend; a set per group does.
    c->legend()->setVisible(data_.sets.size() > 1);
    c->legend()->setAlignment(Qt::AlignRight);
}

// Captures the view as it is on screen, at its present size, and writes PNG whatever ending the
// path has.
bool SummaryChart::savePicture(const QString& path) const
{
    return view_->grab().save(path, "PNG");
}

// A set askPicturePath replaces the file dialog. An empty path means nothing was chosen and ends
// without a message; otherwise success and failure are both reported with the path.
void SummaryChart::savePictureAsked()
{
    const QString path = askPicturePath
        ? askPicturePath()
        : ChooseSaveFile(this, QStringLiteral("保存为图片"),
                         QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                             + QStringLiteral("/统计图.png"),
                         QStringLiteral("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return;
    MasterInfo(savePicture(path) ? QStringLiteral("图片已保存：") + path : QStringLiteral("图片保存失败：") + path,
               this);
}
