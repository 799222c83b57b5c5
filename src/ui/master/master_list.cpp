/*
 * Builds the window of a master list and keeps its filter, rows and commands in step. start()
 * reads the grid layout and the tree rows in a task, builds both, then loads the first page; each
 * load goes through list_, which calls request() for the query and showLoaded() for the result.
 * busy_ is shared by start(), request() and deleteRecords(): each sets it, and the end of the work
 * clears it. A changed filter resets the paging bar before it loads. The add, edit, delete and
 * export commands check the operator's authority before anything else.
 */
#include "ui/master/master_list.h"

#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/kept_grid_position.h"
#include "ui/grids/popup_menu.h"
#include "ui/master/paged_list.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/category_tree.h"
#include "ui/master/grid_delete_walk.h"
#include "ui/master/grid_export.h"
#include "ui/master/master_edit_dialog.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "ui/master/load_failures.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

QPushButton* Button(const QString& text, QWidget* parent, QLayout* layout)
{
    auto* b = new QPushButton(text, parent);
    // Qt makes push buttons inside a QDialog auto-default, so Return could press one; switched
    // off, Return stays with the search fields.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}


} // namespace

MasterListWindow::MasterListWindow(MasterListConfig config, QWidget* parent)
    : QWidget(parent)
    , config_(std::move(config))
{
    setWindowTitle(config_.caption);
    setMinimumSize(835, 500);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // Search bar, status filter and commands.
    auto* top = new QHBoxLayout;
    searchField_ = new QComboBox(this);
    // The order of the items matters: searchCondition gets the item's index, and the last item
    // stands for no search at all.
    searchField_->addItems(config_.searchItems);
    searchField_->setMinimumWidth(140);
    searchField_->installEventFilter(this);
    top->addWidget(searchField_);
    searchText_ = new QLineEdit(this);
    searchText_->setPlaceholderText(QStringLiteral("请输入查询条件"));
    searchText_->setMinimumWidth(180);
    top->addWidget(searchText_);
    searchButton_ = Button(QStringLiteral("查询"), this, top);
    top->addSpacing(12);
    statusAll_ = new QRadioButton(config_.statusCaptions.value(0), this);
    statusInUse_ = new QRadioButton(config_.statusCaptions.value(1), this);
    statusStopped_ = new QRadioButton(config_.statusCaptions.value(2), this);
    statusAll_->setChecked(true);
    auto* statusGroup = new QButtonGroup(this);
    // The button ids are the StatusFilter values themselves, so the idClicked handler below can
    // cast an id straight back.
    statusGroup->addButton(statusAll_, int(StatusFilter::All));
    statusGroup->addButton(statusInUse_, int(StatusFilter::InUse));
    statusGroup->addButton(statusStopped_, int(StatusFilter::Stopped));
    top->addWidget(statusAll_);
    top->addWidget(statusInUse_);
    top->addWidget(statusStopped_);
    top->addSpacing(12);
    commandBar_ = new QWidget(this);
    auto* commands = new QHBoxLayout(commandBar_);
    commands->setContentsMargins(0, 0, 0, 0);
    auto* add = Button(QStringLiteral("新增"), commandBar_, commands);
    auto* edit = Button(QStringLiteral("修改"), commandBar_, commands);
    auto* remove = Button(QStringLiteral("删除"), commandBar_, commands);
    auto* exportButton = Button(QStringLiteral("导出数据"), commandBar_, commands);
    auto* refreshButton = Button(QStringLiteral("刷新"), commandBar_, commands);
    addBatchUpdates();
    top->addWidget(commandBar_);
    top->addStretch();
    outer->addLayout(top);

    // Tree and grid.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // tree_ stays null for a list with neither categories nor departments, so code that touches it
    // tests it first.
    if (config_.source.categories || config_.departmentTree) {
        tree_ = new QTreeWidget(splitter);
        tree_->setHeaderHidden(true);
        tree_->setMinimumWidth(160);
        connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeItemChosen(item); });
        AttachPopupMenu(tree_, QStringLiteral("TreePop1"),
                        {{QStringLiteral("刷新"), [this] { start(); }},
                         {QStringLiteral("展开"), [this] { tree_->expandAll(); }},
                         {QStringLiteral("收拢"), [this] { tree_->collapseAll(); }}});
    }
    grid_ = new DataGrid(splitter);
    // The grid gets the address of rows_, not a copy. Loads therefore move new rows into this same
    // member and then call reload().
    grid_->setRows(&rows_);
    QTableView* view = grid_->view();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The grid is the last pane, index 1 beside a tree and 0 without one, and takes the width
    // gained when the window grows.
    splitter->setStretchFactor(splitter->count() - 1, 1);
    if (tree_)
        splitter->setSizes({180, 900});
    outer->addWidget(splitter, 1);

    paging_ = new PagingBar(this);
    outer->addWidget(paging_);
    // list_ asks request() for each load and hands the rows to showLoaded(). The paging action is
    // not needed there, only whether the load was a refresh.
    list_ = new PagedList(
        this, paging_, [this] { return request(); },
        [this](RowSet&& rows, const ListLoad& result, PageAction) {
            showLoaded(std::move(rows), result.ok, result.refresh);
        });
    // Records other workstations and veltrim-cli store show up by themselves.
    list_->followStoredChanges([this] { return started_ && !busy_; });

    connect(searchButton_, &QPushButton::clicked, this, &MasterListWindow::search);
    connect(searchText_, &QLineEdit::returnPressed, this, &MasterListWindow::search);
    connect(searchField_, qOverload<int>(&QComboBox::activated), this, &MasterListWindow::searchItemChosen);
    // idClicked comes from clicks and not from setChecked(), so setStatusFilter() can check the
    // button itself without being called a second time.
    connect(statusGroup, &QButtonGroup::idClicked, this, [this](int id) { setStatusFilter(StatusFilter(id)); });
    connect(add, &QPushButton::clicked, this, &MasterListWindow::addRecord);
    connect(edit, &QPushButton::clicked, this, &MasterListWindow::editRecord);
    connect(remove, &QPushButton::clicked, this, &MasterListWindow::deleteRecords);
    connect(exportButton, &QPushButton::clicked, this, &MasterListWindow::exportRows);
    connect(refreshButton, &QPushButton::clicked, this, &MasterListWindow::refresh);
    connect(view, &QTableView::doubleClicked, this, [this] { editRecord(); });
    QMenu* gridMenu = AttachPopupMenu(view, QStringLiteral("GridPop1"),
                                      {{QStringLiteral("刷新"), [this] { refresh(); }},
                                       {QStringLiteral("导出数据"), [this] { exportRows(); }},
                                       {QStringLiteral("表格列配置"), [this] { editLayout(); }}});
    // The shortcut goes to the first action, so the refresh entry has to stay at the head of the
    // list above.
    gridMenu->actions().first()->setShortcut(Qt::Key_F5);
    // "批量更新" and its items in the grid's own menu too, where one looks for them.
    if (!config_.batchUpdates.isEmpty()) {
        QMenu* batch = gridMenu->addMenu(QStringLiteral("批量更新"));
        batch->setObjectName(QStringLiteral("N_Patch"));
        fillBatchMenu(batch, false); // the button's items carry the names
    }

    // The controls go by their names in tests and stored layouts.
    searchField_->setObjectName(QStringLiteral("ComboBox1"));
    searchText_->setObjectName(QStringLiteral("Edit1"));
    searchButton_->setObjectName(QStringLiteral("SpeedButton3"));
    add->setObjectName(QStringLiteral("SpBtAdd"));
    edit->setObjectName(QStringLiteral("SpBtEdit"));
    remove->setObjectName(QStringLiteral("SpBtDelete"));
    if (tree_)
        tree_->setObjectName(QStringLiteral("AID_Tree"));
}

