/*
 * Shows logged operations in two windows that share one grid layout: a paged window over the whole
 * log and a modal dialog for a single document. In the paged window each query goes through list_,
 * which asks for a filter made of searchedText_ and the chosen date range, then hands the rows
 * back to be put into rows_ and shown. A new filter resets the paging bar before it loads the
 * first page. The dialog runs one load from its constructor and fills its grid when that ends.
 */
#include "ui/admin/operation_log.h"

#include "core/admin/operation_log.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "ui/app/main_window.h"
#include "ui/grids/kept_grid_position.h"
#include "ui/common/background.h"
#include "ui/grids/date_range_tree.h"
#include "ui/grids/grid_view.h"
#include "ui/master/paged_list.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/grid_delete_walk.h"
#include "ui/master/grid_export.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "ui/common/main_client_size.h"
#include "ui/master/load_failures.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// The filter carries the tree's range as a caption, not as a position, so check a reworded entry
// against what LoadOperationLog accepts.
const QStringList kDateNodes{"今日", "昨日", "本周", "上周", "本月", "上月", "今年", "去年"};

// The log grid: operator, time, document code and event.
DataGrid* LogGrid(QWidget* parent, RowSet* rows)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The grid gets the address of the caller's row set. Callers therefore assign new content to
    // that same object and then call reload().
    grid->setRows(rows);
    // A fixed layout: its columns are known, nothing to tell.
    static_cast<void>(grid->build(FixedLayout({{"op_name", "操作员", 90}, {"opdate", "操作时间", 150}, {"billcode", "单据编号", 160},
                             {"opcontent", "事件", 360}}),
                GridBuildOptions{.readOnly = true}));
    // Whole rows, and several at once with Ctrl or Shift, so that one deletion can take many
    // lines.
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return grid;
}

QPushButton* Button(const char* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in the grid
    // could then press it.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- system log

SystemLogWindow::SystemLogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_SysLog"));
    setWindowTitle(QStringLiteral("系统日志"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请输入查询关键词："), this));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Edit1"));
    search_->setPlaceholderText(QStringLiteral("操作员/单据编号/事件等"));
    search_->setMinimumWidth(220);
    top->addWidget(search_);
    QPushButton* find = Button("查询", "SpeedButton3", this);
    top->addWidget(find);
    top->addStretch();
    QPushButton* remove = Button("删除", "SpBtDel", this);
    QPushButton* close = Button("退出", "SpBtClose", this);
    top->addWidget(remove);
    top->addWidget(close);
    outer->addLayout(top);

    auto* splitter = new QSplitter(this);
    tree_ = new DateRangeTree(kDateNodes, splitter);
    // Chosen before nodeChosen is connected, so this starts no query. The first one comes from
    // start() when the window is shown.
    tree_->select(1); // "今日"
    grid_ = LogGrid(splitter, &rows_);
    // Only the grid, at index 1, takes up extra width. The tree stays near its 140 pixels when the
    // window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({140, 900});
    outer->addWidget(splitter, 1);
    paging_ = new PagingBar(this);
    outer->addWidget(paging_);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AutoResfreshPop1"));
    QAction* refreshAction = menu->addAction(QStringLiteral("刷新"), this, &SystemLogWindow::refresh);
    refreshAction->setObjectName(QStringLiteral("N6"));
    refreshAction->setShortcut(Qt::Key_F5);
    // An action that sits only in a popup menu does not get its shortcut while the menu is hidden.
    // Adding it to the window as well makes F5 work at any time.
    addAction(refreshAction);
    menu->addAction(QStringLiteral("导出数据"), this, &SystemLogWindow::exportRows)->setObjectName(QStringLiteral("N1"));
    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so it is the viewport that must
    // map it. Mapping from the view itself would shift the menu by the height of the header.
    connect(grid_->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grid_->view()->viewport()->mapToGlobal(at)); });

    connect(tree_, &DateRangeTree::nodeChosen, this, &SystemLogWindow::chooseNode);
    connect(find, &QPushButton::clicked, this, &SystemLogWindow::search);
    connect(search_, &QLineEdit::returnPressed, this, &SystemLogWindow::search);
    connect(remove, &QPushButton::clicked, this, &SystemLogWindow::deleteLines);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    list_ = new PagedList(
        this, paging_,
        [this]() -> PagedList::Load {
            // The filter is built when a load is asked for and copied into the returned function,
            // so a running load reads neither widgets nor members of this window. Text searched or
            // a node chosen meanwhile affects the next load only.
            const OperationLogFilter filter{.text = searchedText_, .dateNode = tree_->rangeCaption()};
            return [filter](const Database& db, RowSet& rows, QueryMode mode, int page) {
                return ListLoad::of(LoadOperationLog(db, rows, mode, page, filter));
            };
        },
        [this](RowSet&& rows, const ListLoad& result, PageAction) {
            // A refresh that failed leaves the old lines standing. Any other load replaces them
            // with whatever came back, since they belong to an earlier page or filter.
            if (result.refresh) {
                // Lines other workstations logged meanwhile: the focused line stays.
                if (result.ok) {
                    // Must be taken while rows_ still holds the old lines, because the position is
                    // remembered by key and not by row number. If two new lines come in above a
                    // focused row 3, the focus should follow its line to row 5.
                    const KeptGridPosition kept(*grid_, OperationLogSource().keyColumn);
                    rows_ = std::move(rows);
                    grid_->reload();
                    kept.restore(*grid_);
                }
            } else {
                rows_ = std::move(rows);
                grid_->reload();
                // An empty result has no row 0 to select.
                if (rows_.rowCount() > 0)
                    grid_->view()->selectRow(0);
            }
            // Sent on both paths, after a failed refresh too, so a listener waiting for the end of
            // a load is not left hanging.
            emit taskFinished();
        });
    list_->followStoredChanges();
}

void SystemLogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again each time the window is hidden and shown. Only the first one starts a
    // query, so later ones keep the page, filter and selection.
    if (!shownOnce_) {
        shownOnce_ = true;
        start();
    }
}

void SystemLogWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape as a QDialog does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SystemLogWindow::start()
{
    // searchedText_ is what queries use, while search_ is merely what stands in the field. Words
    // typed but not yet searched therefore do not change the result when the user pages or
    // refreshes.
    searchedText_.clear();
    paging_->reset();
    load(PageAction::First);
}

void SystemLogWindow::chooseNode(int position)
{
    tree_->select(position);
    // Choosing a date range drops the search, so the whole range is listed. The field itself keeps
    // its text, and pressing search applies it within the new range.
    searchedText_.clear();
    paging_->reset();
    load(PageAction::First);
}

void SystemLogWindow::search()
{
    searchedText_ = search_->text();
    // The page position belongs to the previous filter, so it is reset before the first page of
    // the new one is loaded.
    paging_->reset();
    load(PageAction::First);
}

void SystemLogWindow::refresh()
{
    // Keeps the filter and does not reset the paging bar, unlike the other ways to load.
    list_->reload();
}

bool SystemLogWindow::busy() const
{
    return pending_ > 0 || list_->busy();
}

void SystemLogWindow::load(PageAction action)
{
    list_->load(action);
}

void SystemLogWindow::deleteLines()
{
    // The question comes last in this chain, so nobody is asked when the grid is empty or work is
    // still running.
    if (rows_.rowCount() == 0 || busy() || !MasterAsk(QStringLiteral("是否确定删除？"), this))
        return;
    // Read after the answer, so it reflects the selection at that moment. With nothing selected
    // the method ends without a message.
    const QVector<DeleteWalkRow> walk = SelectedWalkRows(grid_, OperationLogSource().keyColumn);
    if (walk.isEmpty())
        return;
    // Raised before the walk starts and lowered in its finishing callback, which keeps a second
    // deletion out in between.
    ++pending_;
    // The window may be closed and destroyed while the walk runs. The pointer then turns null and
    // both callbacks do nothing.
    QPointer<SystemLogWindow> self(this);
    RunGridDeleteWalk(
        this, grid_, walk, OperationLogSource(),
        [self] {
            if (self)
                self->paging_->recordRemoved(App().pagedDatabase().pageSize());
        },
        [self] {
            if (!self)
                return;
            // Lowered before the signal, so that a listener asking busy() no longer finds this
            // deletion counted.
            --self->pending_;
            emit self->taskFinished();
        });
}

void SystemLogWindow::exportRows()
{
    // Only the view and its model are passed on, without the filter, so the export covers the rows
    // loaded in the grid and not the entire log.
    ExportGrid(grid_->view(), grid_->model(), windowTitle(), this);
}

// ---------------------------------------------------------------- one document's log

ReceiptLogDialog::ReceiptLogDialog(qint64 billId, int logFlag, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_OpLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    setMinimumSize(835, 500);
    // Three quarters of the main client area, but at least the minimum size: 1920 by 600 gives
    // 1440 by 500, as 450 would be too low.
    resize(std::max(835, MainClientSize().width() * 3 / 4), std::max(500, MainClientSize().height() * 3 / 4));
    grid_ = LogGrid(this, &rows_);
    QPushButton* exportButton = Button("导出", "SpBtAdd", this);
    QPushButton* close = Button("退出", "SpBtClose", this);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGrid(grid_->view(), grid_->model(), windowTitle(), this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    busy_ = true;
    // The task writes into this shared set and never into rows_, which the grid reads meanwhile.
    // Both callbacks hold a share, so the set outlives a dialog closed early.
    auto loaded = std::make_shared<RowSet>();
    auto failures = std::make_shared<LoadFailures>();
    QPointer<ReceiptLogDialog> self(this);
    RunTask(
        this, kLoadingText,
        [db = App().database, loaded, failures, billId, logFlag] {
            failures->note(LoadDocumentLog(db, *loaded, billId, logFlag));
        },
        [self, loaded, failures] {
            if (!self)
                return;
            // The rows must be in place before reload() reads them. Failures are reported last,
            // when the dialog is already filled and no longer busy.
            self->rows_ = *loaded;
            self->grid_->reload();
            self->busy_ = false;
            ReportLoadFailures(*failures, self);
        });
}

void ShowOperationLog(qint64 billId, int logFlag, QWidget* parent)
{
    // The dialog lives on the stack and is gone once exec() returns. A load still running then
    // finds its QPointer null.
    ReceiptLogDialog dialog(billId, logFlag, parent);
    dialog.exec();
}

void RegisterOperationLog(MainWindow& main)
{
    // Registers a function that makes the window, so nothing is built or queried until it is
    // called. Each call returns a new window without a parent.
    main.registerDocument(QStringLiteral("系统日志"), [] { return new SystemLogWindow; });
}
