/*
 * Lets the user pick several goods from a paged list and add them to the receipt lines with
 * quantity 1. start() loads the grid columns and the category tree in the background and then asks
 * for the first page; tree clicks and searches change the filter members and go back to the first
 * page as well. The page loader reads those members, and its result replaces goods_, the row set
 * behind the grid. choose() hands the selected rows of goods_ to AddGoodsToLines, while
 * openEditor() shows the goods dialog for adding or changing.
 */
#include "ui/receipts/goods_selection_dialog.h"

#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/grids/kept_grid_position.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/popup_menu.h"
#include "ui/master/paged_list.h"
#include "ui/grids/paging_bar.h"
#include "ui/master/category_tree.h"
#include "ui/master/goods_list.h"
#include "ui/master/master_prompts.h"
#include "ui/receipts/goods_picking.h"
#include "ui/common/ui_texts.h"
#include "ui/common/main_client_size.h"
#include "ui/master/load_failures.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

GoodsSelectionDialog::GoodsSelectionDialog(DataGrid* lineGrid, QWidget* parent) : QDialog(parent), lines_(lineGrid)
{
    setObjectName(QStringLiteral("TFrm_Clt_GoodsSel1"));
    setWindowTitle(QStringLiteral("批量选择产品"));
    // Three quarters of the main client area, but not below 900 x 560: a client area of 1600 x
    // 1000 gives 1200 x 750, one of 1000 x 700 gives 900 x 560.
    resize(std::max(900, MainClientSize().width() * 3 / 4), std::max(560, MainClientSize().height() * 3 / 4));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请输入查询关键词："), this));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Edit1"));
    top->addWidget(search_, 1);
    const auto button = [this, top](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        // Push buttons in a QDialog are auto-default. Without this, Enter in the search field
        // would also press one of them besides starting the search.
        b->setAutoDefault(false);
        top->addWidget(b);
        return b;
    };
    QPushButton* find = button("查询");
    QPushButton* add = button("新增");
    QPushButton* edit = button("修改");
    keepOpen_ = new QCheckBox(QStringLiteral("连续选择"), this);
    top->addWidget(keepOpen_);
    QPushButton* pick = button("选择");
    QPushButton* close = button("    退出    ");

    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setHeaderHidden(true);
    grid_ = new DataGrid(splitter);
    grid_->setRows(&goods_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 700});
    paging_ = new PagingBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(paging_);

    connect(find, &QPushButton::clicked, this, &GoodsSelectionDialog::search);
    connect(search_, &QLineEdit::returnPressed, this, &GoodsSelectionDialog::search);
    connect(add, &QPushButton::clicked, this, &GoodsSelectionDialog::addGoods);
    connect(edit, &QPushButton::clicked, this, &GoodsSelectionDialog::editGoods);
    connect(pick, &QPushButton::clicked, this, &GoodsSelectionDialog::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The outer lambda turns the filter members into a condition, and the inner one carries just
    // that finished condition. The query itself therefore reads nothing from the dialog, and a
    // later click cannot change a load already under way.
    list_ = new PagedList(
        this, paging_,
        [this]() -> PagedList::Load {
            const SqlCondition condition = GoodsPickingCondition(searchedText_, levelCode_);
            return [condition](const Database& db, RowSet& rows, QueryMode mode, int page) {
                return ListLoad::of(LoadMasterRows(db, rows, GoodsSource(), mode, {}, page, condition));
            };
        },
        [this](RowSet&& rows, const ListLoad& result, PageAction) {
            // Goods another workstation stores meanwhile: what is focused and ticked stays.
            if (result.refresh && result.ok) {
                // The position has to be taken before goods_ is replaced, because it is read from
                // the grid's present rows and found again through the key column. A refresh that
                // failed leaves the old rows on the screen.
                const KeptGridPosition kept(*grid_, GoodsSource().keyColumn);
                goods_ = std::move(rows);
                grid_->reload();
                kept.restore(*grid_);
            } else if (!result.refresh) {
                goods_ = std::move(rows);
                grid_->reload();
            }
            emit taskFinished();
        });
    list_->followStoredChanges();
    AttachPopupMenu(tree_, QStringLiteral("TreePop1"),
                    {{QStringLiteral("刷新"), [this] { start(); }},
                     {QStringLiteral("展开"), [this] { tree_->expandAll(); }},
                     {QStringLiteral("收拢"), [this] { tree_->collapseAll(); }}});
    AttachPopupMenu(grid_->view(), QStringLiteral("GridPop1"),
                    {{QStringLiteral("刷新"), [this] { list_->reload(); }},
                     {QStringLiteral("新增"), [this] { addGoods(); }},
                     {QStringLiteral("修改"), [this] { editGoods(); }},
                     {QStringLiteral("表格列配置"), [this] { editLayout(); }}});
    // A node with an id above 0 narrows the list to its level code; another node clears the
    // category and so lifts that filter. The searched text is dropped here, whereas search() keeps
    // the category.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const CategoryNodeData node = CategoryNodeOf(item);
        categoryId_ = node.id > 0 ? node.id : 0;
        categoryName_ = node.id > 0 ? node.name : QString();
        levelCode_ = node.id > 0 ? node.levelcode : QString();
        searchedText_.clear();
        paging_->reset();
        load(PageAction::First);
    });
}

