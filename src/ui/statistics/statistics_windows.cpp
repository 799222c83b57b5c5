/*
 * Runs a statistic chosen in the filter panel and shows its rows in a grid, beside a chart in the
 * summary window. A new condition goes through rebuildAndRun(): the grid layout is loaded in the
 * background, the grid's columns and grouping are built from it, and then run() has list_ load the
 * rows into rows_, which the grid reads by pointer. The layout step must come first, because it
 * fills requiredColumns_, which the row load takes over. refresh() skips that step and reuses the
 * remembered filter_ and the present columns. The two concrete windows differ only in the setup
 * they hand to the shared base.
 */
#include "ui/statistics/statistics_windows.h"

#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "core/statistics/statistics_queries.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/kept_grid_position.h"
#include "ui/master/paged_list.h"
#include "ui/master/grid_export.h"
#include "ui/master/master_prompts.h"
#include "ui/statistics/statistics_filter_panel.h"
#include "ui/statistics/summary_chart.h"
#include "ui/common/ui_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Layouts and the grouping refer to the month by this column name; comparisons with it ignore
// case.
const QString kMonthColumn = QStringLiteral("by_date");

QPushButton* Button(const char* name, const QString& caption, QWidget* parent, QHBoxLayout* row)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter must not press one of these buttons by default should the window ever sit inside a
    // dialog.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// Null when the grid's view holds a model of another type, so callers test the result before using
// it.
GroupedGridModel* GroupingOf(DataGrid* grid) { return qobject_cast<GroupedGridModel*>(grid->view()->model()); }

} // namespace

StatisticsWindow::StatisticsWindow(const StatisticsWindowSetup& setup, QWidget* parent)
    : QWidget(parent), setup_(setup)
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    auto* outer = new QVBoxLayout(this);

    StatisticsPanelOptions options;
    // The detail window offers a fixed number of kinds rather than the whole list. The panel's
    // kind is later used as an index into StatisticsKinds(), so the offered kinds have to match
    // that list's order.
    options.kindCount = setup.summary ? int(StatisticsKinds().size()) : kDetailStatisticsKindCount;
    options.monthSplit = setup.summary;
    options.customerColumns =
        setup.summary ? QStringLiteral("*") : QStringLiteral("companyid,tablecode,name,linkman,phone,adr");
    panel_ = new StatisticsFilterPanel(options, this);
    outer->addWidget(panel_);
    connect(panel_, &StatisticsFilterPanel::runRequested, this, &StatisticsWindow::runFromPanel);

    auto* bar = new QHBoxLayout;
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("LB_Msg"));
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    bar->addWidget(message_, 1);
    QPushButton* exportButton = Button("SpeedButton2", QStringLiteral("导出"), this, bar);
    Button("SpeedButton1", QStringLiteral("明细"), this, bar); // carries no action in these windows
    QPushButton* close = Button("SpBtClose", QStringLiteral("退出"), this, bar);
    outer->addLayout(bar);
    connect(exportButton, &QPushButton::clicked, this, &StatisticsWindow::exportRows);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The grid keeps reading this member, so each change of rows_ has to be followed by reload().
    grid_->setRows(&rows_);
    grid_->view()->setToolTip(QStringLiteral("单击右键更多操作......"));
    if (setup.summary) {
        splitter_ = new QSplitter(Qt::Horizontal, this);
        splitter_->setObjectName(QStringLiteral("ChartSplitter"));
        splitter_->addWidget(grid_);
        chart_ = new SummaryChart(splitter_);
        splitter_->addWidget(chart_);
        // The grid cannot be dragged down to nothing; the chart can.
        splitter_->setCollapsible(0, false);
        splitter_->setStretchFactor(0, 1);
        splitter_->setStretchFactor(1, 1);
        outer->addWidget(splitter_, 1);
    } else {
        outer->addWidget(grid_, 1);
    }

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("AutoResfreshPop1"));
    QAction* refreshAction = menu_->addAction(QStringLiteral("刷新"), this, &StatisticsWindow::refresh);
    refreshAction->setShortcut(Qt::Key_F5);
    // A shortcut on an action that sits only in a popup menu does not fire while the menu is
    // closed; adding the action to the window as well makes F5 work there.
    addAction(refreshAction);
    if (!setup.summary) {
        menu_->addAction(QStringLiteral("收拢"), this, &StatisticsWindow::collapseAll)->setObjectName("N2");
        menu_->addAction(QStringLiteral("展开"), this, &StatisticsWindow::expandAll)->setObjectName("N3");
    }
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("表格列配置"), this, &StatisticsWindow::editLayout)->setObjectName("N5");
    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(grid_->view()->viewport()->mapToGlobal(at)); });
    // A click on a group's own row opens or closes that group.
    connect(grid_->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (GroupedGridModel* grouped = GroupingOf(grid_))
            grouped->toggleGroupAt(index.row());
    });
    // Made last because its callbacks use the panel, message label, grid and chart.
    list_ = makeList();
    // Gives the first run, which comes before any press of "统计", the panel's opening condition.
    filter_ = panel_->filter();
}

