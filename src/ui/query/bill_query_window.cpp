/*
 * Lists stored receipts page by page with the lines of the focused one below, and lets the
 * operator search, void, restore, delete, copy, edit and print them. The first show loads the
 * column layouts and only then the first page, because the queries use column lists derived from
 * those layouts. Background work is bracketed by beginTask and endTask and hands its results to
 * receipts_ and lines_, which the two grids display. follow_ decides whether a change of the
 * focused row loads its lines; it is off while a page is loading or rows are being deleted.
 */
#include "ui/query/bill_query_window.h"

#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/receipts/bill_query.h"
#include "ui/state/app.h"
#include "core/receipts/receipt_queries.h"
#include "ui/admin/operation_log.h"
#include "ui/common/background.h"
#include "ui/grids/date_range_tree.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/kept_grid_position.h"
#include "ui/master/paged_list.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/grid_delete_walk.h"
#include "ui/master/master_prompts.h"
#include "ui/printing/receipt_print.h"
#include "ui/query/scanned_receipt.h"
#include "ui/query/scanner_input.h"
#include "ui/receipts/receipt_windows.h"
#include "ui/common/ui_texts.h"
#include "ui/master/load_failures.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// These names are the keys under which layouts are both loaded and edited, so buildGrids and
// editLayout must use the same ones.
const QString kMasterLayout = QStringLiteral("单据查询主项");
const QString kDetailLayout = QStringLiteral("单据查询明细1");

QPushButton* Button(const QString& caption, const QString& objectName, QWidget* parent, QHBoxLayout* row)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // Keeps a button from taking Enter as its click should the window sit inside a dialog; Enter
    // in the condition box has to start the search.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

} // namespace