void GoodsSelectionDialog::editLayout()
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (EditGridLayout(GridLayoutName::GoodsPicking, this))
        start();
}

// Also serves as the tree's refresh and runs after a layout change. pending_ stays raised until
// the columns and the tree are built. The worker fills shared objects that the second lambda
// reads, so neither depends on this function's locals.
void GoodsSelectionDialog::start()
{
    ++pending_;
    auto layout = std::make_shared<QVector<GridColumnLayout>>();
    auto categories = std::make_shared<RowSet>();
    QPointer<GoodsSelectionDialog> self(this);
    auto failures = std::make_shared<LoadFailures>();
    const int operatorId = App().session.operatorId;
    RunTask(
        this, kGridConfigText,
        [db = App().database, layout, categories, failures, operatorId] {
            *layout = LoadGridLayout(db, operatorId, GridLayoutName::GoodsPicking);
            failures->note(LoadCategoryRows(db, *categories, GoodsCategories()));
        },
        [self, layout, categories, failures] {
            if (!self)
                return;
            if (const GridBuildResult built =
                    self->grid_->build(*layout, GridBuildOptions{.comboAsText = true, .readOnly = true});
                !built.message.isEmpty())
                MasterInfo(built.message, self);
            ReportLoadFailures(*failures, self);
            // choose() relies on selectedRows(), which reports just the rows selected in full, so
            // a click must select the whole row. Extended selection permits several at once.
            self->grid_->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
            self->grid_->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
            BuildCategoryTree(*categories, 1, self->tree_, QStringLiteral("goodstypeid"));
            // Setting the current item in code does not emit itemClicked, so the first page is
            // requested explicitly below.
            self->tree_->setCurrentItem(self->tree_->topLevelItem(0));
            --self->pending_;
            self->paging_->reset();
            self->load(PageAction::First);
        });
}

bool GoodsSelectionDialog::busy() const
{
    return pending_ > 0 || list_->busy();
}

void GoodsSelectionDialog::load(PageAction action)
{
    list_->load(action);
}

// Copies the text into searchedText_, which the loader uses. Turning pages thus keeps the last
// searched text even while something else is being typed into the field.
void GoodsSelectionDialog::search()
{
    searchedText_ = search_->text();
    paging_->reset();
    load(PageAction::First);
}

void GoodsSelectionDialog::choose()
{
    QModelIndexList selected = grid_->view()->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        MasterInfo(QStringLiteral("请先勾选！"), this);
        return;
    }
    // Works from the bottom row up: selected rows 2, 5 and 7 reach the lines in the order 7, 5, 2.
    // The selection model itself promises no order.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    // lines_ is a QPointer and becomes null when the line grid is destroyed; then nothing is
    // added, and the dialog still closes unless continuous selection is ticked.
    if (lines_) {
        for (const QModelIndex& index : std::as_const(selected))
            AddGoodsToLines(lines_, goods_, index.row(), 1);
    }
    if (!keepOpen_->isChecked())
        accept();
}

// Mode 0 adds goods and proposes the category chosen in the tree; mode 1 changes the current row
// and passes no category. beforeEdit runs after dialog.start(), and when it returns false the
// dialog is not executed.
void GoodsSelectionDialog::openEditor(int openMode)
{
    GoodsDialog dialog(openMode, grid_, openMode == 0 ? categoryId_ : 0,
                              openMode == 0 ? categoryName_ : QString(), this);
    dialog.start();
    if (!beforeEdit || beforeEdit(dialog))
        dialog.exec();
}

void GoodsSelectionDialog::addGoods()
{
    if (const Outcome allowed = CheckAuthority(RefusalPath::MasterData, AuthModule::Goods, AuthOp::Add);
        !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    openEditor(0);
}

// The authority is checked before the row, so a refusal is told even with an empty list. Without a
// current row nothing opens and no message appears.
void GoodsSelectionDialog::editGoods()
{
    if (const Outcome allowed = CheckAuthority(RefusalPath::MasterData, AuthModule::Goods, AuthOp::Change);
        !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (goods_.rowCount() > 0 && grid_->view()->currentIndex().isValid())
        openEditor(1);
}
