#pragma once
// The statistics windows: "单据明细统计" lists the lines of the chosen
// receipts grouped by one column with subtotals; "单据汇总统计" adds up
// quantities and amounts per group (optionally per month) beside a chart.
// Both share the filter panel, the grid with its layout, F5, export and the
// tab contract; the statistic and the grid layout load in the background.

#include "core/auth/authority.h"
#include "core/db/row_set.h"
#include "core/statistics/statistics_filter.h"

#include <QWidget>

class DataGrid;
class QLabel;
class QMenu;
class QSplitter;
class StatisticsFilterPanel;
class SummaryChart;
class MainWindow;

struct StatisticsWindowSetup {
    QString objectName;
    QString caption;
    QString layoutName;
    AuthModule module;
    bool summary = false;
};

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    StatisticsFilterPanel* panel() const { return panel_; }
    DataGrid* grid() const { return grid_; }
    RowSet& rows() { return rows_; }
    QLabel* messageLabel() const { return message_; }
    // The summary window's chart (none in the detail window) and the splitter beside it.
    SummaryChart* chart() const { return chart_; }
    QSplitter* splitter() const { return splitter_; }
    QAction* menuAction(const QString& text) const;
    bool busy() const { return pending_ > 0; }
    // The filter of the last "统计" (or of the opening).
    const StatisticsFilter& filter() const { return filter_; }

public slots:
    // "统计": takes the panel's condition, rebuilds the grid and runs the statistic.
    void runFromPanel();
    // "刷新" / F5: the last condition and grid, the kind chosen now.
    void refresh();
    void exportRows();
    void editLayout();
    void collapseAll();
    void expandAll();

signals:
    void taskFinished();

protected:
    explicit StatisticsWindow(const StatisticsWindowSetup& setup, QWidget* parent = nullptr);
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildAndRun();
    void run();
    void beginTask() { ++pending_; }
    void endTask();

    StatisticsWindowSetup setup_;
    StatisticsFilterPanel* panel_;
    QLabel* message_;
    DataGrid* grid_;
    SummaryChart* chart_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QMenu* menu_;
    RowSet rows_;
    StatisticsFilter filter_;
    QStringList requiredColumns_;
    bool shownOnce_ = false;
    int pending_ = 0;
    int runTicket_ = 0;
};

class DetailStatisticsWindow : public StatisticsWindow {
    Q_OBJECT
public:
    explicit DetailStatisticsWindow(QWidget* parent = nullptr);
};

class SummaryStatisticsWindow : public StatisticsWindow {
    Q_OBJECT
public:
    explicit SummaryStatisticsWindow(QWidget* parent = nullptr);
};

// Registers "单据明细统计" and "单据汇总统计" with the main window.
void RegisterStatisticsWindows(MainWindow& main);