// The first show starts the opening run. Later shows, such as coming back from being hidden, keep
// the result that is already there.
void StatisticsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        rebuildAndRun();
    }
}

void StatisticsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closes what beginTask() opened. The count drops before the signal goes out, so a slot that asks
// for it sees the task as done.
void StatisticsWindow::endTask()
{
    --pending_;
    emit taskFinished();
}

// Matches the exact visible text among the context menu's own actions. Null when there is none, as
// for "收拢" in the summary window, which does not get that entry.
QAction* StatisticsWindow::menuAction(const QString& text) const
{
    for (QAction* action : menu_->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// After construction this is the only place that replaces filter_, so criteria edited in the panel
// have no effect on F5 or a layout change until "统计" is pressed.
void StatisticsWindow::runFromPanel()
{
    filter_ = panel_->filter();
    rebuildAndRun();
}

void StatisticsWindow::rebuildAndRun()
{
    beginTask();
    // The grouping follows the kind and the month split as they are now.
    const int kind = panel_->kind();
    const bool byMonth = panel_->byMonth();
    const QString layoutName = setup_.layoutName;
    // Shared by both lambdas below: the background one fills it and the finishing one reads it, so
    // it must outlive this function.
    auto layout = std::make_shared<QVector<GridColumnLayout>>();
    // Turns null if the window is destroyed while the layout loads; the finishing step then does
    // nothing.
    QPointer<StatisticsWindow> self(this);
    // Operator, database and layout name are copied here so that the background step does not
    // reach into the window or the application state.
    const int operatorId = App().session.operatorId;
    const Database db = App().database;
    RunTask(
        this, kGridConfigText, [=] { *layout = LoadGridLayout(db, operatorId, layoutName); },
        [=] {
            if (!self)
                return;
            StatisticsWindow& w = *self;
            // A working copy: dropping the month column below changes this grid only, not the
            // loaded layout.
            QVector<GridColumnLayout> columns = *layout;
            GridBuildOptions options{.statusLists = true, .footers = true, .totalRule = true, .readOnly = true};
            if (w.setup_.summary) {
                if (byMonth) {
                    options.groupColumn = kMonthColumn;
                    options.groupSummaries = true;
                } else {
                    // Without the split the month column goes, and the total count
                    // moves to the next column.
                    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                                 [](const GridColumnLayout& c) {
                                                     return c.trueColumn.compare(kMonthColumn, Qt::CaseInsensitive)
                                                         == 0;
                                                 }),
                                  columns.end());
                }
            } else {
                // The detail grid groups by the column that belongs to the chosen kind, so another
                // kind needs another build of the grid.
                options.groupColumn = StatisticsKinds().value(kind).detailColumn;
                options.groupSummaries = true;
            }
            // A message from the build is shown but does not stop the run; the rows are still
            // loaded afterwards.
            if (const GridBuildResult built = w.grid_->build(columns, options); !built.message.isEmpty())
                MasterInfo(built.message, &w);
            // The month column may come and go with F5; the others must be there.
            w.requiredColumns_.clear();
            // Only visible columns with a field name count. With by_date and name shown and phone
            // hidden, the list becomes just name.
            for (const GridColumnLayout& c : columns)
                if (c.shown && !c.trueColumn.isEmpty()
                    && c.trueColumn.compare(kMonthColumn, Qt::CaseInsensitive) != 0)
                    w.requiredColumns_ << c.trueColumn;
            w.endTask();
            // Must follow the loop above, since the statement and the column check both take
            // requiredColumns_ as it stands when the load is prepared.
            w.run();
        });
}

bool StatisticsWindow::busy() const
{
    return pending_ > 0 || list_->busy();
}