MasterListWindow::~MasterListWindow()
{
    // Closes the rows while the grid that refers to them still exists; child widgets are deleted
    // later, by the base class destructor.
    rows_.close();
}

void MasterListWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the focused child has left them unhandled, so F5 and Escape work from
    // different places in the window.
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MasterListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter are separate keys in Qt. Returning true keeps the key from
        // the combo box, so it only moves the focus on to the search text.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchText_->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

Outcome MasterListWindow::checkAuthority(AuthOp op) const
{
    return CheckAuthority(RefusalPath::MasterData, config_.module, op);
}

PagingButtons MasterListWindow::pagingButtons() const
{
    return paging_->buttons();
}

QStringList MasterListWindow::statusTexts() const
{
    return paging_->statusTexts();
}

// Puts together the filter from the search, the status buttons and the chosen category. With
// neither the second nor the third button checked, the status keeps its default. A department tree
// filters by department name and the other trees by level code, so just one of the two is set; at
// the root of a department tree (key 0) no name is set.
MasterListFilter MasterListWindow::filter() const
{
    MasterListFilter filter;
    filter.search = search_;
    if (statusInUse_->isChecked())
        filter.status = StatusFilter::InUse;
    else if (statusStopped_->isChecked())
        filter.status = StatusFilter::Stopped;
    if (!config_.departmentTree)
        filter.categoryLevel = categoryLevel_;
    else if (categoryId_ > 0)
        filter.departmentName = categoryName_;
    return filter;
}