BillQueryWindow::BillQueryWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrm_SS_SaleQuery1"));
    setWindowTitle(QStringLiteral("单据查询"));
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("字段名："), this));
    searchField_ = new QComboBox(this);
    searchField_->setObjectName(QStringLiteral("ComboBox1"));
    searchField_->addItems(BillQuerySearchItems());
    // Lets the drop-down show all its items at once instead of scrolling.
    searchField_->setMaxVisibleItems(BillQuerySearchItems().size());
    top->addWidget(searchField_);
    top->addWidget(new QLabel(QStringLiteral("条件："), this));
    searchText_ = new QLineEdit(this);
    searchText_->setObjectName(QStringLiteral("Edit1"));
    searchText_->setMinimumWidth(180);
    top->addWidget(searchText_);
    QPushButton* find = Button(QStringLiteral("查询"), QStringLiteral("SpeedButton3"), this, top);
    top->addStretch();
    QPushButton* remove = Button(QStringLiteral("删除"), QStringLiteral("SpBtDelete"), this, top);
    printButton_ = Button(QStringLiteral("打印"), QStringLiteral("SpeedButton19"), this, top);
    QPushButton* close = Button(QStringLiteral("退出"), QStringLiteral("SpBtClose"), this, top);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    outer->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* treeTabs = new QTabWidget(splitter);
    tree_ = new DateRangeTree(BillQueryTreeNodes(), treeTabs);
    treeTabs->addTab(tree_, QStringLiteral("日期范围"));
    connect(tree_, &DateRangeTree::nodeChosen, this, &BillQueryWindow::chooseNode);

    auto* grids = new QSplitter(Qt::Vertical, splitter);
    master_ = new DataGrid(grids);
    master_->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The grid is given the address of receipts_, not its own rows. The member may be refilled in
    // place, but each refill has to be followed by master_->reload() or the view goes on showing
    // the old state. The same holds for detail_ and lines_.
    master_->setRows(&receipts_);
    master_->view()->setToolTip(QStringLiteral("单击右键更多操作......"));
    auto* detailTabs = new QTabWidget(grids);
    auto* detailPage = new QWidget(detailTabs);
    auto* detailLayout = new QVBoxLayout(detailPage);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailActivity_ = new QProgressBar(detailPage);
    detailActivity_->setObjectName(QStringLiteral("AID_Detail1"));
    // Equal bounds of 0 turn the bar into Qt's busy indicator, as the number of lines to come is
    // not known.
    detailActivity_->setRange(0, 0);
    detailActivity_->setFixedHeight(6);
    detailActivity_->setTextVisible(false);
    detailActivity_->hide();
    detail_ = new DataGrid(detailPage);
    detail_->setObjectName(QStringLiteral("cxGDBTV_D1"));
    detail_->setRows(&lines_);
    detailLayout->addWidget(detailActivity_);
    detailLayout->addWidget(detail_, 1);
    detailTabs->addTab(detailPage, QStringLiteral("收据明细"));
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 900});
    outer->addWidget(splitter, 1);

    paging_ = new PagingBar(this);
    outer->addWidget(paging_);
    // The first function runs at the start of a load: it opens a task, stops the lines from
    // following the focus, and copies filter and columns into the returned loader, which therefore
    // never touches the window. The second function receives the rows; showReceipts and
    // showRefreshed both close the task and switch follow_ on again, so a new way out of here must
    // do the same.
    list_ = new PagedList(
        this, paging_,
        [this]() -> PagedList::Load {
            beginTask();
            follow_ = false;
            const ReceiptRegisterFilter filter = this->filter();
            const QString columns = masterColumns_;
            return [filter, columns](const Database& db, RowSet& rows, QueryMode mode, int page) {
                return ListLoad::of(LoadReceiptRegister(db, rows, mode, columns, page, filter));
            };
        },
        [this](RowSet&& rows, const ListLoad& result, PageAction) {
            if (result.refresh)
                showRefreshed(std::move(rows), result.ok);
            else
                showReceipts(std::move(rows));
        });
    // Receipts other workstations and veltrim-cli store show up here by themselves.
    list_->followStoredChanges([this] { return !busy(); });

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("AutoResfreshPop1"));
    QAction* refreshAction = menu_->addAction(QStringLiteral("刷新"), this, &BillQueryWindow::refresh);
    refreshAction->setShortcut(Qt::Key_F5);
    // An action that belongs only to a popup menu does not answer its shortcut from the window;
    // adding it here as well makes F5 work without opening the menu.
    addAction(refreshAction);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("作废"), this, &BillQueryWindow::voidReceipts);
    menu_->addAction(QStringLiteral("反作废"), this, &BillQueryWindow::restoreReceipts);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("复制单据"), this, &BillQueryWindow::copyReceipt);
    menu_->addAction(QStringLiteral("修改单据"), this, &BillQueryWindow::editReceipt);
    menu_->addAction(QStringLiteral("操作日志"), this, &BillQueryWindow::showLog);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("表格列配置"), this, [this] { editLayout(1); });
    master_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the reported point is relative to the viewport, not the outer widget,
    // so it is mapped through the viewport; otherwise the menu would be off by the height of the
    // header.
    connect(master_->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(master_->view()->viewport()->mapToGlobal(at)); });
    auto* detailMenu = new QMenu(this);
    detailMenu->setObjectName(QStringLiteral("DetailPop1"));
    detailMenu->addAction(QStringLiteral("表格列配置"), this, [this] { editLayout(2); });
    detail_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(detail_->view(), &QWidget::customContextMenuRequested, this, [this, detailMenu](const QPoint& at) {
        detailMenu->popup(detail_->view()->viewport()->mapToGlobal(at));
    });
    connect(master_->view(), &QAbstractItemView::doubleClicked, this, &BillQueryWindow::editReceipt);

    connect(find, &QPushButton::clicked, this, &BillQueryWindow::search);
    connect(searchText_, &QLineEdit::returnPressed, this, &BillQueryWindow::search);
    // A scanned receipt number opens that receipt instead of searching for it.
    connect(new ScannerInput(searchText_), &ScannerInput::scanned, this,
            [this](const QString& code) { OpenScannedReceipt(this, code, beforeEdit); });
    connect(searchField_, &QComboBox::activated, this, &BillQueryWindow::searchItemChosen);
    searchField_->installEventFilter(this);
    connect(remove, &QPushButton::clicked, this, &BillQueryWindow::deleteReceipts);
    connect(printButton_, &QPushButton::clicked, this, &BillQueryWindow::printReceipts);
    // filter() takes the date range from the tree's selection, so a node has to be selected before
    // start() leads to the first load.
    tree_->select(1); // "今日"
}

void BillQueryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding and showing the window again keeps its page, search and focus; only the first show
    // loads anything.
    if (!shownOnce_) {
        shownOnce_ = true;
        start();
    }
}

void BillQueryWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BillQueryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the field chooser moves on to the condition.
    if (watched == searchField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchText_->setFocus();
            searchText_->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BillQueryWindow::endTask()
{
    // Counts down before the signal, so a listener that looks at the window sees this task as
    // already finished. Each beginTask needs exactly one endTask, also on the paths where nothing
    // was loaded or a result is out of date.
    --pending_;
    emit taskFinished();
}

// Looks only in the receipt list's menu and compares the whole caption; null when no entry
// matches.
QAction* BillQueryWindow::menuAction(const QString& text) const
{
    for (QAction* action : menu_->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void BillQueryWindow::start()
{
    searchField_->setCurrentIndex(0);
    paging_->reset();
    search_ = {};
    buildGrids(0);
}

// Mode 0 builds both grids, 1 only the receipt list, 2 only the lines. What follows depends on it:
// 2 loads the focused receipt's lines again, 1 rereads the page on show, and 0 loads the first
// page. The layouts are read in the first function given to RunTask and applied to the widgets in
// the second.
void BillQueryWindow::buildGrids(int mode)
{
    beginTask();
    // Both functions capture by value, so the layouts sit behind shared pointers: what the first
    // one fills in is what the second one reads.
    auto masterLayout = std::make_shared<QVector<GridColumnLayout>>();
    auto detailLayout = std::make_shared<QVector<GridColumnLayout>>();
    // The window can be destroyed while the layouts are loading; the pointer then turns null and
    // the second function stops before it touches a grid.
    QPointer<BillQueryWindow> self(this);
    const int operatorId = App().session.operatorId;
    const Database db = App().database;
    RunTask(
        this, kGridConfigText,
        [=] {
            if (mode != 2)
                *masterLayout = LoadGridLayout(db, operatorId, kMasterLayout);
            if (mode != 1)
                *detailLayout = LoadGridLayout(db, operatorId, kDetailLayout);
        },
        [=] {
            if (!self)
                return;
            BillQueryWindow& w = *self;
            if (mode != 2) {
                if (const GridBuildResult built =
                        w.master_->build(*masterLayout, GridBuildOptions{.statusLists = true, .footers = true,
                                                                         .totalRule = true, .checkColumn = true,
                                                                         .readOnly = true});
                    !built.message.isEmpty())
                    MasterInfo(built.message, &w);
                // Whole rows and multiple selection are what chosenRows falls back on when no
                // receipt is ticked.
                w.master_->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
                w.master_->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
                // The lines follow the focused receipt (one connection to the current selection model).
                QObject::disconnect(w.followConnection_);
                w.followConnection_ = connect(w.master_->view()->selectionModel(),
                                              &QItemSelectionModel::currentRowChanged, &w, [self] {
                                                  if (self && self->follow_)
                                                      self->loadDetails();
                                              });
                // saleid and billtype are requested whatever columns the layout shows, because
                // focusedKey, the state changes and copying read them from the row. The list has
                // to be set before the load at the end of this function, which copies it into its
                // query.
                w.masterColumns_ = GridSelectList(QStringLiteral("saleid,billtype"), *masterLayout);
            }
            if (mode != 1) {
                if (const GridBuildResult built = w.detail_->build(
                        *detailLayout, GridBuildOptions{.footers = true, .totalRule = true, .readOnly = true});
                    !built.message.isEmpty())
                    MasterInfo(built.message, &w);
                w.detailColumns_ = GridSelectList(QStringLiteral("saleid,saledetailid"), *detailLayout);
            }
            w.endTask();
            if (mode == 2)
                w.loadDetails();
            else if (mode == 1)
                w.list_->reload(); // the page on show, with its buttons
            else
                w.load(PageAction::First);
        });
}

ReceiptRegisterFilter BillQueryWindow::filter() const
{
    // Uses the last search that was accepted, not the text now in the box, so turning pages while
    // typing a new condition stays within the same result.
    return {.search = search_, .dateNode = tree_->rangeCaption()};
}

void BillQueryWindow::load(PageAction action)
{
    list_->load(action);
}

void BillQueryWindow::showReceipts(RowSet&& rows)
{
    receipts_ = std::move(rows);
    master_->reload();
    // Switched on before the first row is selected. selectRow may then already start loading
    // lines, and the explicit loadDetails covers the case where the current row did not change;
    // the ticket there lets only the later load be shown.
    follow_ = true;
    if (receipts_.rowCount() == 0) {
        lines_.close();
        detail_->reload();
    } else {
        master_->view()->setFocus();
        master_->view()->scrollToTop();
        master_->view()->selectRow(0);
        loadDetails();
    }
    endTask();
}

void BillQueryWindow::showRefreshed(RowSet&& rows, bool ok)
{
    // The page on show read again: the focused and ticked receipts stay
    // where they still are, the focus stays where the user has it; a failed
    // read keeps the receipts on show.
    if (ok) {
        // Has to be created while the grid still shows the old rows, as it notes the place by
        // saleid; restoring comes after the reload, when the new rows are there to be found.
        const KeptGridPosition kept(*master_, QStringLiteral("saleid"));
        receipts_ = std::move(rows);
        master_->reload();
        kept.restore(*master_);
    }
    // Comes after the restore, so the focus moves made by it load no lines; one load below is
    // enough. It is also set after a failed read, else the lines would stop following the focus.
    follow_ = true;
    if (ok && receipts_.rowCount() == 0) {
        lines_.close();
        detail_->reload();
    } else if (ok)
        loadDetails(); // the lines of the focused receipt may have changed too
    endTask();
}

qint64 BillQueryWindow::focusedKey() const
{
    const int row = master_->view()->currentIndex().row();
    // Returns 0 when no row is focused or the index lies outside the rows; callers take any key of
    // 0 or less as no receipt.
    return row >= 0 && row < receipts_.rowCount() ? receipts_.value(row, QStringLiteral("saleid")).toLongLong() : 0;
}

void BillQueryWindow::loadDetails()
{
    const qint64 key = focusedKey();
    if (key <= 0) {
        lines_.close();
        detail_->reload();
        return;
    }
    // Numbers the loads so that a slow one cannot overwrite a later one. If receipt A gets ticket
    // 1 and B ticket 2, and A's lines arrive last, 1 no longer equals 2: they are dropped and the
    // lines of B stay.
    const int ticket = ++detailTicket_;
    beginTask();
    detailActivity_->show();
    const QString columns = detailColumns_;
    auto loaded = std::make_shared<RowSet>();
    QPointer<BillQueryWindow> self(this);
    RunInBackground([=, db = App().database] {
        LoadFailures failures;
        failures.note(LoadReceiptLines(db, *loaded, key, columns));
        // Captures by reference, including failures on the worker's stack, so it relies on
        // RunOnUiThread returning only after the function has run.
        RunOnUiThread([&] {
            if (!self)
                return;
            ReportLoadFailures(failures, self);
            // Only the last chosen receipt's lines are shown.
            if (ticket == self->detailTicket_) {
                self->lines_ = *loaded;
                self->detail_->reload();
                self->detailActivity_->hide();
            }
            // Outside the ticket check, because a dropped load opened a task too.
            self->endTask();
        });
    });
}

void BillQueryWindow::refresh()
{
    // The page on show again: its number and its buttons stay as they are.
    list_->reload();
}

void BillQueryWindow::chooseNode(int position)
{
    tree_->select(position);
    // Choosing a date node drops an earlier search, so the list shows the whole of that range.
    search_ = {};
    paging_->reset();
    load(PageAction::First);
}

void BillQueryWindow::searchItemChosen(int item)
{
    // The last item of the chooser is no field to search by: picking it clears the search and
    // loads the first page at once. Any other item waits for a condition.
    if (item == BillQuerySearchItems().size() - 1) {
        search_ = {};
        paging_->reset();
        load(PageAction::First);
        return;
    }
    searchText_->setFocus();
}

void BillQueryWindow::search()
{
    const std::optional<SqlCondition> condition =
        BillQuerySearchCondition(searchField_->currentIndex(), searchText_->text());
    // Without a usable condition the earlier search, the page and the rows stay as they are.
    if (!condition)
        return;
    search_ = *condition;
    paging_->reset();
    load(PageAction::First);
}

bool BillQueryWindow::allowed(AuthOp operation)
{
    const Outcome allowed = CheckAuthority(RefusalPath::StaffDirectory, AuthModule::BillQuery, operation);
    if (allowed.isOk())
        return true;
    // The refusal is shown here, so callers simply return on false.
    MasterInfo(allowed.message(), this);
    return false;
}

QVector<DeleteWalkRow> BillQueryWindow::chosenRows() const
{
    // The checked rows when there are any, else the selected ones.
    QVector<DeleteWalkRow> rows;
    // Each entry pairs the grid row with the saleid. With rows 2 and 5 ticked and row 7 selected,
    // the result holds 2 and 5 only; the selection counts just when nothing is ticked.
    for (int r = 0; r < receipts_.rowCount(); ++r)
        if (master_->model()->isRowChecked(r))
            rows.append({r, receipts_.integer(r, QStringLiteral("saleid"))});
    return rows.isEmpty() ? SelectedWalkRows(master_, QStringLiteral("saleid")) : rows;
}

namespace {

// The question of a state change, with how many receipts it acts on.
QString CountedQuestion(const QString& question, int receipts)
{
    return question + QStringLiteral("（共 %1 张）").arg(receipts);
}

} // namespace

void BillQueryWindow::voidReceipts()
{
    // The right is checked first, so an operator without it gets the refusal even when the list is
    // empty.
    if (!allowed(AuthOp::Void) || receipts_.rowCount() == 0)
        return;
    const QVector<DeleteWalkRow> rows = chosenRows();
    if (!rows.isEmpty() && MasterAsk(CountedQuestion(QStringLiteral("是否确定作废单据？"), int(rows.size())), this))
        runStateWalk(ReceiptStateChange::Void, rows);
}

void BillQueryWindow::restoreReceipts()
{
    if (!allowed(AuthOp::Unvoid) || receipts_.rowCount() == 0)
        return;
    const QVector<DeleteWalkRow> rows = chosenRows();
    if (!rows.isEmpty() && MasterAsk(CountedQuestion(QStringLiteral("是否确定反作废单据？"), int(rows.size())), this))
        runStateWalk(ReceiptStateChange::Restore, rows);
}

void BillQueryWindow::deleteReceipts()
{
    if (!allowed(AuthOp::Delete))
        return;
    // Deleting takes the delete right and administrator status as well; voiding and restoring need
    // only their own right.
    if (const Outcome allowed = CheckAdministrator(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (receipts_.rowCount() == 0)
        return;
    const QVector<DeleteWalkRow> rows = chosenRows();
    if (!rows.isEmpty() && MasterAsk(CountedQuestion(QStringLiteral("是否确定删除？"), int(rows.size())), this)) {
        // Removing rows moves the focus, and each move would otherwise load the lines of a receipt
        // that may be next to go. runStateWalk switches it on again at its end.
        follow_ = false;
        runStateWalk(ReceiptStateChange::Delete, rows);
    }
}

void BillQueryWindow::rereadRows(const QVector<qint64>& keys, bool thenDetails)
{
    if (keys.isEmpty())
        return;
    beginTask();
    const QString columns = masterColumns_;
    // Sized beforehand so that entry i belongs to keys[i]; a receipt that yields no row leaves an
    // empty entry, and its row in the list stays unchanged.
    auto fresh = std::make_shared<QVector<RowSet>>(keys.size());
    auto failures = std::make_shared<LoadFailures>();
    QPointer<BillQueryWindow> self(this);
    RunTask(
        this, kLoadingText,
        [=, db = App().database] {
            for (int i = 0; i < keys.size(); ++i)
                failures->note(LoadStoredReceipt(db, (*fresh)[i], keys[i], columns));
        },
        [=] {
            BillQueryWindow& w = *self;
            ReportLoadFailures(*failures, self);
            for (int i = 0; i < keys.size(); ++i) {
                const RowSet& row = (*fresh)[i];
                if (row.rowCount() == 0)
                    continue;
                // The row is looked up by saleid rather than by a remembered position, since the
                // list may have changed during the read. A receipt no longer on the page is passed
                // over.
                for (int r = 0; r < w.receipts_.rowCount(); ++r) {
                    if (w.receipts_.value(r, QStringLiteral("saleid")).toLongLong() != keys[i])
                        continue;
                    CopyRecordToListRow(row, w.receipts_, r);
                    w.receipts_.acceptChanges();
                    w.master_->model()->refreshRow(r);
                    break;
                }
            }
            w.endTask();
            if (thenDetails)
                w.loadDetails();
        });
}

// Applies one state change to the given receipts off the UI thread, while the grid is updated on
// it. Deleted rows leave the list as the walk reports them; voided or restored ones are collected
// in changed and read again at the end.
void BillQueryWindow::runStateWalk(ReceiptStateChange change, const QVector<DeleteWalkRow>& rows)
{
    if (rows.isEmpty()) {
        follow_ = true;
        return;
    }
    // The ticks this walk uses are spent: a later command acts on what is
    // chosen then, not on rows ticked for this one.
    for (const DeleteWalkRow& row : rows)
        master_->model()->setRowChecked(row.position, false);
    beginTask();
    auto report = std::make_shared<QString>();
    auto changed = std::make_shared<QVector<qint64>>();
    const QString operatorName = App().session.operatorName;
    const Database db = App().database;
    QPointer<BillQueryWindow> self(this);
    RunTask(
        this, kSavingText,
        [=] {
            *report = RunDeleteWalk(
                rows, [&](int key) { return ChangeReceiptState(db, change, key, operatorName); },
                [&](int position) {
                    // The walk runs in the background, but the model, the paging bar and receipts_
                    // belong to the UI thread, so each reported position is handled there.
                    RunOnUiThread([&] {
                        if (!self)
                            return;
                        if (change == ReceiptStateChange::Delete) {
                            self->master_->model()->removeRows({position});
                            self->paging_->recordRemoved(App().pagedDatabase().pageSize());
                        } else
                            changed->append(self->receipts_.value(position, QStringLiteral("saleid")).toLongLong());
                    });
                });
        },
        [=] {
            BillQueryWindow& w = *self;
            // After a delete changed is empty and this returns at once. Otherwise it opens its own
            // task before this one is closed, leaving no idle gap between the two.
            w.rereadRows(*changed, false);
            if (w.receipts_.rowCount() == 0) {
                w.lines_.close();
                w.detail_->reload();
            }
            w.follow_ = true;
            w.endTask();
            // The lines on show may be those of a receipt just deleted: show
            // those of the receipt focused now, or none.
            if (change == ReceiptStateChange::Delete && w.receipts_.rowCount() > 0)
                w.loadDetails();
            // Shown last, when the rows, follow_ and the task are already settled.
            if (!report->isEmpty())
                MasterReport(*report, &w);
        });
}

void BillQueryWindow::copyReceipt()
{
    const int row = master_->view()->currentIndex().row();
    if (row < 0 || row >= receipts_.rowCount())
        return;
    const int kind = receipts_.integer(row, QStringLiteral("billtype"));
    // The entry window is opened by whoever set this callback; without one the command does
    // nothing.
    if (openEntryForCopy)
        openEntryForCopy(kind, receipts_.integer(row, QStringLiteral("saleid")));
}

void BillQueryWindow::editReceipt()
{
    if (const Outcome allowed = CheckAdministrator(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    const qint64 key = focusedKey();
    if (key <= 0)
        return;
    // The receipt is read from the database again instead of being taken from the list, whose row
    // holds only the layout's columns and may be out of date.
    beginTask();
    auto stored = std::make_shared<RowSet>();
    auto failures = std::make_shared<LoadFailures>();
    QPointer<BillQueryWindow> self(this);
    RunTask(
        this, kLoadingText,
        [=, db = App().database] {
            failures->note(LoadStoredReceipt(db, *stored, key));
        },
        [=] {
            // Closed before the editor opens, so the time spent in the dialog does not count as a
            // running task; the automatic refresh asks busy() before it reads.
            self->endTask();
            ReportLoadFailures(*failures, self);
            self->openEditor(key, *stored);
        });
}

void BillQueryWindow::openEditor(qint64 key, const RowSet& stored)
{
    // No stored row means the receipt could not be read or is gone, so no editor is opened.
    if (stored.rowCount() == 0)
        return;
    // A receipt printed twice has printqty 2 and asks first; with 0 the editor opens straight
    // away.
    if (stored.integer(0, QStringLiteral("printqty")) > 0
        && !MasterAsk(QStringLiteral("单据已被打印，是否确定再次修改？"), this))
        return;
    StoredReceiptDialog dialog(int(key), stored.integer(0, QStringLiteral("billtype")), false, this);
    // When set, beforeEdit takes the place of exec() and is handed the dialog itself; saved() is
    // checked afterwards in either case.
    if (beforeEdit)
        beforeEdit(dialog);
    else
        dialog.exec();
    if (dialog.saved())
        rereadRows({key}, true);
}

void BillQueryWindow::printReceipts()
{
    if (!allowed(AuthOp::Print))
        return;
    ShowPrintStyleMenu(printButton_, [this](int styleKey) {
        // The receipts are gathered when a style is picked, not when the menu opens, so ticks and
        // selection count as they are at that moment.
        QVector<qint64> keys;
        for (const DeleteWalkRow& row : chosenRows())
            keys.append(row.key);
        PrintSelectedReceipts(this, keys, &receipts_, styleKey, [this] { master_->reload(); });
    });
}

void BillQueryWindow::showLog()
{
    const qint64 key = focusedKey();
    if (receipts_.rowCount() == 0 || key <= 0)
        return;
    // When set, the hook receives the key in place of the log window.
    if (showLogHook)
        showLogHook(key);
    else
        ShowOperationLog(key, 0, this);
}

void BillQueryWindow::editLayout(int mode)
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    // The same mode number chooses the layout here and the grid in buildGrids, so only the edited
    // grid is built again, and only when the editor returns true.
    if (EditGridLayout(mode == 1 ? kMasterLayout : kDetailLayout, this))
        buildGrids(mode);
}