// Gives the list two callbacks: the first prepares a load from the window's state, the second puts
// the rows on show. The function the first returns captures only copies of the statement and the
// required columns, so it can run with the Database it is given without touching the window.
PagedList* StatisticsWindow::makeList()
{
    // The statement follows the kind and the filter of the last "统计"; the
    // title says which, and a failure is told after it.
    auto* list = new PagedList(
        this, nullptr,
        [this]() -> PagedList::Load {
            // The kind comes from the panel at each load while the condition comes from filter_.
            // Choosing another kind and pressing F5 therefore runs that kind over the old
            // condition.
            const int kind = panel_->kind();
            const bool byMonth = setup_.summary && panel_->byMonth();
            // The detail rows carry what the grid shows and groups by, not every column of both tables.
            const StatisticsStatement statement = setup_.summary
                ? SummaryStatisticsStatement(kind, byMonth, filter_)
                : DetailStatisticsStatement(filter_,
                                            requiredColumns_ + QStringList{StatisticsKinds().value(kind).detailColumn});
            // Kept in a member because the failure report puts the reason after it.
            title_ = setup_.summary ? SummaryStatisticsTitle(kind, byMonth) : StatisticsKinds().value(kind).caption;
            // Remembered with the statement, so the chart is drawn by the split the rows were
            // queried with, even if the check box changes while they load.
            shownByMonth_ = byMonth;
            message_->setText(title_);
            const QStringList required = requiredColumns_;
            return [statement, required](const Database& db, RowSet& rows, QueryMode, int) {
                return ListLoad::of(LoadStatistics(db, rows, statement, required));
            };
        },
        [this](RowSet&& rows, const ListLoad& result, PageAction) {
            // A run again because receipts were stored elsewhere keeps the
            // result on show when it fails, and where the grid was scrolled to.
            if (result.refresh && !result.ok)
                return;
            // Has to be taken while the grid still shows the old rows. A failed load that is not a
            // refresh gets this far too, and what it delivered replaces the old rows.
            const KeptGridPosition kept(*grid_, QString());
            rows_ = std::move(rows);
            grid_->reload();
            if (result.refresh)
                kept.restore(*grid_);
            // A new result opens with its groups expanded, including after a refresh in which the
            // user had some closed.
            if (GroupedGridModel* grouped = GroupingOf(grid_))
                grouped->setAllCollapsed(false);
            grid_->view()->clearSelection();
            if (chart_)
                chart_->showResult(rows_, shownByMonth_);
        });
    list->setLatestOnly(true); // a later run is on its way
    list->setFailureReport([this](const QString& reason) { message_->setText(title_ + QStringLiteral("　——　") + reason); });
    connect(list, &PagedList::loadFinished, this, &StatisticsWindow::taskFinished);
    // The condition is false while a layout load is pending or the list itself is loading.
    list->followStoredChanges([this] { return !busy(); });
    return list;
}

void StatisticsWindow::run()
{
    list_->load(PageAction::All);
}

void StatisticsWindow::refresh() { run(); }

// The right is checked at each press against this window's own module, and a refusal is shown in
// place of the export.
void StatisticsWindow::exportRows()
{
    if (const Outcome allowed = CheckAuthority(RefusalPath::StaffDirectory, setup_.module, AuthOp::Export);
        !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    ExportGrid(grid_->view(), grid_->model(), setup_.caption, this);
}

// The grid is rebuilt only when the editor returns true. That reloads the layout and runs again
// with the remembered filter_, not with unsubmitted edits in the panel.
void StatisticsWindow::editLayout()
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (EditGridLayout(setup_.layoutName, this))
        rebuildAndRun();
}

void StatisticsWindow::collapseAll()
{
    if (GroupedGridModel* grouped = GroupingOf(grid_))
        grouped->setAllCollapsed(true);
}

void StatisticsWindow::expandAll()
{
    if (GroupedGridModel* grouped = GroupingOf(grid_))
        grouped->setAllCollapsed(false);
}

// The last setup value, false, selects the detail form: grouping by the kind's column, "收拢" and
// "展开" in the menu, and no chart.
DetailStatisticsWindow::DetailStatisticsWindow(QWidget* parent)
    : StatisticsWindow({QStringLiteral("TFrm_SS_SaleDetail1"), QStringLiteral("单据明细统计"),
                        GridLayoutName::DetailStatistics, AuthModule::DetailStatistics, false},
                       parent)
{
}

// The last setup value, true, brings the chart, the month split and the full list of kinds.
SummaryStatisticsWindow::SummaryStatisticsWindow(QWidget* parent)
    : StatisticsWindow({QStringLiteral("TFrm_SS_SaleTotal1"), QStringLiteral("单据汇总统计"),
                        GridLayoutName::SummaryStatistics, AuthModule::SummaryStatistics, true},
                       parent)
{
}

// Registers factories only; a window is built when its factory is called, and it is created
// without a parent.
void RegisterStatisticsWindows(MainWindow& main)
{
    main.registerDocument(QStringLiteral("单据明细统计"), [] { return new DetailStatisticsWindow; });
    main.registerDocument(QStringLiteral("单据汇总统计"), [] { return new SummaryStatisticsWindow; });
}