void MasterListWindow::start()
{
    // A second start during a load or delete is dropped, not queued.
    if (busy_)
        return;
    busy_ = true;
    started_ = true;
    searchField_->setCurrentIndex(0);
    // The work fills these objects and the finishing step reads them; shared ownership keeps them
    // alive until both are done, even when the window goes first.
    auto layout = std::make_shared<QVector<GridColumnLayout>>();
    auto categories = std::make_shared<RowSet>();
    // The task works on copies of the configuration and the operator's key taken here, so it never
    // reaches into the window, which may be closed meanwhile.
    const MasterListConfig config = config_;
    QPointer<MasterListWindow> self(this);
    const int operatorId = App().session.operatorId;
    auto failures = std::make_shared<LoadFailures>();
    RunTask(
        this, kGridConfigText,
        [db = App().database, layout, categories, failures, config, operatorId] {
            *layout = LoadGridLayout(db, operatorId, config.layoutName);
            if (config.departmentTree)
                // Departments in use by name, each under the root.
                failures->note(LoadDepartmentTree(db, *categories));
            else if (config.source.categories)
                failures->note(LoadCategoryRows(db, *categories, *config.source.categories));
        },
        [self, layout, categories, failures] {
            // The pointer is null once the window is destroyed; the results are then dropped.
            if (!self)
                return;
            const GridBuildResult built = self->grid_->build(*layout, GridBuildOptions{.readOnly = true});
            // Without configured columns, the loads read the key column and the columns of the
            // layout just built, so a changed layout also changes what is read.
            self->selectList_ = self->config_.columns.isEmpty()
                ? GridSelectList(self->config_.source.keyColumn, *layout)
                : self->config_.columns;
            self->grid_->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
            if (self->tree_)
                self->buildTree(*categories);
            // Must come before load(): request() gives no load while busy_ is set, and the first
            // page would not be read.
            self->busy_ = false;
            if (!built.message.isEmpty())
                MasterInfo(built.message, self);
            ReportLoadFailures(*failures, self);
            self->load(PageAction::First);
        });
}

void MasterListWindow::buildTree(const RowSet& categories)
{
    if (config_.departmentTree) {
        BuildCategoryTree(categories, 1, tree_, QStringLiteral("departmentid"));
        tree_->expandAll();
    } else {
        // categories is set here, because a tree is made only for a department tree or a source
        // with categories, and start() calls this only when there is a tree.
        BuildCategoryTree(categories, 1, tree_, config_.source.categories->keyColumn);
    }
    // Selecting the root by code does not emit itemClicked, so it starts no load of its own;
    // start() loads right after.
    tree_->setCurrentItem(tree_->topLevelItem(0));
}

void MasterListWindow::treeItemChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const CategoryNodeData node = CategoryNodeOf(item);
    // The root "全部" (id -1) shows every category.
    if (node.id > 0)
        setCategory(node.id, node.levelcode, node.name);
    else
        setCategory(0, {}, {});
}

// Choosing a category ends the search but keeps the status. After a search among the stopped
// records, for instance, a click on a category lists all its stopped records. A key of 0 or less
// clears the code and the name, whatever was passed.
void MasterListWindow::setCategory(int id, const QString& levelCode, const QString& name)
{
    categoryId_ = id;
    categoryLevel_ = id > 0 ? levelCode : QString();
    categoryName_ = id > 0 ? name : QString();
    search_ = {};
    paging_->reset();
    load(PageAction::First);
}

void MasterListWindow::setStatusFilter(StatusFilter filter)
{
    QRadioButton* button = filter == StatusFilter::InUse ? statusInUse_
        : filter == StatusFilter::Stopped                ? statusStopped_
                                                         : statusAll_;
    // filter() reads the status from the buttons, so the button has to be checked before the load,
    // also when the call comes from code and not from a click.
    button->setChecked(true);
    search_ = {};
    paging_->reset();
    load(PageAction::First);
}

void MasterListWindow::searchItemChosen(int item)
{
    // With four search items, index 3 drops the search and loads at once, while the status and
    // category filters stay. The other items only move the focus to the text.
    if (item == config_.searchItems.size() - 1) {
        search_ = {};
        paging_->reset();
        load(PageAction::First);
    } else {
        searchText_->setFocus();
    }
}

void MasterListWindow::search()
{
    const int item = searchField_->currentIndex();
    // The last item has already loaded everything when it was chosen. An empty item list ends here
    // too: its index is -1 and its size less one is also -1.
    if (item == config_.searchItems.size() - 1)
        return;
    if (item >= 0 && config_.searchCondition) {
        // When searchCondition gives no condition, the previous search stays in effect and its
        // first page is loaded again.
        if (const std::optional<SqlCondition> condition = config_.searchCondition(item, searchText_->text()))
            search_ = *condition;
    }
    paging_->reset();
    load(PageAction::First);
}

void MasterListWindow::refresh()
{
    if (!started_) {
        start();
        return;
    }
    // Repeats the last paging action with the filter now in effect, without resetting the paging
    // bar.
    load(list_->lastAction());
}

int MasterListWindow::currentPage() const
{
    return paging_->page();
}

int MasterListWindow::totalPages() const
{
    return paging_->totalPages();
}

int MasterListWindow::totalRecords() const
{
    return paging_->totalRecords();
}

bool MasterListWindow::isPaged() const
{
    return paging_->isPaged();
}

void MasterListWindow::firstPage()
{
    paging_->firstPage();
}

void MasterListWindow::previousPage()
{
    paging_->previousPage();
}

void MasterListWindow::nextPage()
{
    paging_->nextPage();
}

void MasterListWindow::lastPage()
{
    paging_->lastPage();
}

void MasterListWindow::allRows()
{
    paging_->allRows();
}

void MasterListWindow::load(PageAction action)
{
    list_->load(action);
}

PagedList::Load MasterListWindow::request()
{
    // An empty function tells list_ that there is nothing to run. Otherwise busy_ is set here and
    // stays set until showLoaded().
    if (busy_)
        return {};
    busy_ = true;
    // The returned function holds copies of the condition, source and columns and not the window,
    // so a filter changed during the load cannot alter the query under way.
    const SqlCondition condition = MasterListCondition(filter());
    const MasterSource source = config_.source;
    // selectList_ is empty until start() has built the layout; the configured columns stand in
    // until then.
    const QString columns = selectList_.isEmpty() ? config_.columns : selectList_;
    return [=](const Database& db, RowSet& rows, QueryMode mode, int page) {
        return ListLoad::of(LoadMasterRows(db, rows, source, mode, columns, page, condition));
    };
}

void MasterListWindow::showLoaded(RowSet&& rows, bool ok, bool refresh)
{
    // Cleared for a failed load too, or no further load could start. After a failure the old rows
    // stay on show, and taskFinished is still emitted.
    busy_ = false;
    if (ok && refresh) {
        // The page on show read again: the focused record stays, and the focus where the user has it.
        const KeptGridPosition kept(*grid_, config_.source.keyColumn);
        // The position above has to be taken before this line, while the grid still shows the old
        // rows, and is restored only after the reload.
        rows_ = std::move(rows);
        grid_->reload();
        kept.restore(*grid_);
    } else if (ok) {
        rows_ = std::move(rows);
        grid_->reload();
        QTableView* view = grid_->view();
        // An empty result leaves the focus where it was, for example in the search text, as there
        // is no row to select.
        if (rows_.rowCount() > 0) {
            view->setFocus();
            view->scrollToTop();
            view->selectRow(0);
        }
    }
    emit taskFinished();
}

void MasterListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again each time the window is hidden and shown. Only the first may start
    // the list, and not if start() was already called by then.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (!started_)
            start();
    }
}

void MasterListWindow::openEditor(int openMode)
{
    // Records the dialog adds show in the list at once, while it stays open for the next: the totals follow each.
    std::unique_ptr<MasterEditDialog> dialog = createEditor(openMode);
    // Connected before start(), and it counts one record for each signal, so three records saved
    // in one sitting add three to the totals.
    connect(dialog.get(), &MasterEditDialog::recordAddedToList, this,
            [this] { paging_->recordsAdded(1, App().pagedDatabase().pageSize()); });
    dialog->start();
    // On false the dialog is destroyed on return without having been shown modally, although its
    // start() has already run.
    if (beforeEdit && !beforeEdit(*dialog))
        return;
    dialog->exec();
}

void MasterListWindow::addRecord()
{
    if (const Outcome allowed = checkAuthority(AuthOp::Add); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    openEditor(0);
}

void MasterListWindow::editRecord()
{
    if (const Outcome allowed = checkAuthority(AuthOp::Change); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    // The authority comes first, so a refused operator is told so even on an empty list; without a
    // current row nothing happens.
    if (rows_.rowCount() == 0 || !grid_->view()->currentIndex().isValid())
        return;
    openEditor(1);
}

void MasterListWindow::deleteRecords()
{
    if (const Outcome allowed = checkAuthority(AuthOp::Delete); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (rows_.rowCount() == 0 || busy_)
        return;
    const QVector<DeleteWalkRow> walk = SelectedWalkRows(grid_, config_.source.keyColumn);
    if (walk.isEmpty())
        return;
    // Records that receipts use are asked about with the number of those receipts.
    QVector<int> keys;
    for (const DeleteWalkRow& row : walk)
        keys << row.key;
    // The receipts are counted here, before the question and outside the delete task, for all the
    // selected keys together. A "no" leaves the list unchanged and not busy.
    if (!MasterAsk(DeleteRecordsQuestion(ReceiptsUsingRecords(App().database, config_.source, keys)), this))
        return;
    busy_ = true;
    QPointer<MasterListWindow> self(this);
    RunGridDeleteWalk(
        this, grid_, walk, config_.source,
        [self] {
            // Takes one record off the paging bar's totals for each call; the callback after it
            // ends the walk and frees the list.
            if (self)
                self->paging_->recordRemoved(App().pagedDatabase().pageSize());
        },
        [self] {
            if (!self)
                return;
            self->busy_ = false;
            emit self->taskFinished();
        });
}

void MasterListWindow::exportRows()
{
    if (const Outcome allowed = checkAuthority(AuthOp::Export); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    ExportGrid(grid_->view(), grid_->model(), config_.caption, this);
}

void MasterListWindow::editLayout()
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    // Only a changed layout needs the full start(): it builds the grid again and renews the select
    // list, which a refresh would not do.
    if (EditGridLayout(config_.layoutName, this))
        start();
}
