/*
 * Drives a search list that drops down from a field. Opening it stores the field's parameters,
 * empties the list and starts a background load whose rows reach the grid on the UI thread.
 * Scrolling or resizing until the last row shows asks for the next page, and a ticket counter
 * makes answers to an outdated search fall away. A pick goes to a header box as text and key, or
 * to the current line of an edited grid. The stored parameters steer every later step, so open has
 * to come before searching, picking or leaving.
 */
#include "ui/master/lookup_frames.h"

#include "ui/state/app.h"
#include "core/db/load_rows.h"
#include "ui/common/background.h"
#include "ui/grids/column_fit.h"
#include "ui/grids/grid_view.h"
#include "ui/master/customer_list.h"
#include "ui/master/department_windows.h"
#include "ui/master/dictionary_windows.h"
#include "ui/master/goods_list.h"
#include "ui/master/staff_list.h"
#include "ui/master/lookup_box.h"
#include "ui/master/master_prompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {


bool IsEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& caption,
                        const QString& hint = {})
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Without this, Enter pressed in a surrounding dialog could click the button; TabFocus keeps a
    // mouse click from taking the focus out of the search field.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// The list's columns; their widths follow the rows listed (width 0: the
// frame sizes them, not the layout).
QVector<GridColumnLayout> ListLayout(const QVector<LookupColumn>& columns)
{
    QVector<FixedColumn> fixed;
    for (const LookupColumn& c : columns)
        fixed.append({c.field, c.caption, 0});
    QVector<GridColumnLayout> layout = FixedLayout(fixed);
    // A price reads as money, with every digit it has: never in exponent form.
    for (GridColumnLayout& column : layout)
        if (ShowsPrice(column)) {
            column.editorCode = int(EditorKind::Money);
            column.decimals = 2;
            column.displayFormat = QStringLiteral("#,##0.00");
        }
    return layout;
}

QLabel* MakeNote(QWidget* parent, const QString& objectName, const QString& text = {})
{
    auto* note = new QLabel(text, parent);
    note->setObjectName(objectName);
    note->setStyleSheet(QStringLiteral("QLabel { color: #606060; }"));
    note->setMinimumWidth(1); // a note never widens the drop-down
    return note;
}

} // namespace

// ---------------------------------------------------------------- frame

LookupFrame::LookupFrame(LookupFrameKind kind, QWidget* owner)
    : QWidget(nullptr)
    , kind_(kind)
    , panel_(new LookupPanel(owner))
{
    const bool oneList = kind_ == LookupFrameKind::OneList;
    setObjectName(oneList ? QStringLiteral("TFrm_AA_OneQuery") : QStringLiteral("TFrm_AA_TwoQuery"));
    panel_->setObjectName(oneList ? QStringLiteral("PL_OneQuery") : QStringLiteral("PL_TwoQuery"));
    connect(panel_, &LookupPanel::escapePressed, this, &LookupFrame::leave);
    // Adding the frame to this layout makes the panel its parent, so the frame is deleted together
    // with the panel.
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(this);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Edit1"));
    search_->setPlaceholderText(QStringLiteral("请输入查询内容"));
    search_->setToolTip(QStringLiteral("按回车(Enter)查询，按Ctrl+回车(Enter)选择数据......"));
    search_->installEventFilter(this);
    panel_->setInitialFocus(search_);
    QPushButton* find = MakeButton(this, QStringLiteral("SpBtSearch"), QStringLiteral("查询"));
    clear_ = MakeButton(this, QStringLiteral("SpBtClear"), QStringLiteral("清空数据"), QStringLiteral("清空已选数据"));
    activity_ = new QProgressBar(this);
    activity_->setObjectName(QStringLiteral("AID_PopData"));
    activity_->setRange(0, 0);
    activity_->setTextVisible(false);
    activity_->setFixedSize(48, 10);
    activity_->hide();

    list_ = new DataGrid(this);
    list_->setObjectName(QStringLiteral("cxGrid1"));
    // The grid works on rows_ itself, so each replacement of the rows must be followed by a reload
    // of the grid.
    list_->setRows(&rows_);
    QTableView* view = list_->view();
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setToolTip(QStringLiteral("双击选择数据......"));
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { pick(); });
    // Scrolling to the end of the list lists the next page.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &LookupFrame::continueAtEnd);
    view->viewport()->installEventFilter(this);
    pickHint_ = MakeNote(this, QStringLiteral("LB_PickHint"),
                         QStringLiteral("回车查询，Ctrl+回车或双击选择"));
    countLine_ = MakeNote(this, QStringLiteral("LB_ListCount"));

    add_ = MakeButton(this, QStringLiteral("SpBtAdd"), QStringLiteral("新增"));
    QPushButton* close = MakeButton(this, QStringLiteral("SpBtClose"), QStringLiteral("退出"));
    connect(find, &QPushButton::clicked, this, &LookupFrame::search);
    connect(clear_, &QPushButton::clicked, this, &LookupFrame::clearChoice);
    connect(add_, &QPushButton::clicked, this, &LookupFrame::addRecord);
    connect(close, &QPushButton::clicked, this, &LookupFrame::leave);

    auto* top = new QHBoxLayout;
    top->addWidget(search_, 1);
    top->addWidget(find);
    top->addWidget(clear_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(activity_);
    bottom->addWidget(countLine_);
    bottom->addStretch();
    bottom->addWidget(add_);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(pickHint_);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);

    // The one-list columns do not depend on the table and are built once; a two-list frame waits
    // for open, where the table decides them.
    if (oneList)
        // A fixed layout: its columns are known, nothing to tell.
        static_cast<void>(list_->build(ListLayout(OneListColumns()), GridBuildOptions{.readOnly = true}));
}

QPushButton* LookupFrame::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// Falls back to the frame's own panel, also when the given container has been deleted meanwhile,
// since the QPointer then reads null.
QWidget* LookupFrame::container() const
{
    return params_.container ? params_.container.data() : static_cast<QWidget*>(panel_);
}

void OpenLookup(LookupFrame& frame, const LookupParams& params)
{
    frame.open(params);
}

// open runs first because it may resize the panel, which dropDown then places at its final width.
// The panel does not wait for the rows.
void DropDownLookup(LookupFrame& frame, const LookupParams& params, QWidget* anchor)
{
    frame.open(params);
    frame.panel()->dropDown(anchor);
}

LookupParams LineLookup(DataGrid* grid, RowSet* lines, const QString& lineColumn, QLineEdit* editor,
                        const LookupSource& source)
{
    return LookupParams{.mode = LookupMode::Line, .lineRows = lines, .lineGrid = grid, .lineColumn = lineColumn,
                        .lineEditor = editor, .table = source.table, .keyColumn = source.keyColumn,
                        .columns = source.columns, .extraFilter = source.extraFilter};
}

// Sets no details and no lineRows; a caller that wants contact fields, a price box or a goods line
// filled must add them before opening.
LookupParams HeaderLookup(QLineEdit* target, const LookupSource& source)
{
    return LookupParams{.mode = LookupMode::Header, .target = target, .table = source.table,
                        .keyColumn = source.keyColumn, .columns = source.columns, .extraFilter = source.extraFilter};
}

// The old rows go first, so that nothing of the previous table can be picked while the new load
// runs. load comes last because it reads the parameters and the search condition set above.
void LookupFrame::open(const LookupParams& params)
{
    search_->clear();
    rows_.close();
    list_->reload();
    params_ = params;
    const bool twoList = kind_ == LookupFrameKind::TwoList;
    if (twoList) {
        clear_->show();
        add_->setVisible(LookupShowsAdd(params_.extraFilter));
    }
    searchCondition_ = {};
    if (twoList) {
        container()->resize(TwoListPanelWidth(params_.mode, params_.table), container()->height());
        // A fixed layout: its columns are known, nothing to tell.
        static_cast<void>(list_->build(ListLayout(TwoListColumns(params_.table)), GridBuildOptions{.readOnly = true}));
    }
    chosenName_.clear();
    if (params_.mode == LookupMode::Header && params_.target) {
        // Starts from the key the box already holds; on a plain line edit it is a dynamic
        // property, and one that was not set reads as 0.
        auto* box = qobject_cast<LookupBox*>(params_.target.data());
        chosenKey_ = box ? box->tag() : params_.target->property("tag").toInt();
    }
    addCaption_.clear();
    addListCaption_.clear();
    if (!twoList) {
        if (const DictionaryKind* dictionary = DictionaryKindOf(params_.table)) {
            addCaption_ = dictionary->caption;
            addListCaption_ = dictionary->listCaption;
        }
    }
    load();
}

// Starts page one in the background. Each call takes a new ticket and raises pendingLoads_: if
// tickets 4 and 5 are both running, the answer to 4 only lowers the count, while the answer to 5
// fills the list. The list stays frozen and the search field read-only until the count is back at
// 0, whichever answer comes last.
void LookupFrame::load()
{
    const int ticket = ++loadTicket_;
    ++pendingLoads_;
    list_->view()->setUpdatesEnabled(false);
    activity_->show();
    search_->setReadOnly(true);
    // The worker fills this separate row set and uses copies of the parameters, so a field opened
    // meanwhile cannot change a running query.
    auto loaded = std::make_shared<RowSet>();
    const QString table = params_.table;
    const QString columns = params_.columns;
    const QString key = params_.keyColumn;
    const SqlCondition filter = LookupLoadFilter(searchCondition_, params_.extraFilter);
    const Database db = App().pagedDatabase(); // read here: settings change on this thread
    // Further pages continue this list with the same page size.
    listDb_ = db;
    listFilter_ = filter;
    countLine_->clear();
    // With pagesListed_ at 0, no further page can be started before page one has landed.
    pagesListed_ = 0;
    pageCount_ = 0;
    matching_ = 0;
    QPointer<LookupFrame> self(this);
    RunInBackground([=] {
        const LoadTotals totals = LoadLookupRows(db, *loaded, table, columns, key, filter);
        RunOnUiThread([=] {
            if (!self)
                return;
            --self->pendingLoads_;
            if (ticket == self->loadTicket_) {
                // A newer load (another field or search) replaces this one's rows.
                self->rows_ = *loaded;
                self->list_->reload();
                self->pagesListed_ = 1;
                self->pageCount_ = totals.pageCount;
                self->matching_ = totals.recordCount;
                if (self->rows_.rowCount() > 0)
                    self->list_->view()->setCurrentIndex(self->list_->model()->index(0, 0));
            }
            if (self->pendingLoads_ == 0) {
                self->list_->view()->setUpdatesEnabled(true);
                self->activity_->hide();
                self->search_->setReadOnly(false);
            }
            if (ticket == self->loadTicket_) {
                self->fitColumns();
                self->showCount();
                self->continueAtEnd();
            }
            emit self->taskFinished();
        });
    });
}

// Reads the page after the last one listed, with the database and filter remembered from page one.
// With 1 of 3 pages listed it reads page 2; with 3 of 3, during a load or while another page is on
// its way, it does nothing.
void LookupFrame::loadNextPage()
{
    if (pageLoading_ || pendingLoads_ > 0 || pagesListed_ <= 0 || pagesListed_ >= pageCount_)
        return;
    pageLoading_ = true;
    activity_->show();
    const int ticket = loadTicket_;
    const int page = pagesListed_ + 1;
    auto loaded = std::make_shared<RowSet>();
    const QString table = params_.table;
    const QString columns = params_.columns;
    const QString key = params_.keyColumn;
    const SqlCondition filter = listFilter_;
    const Database db = listDb_;
    QPointer<LookupFrame> self(this);
    RunInBackground([=] {
        const LoadTotals totals = LoadLookupRows(db, *loaded, table, columns, key, filter, page);
        RunOnUiThread([=] {
            if (!self)
                return;
            // Cleared before the ticket test, since an outdated page must also free the way for
            // later ones.
            self->pageLoading_ = false;
            if (self->pendingLoads_ == 0)
                self->activity_->hide();
            // A list replaced meanwhile (another field or search) does not take the page.
            if (ticket != self->loadTicket_)
                return;
            if (!totals.ok) {
                // Lowering the total to what is listed ends the paging; otherwise continueAtEnd
                // below could ask for the same failing page over and over.
                self->pageCount_ = self->pagesListed_; // listed as far as the data could be read
            } else {
                // A record can stand in the list before its page arrives, for example one just
                // appended through addRecord, so the page goes through NewLookupRows with the key
                // column instead of being appended whole.
                self->list_->model()->appendRowsFrom(*loaded, NewLookupRows(self->rows_, *loaded, key));
                self->rows_.acceptChanges();
                self->pagesListed_ = page;
                self->pageCount_ = totals.pageCount;
                self->matching_ = totals.recordCount;
            }
            self->fitColumns();
            self->showCount();
            self->continueAtEnd();
            emit self->taskFinished();
        });
    });
}

// Compares the bottom edge of the last row with the viewport: a row at 380 with height 24 ends at
// 404, out of view at a viewport height of 400 but in view at 410. An empty list counts as being
// at its end.
bool LookupFrame::listEndInView() const
{
    const QTableView* view = list_->view();
    const int last = list_->model()->rowCount() - 1;
    if (last < 0)
        return true;
    return view->rowViewportPosition(last) + view->rowHeight(last) <= view->viewport()->height();
}

// Runs after each page as well as on scrolling and resizing, so a tall view goes on loading until
// the rows overflow it or the pages run out.
void LookupFrame::continueAtEnd()
{
    if (pagesListed_ > 0 && pagesListed_ < pageCount_ && listEndInView())
        loadNextPage();
}

void LookupFrame::fitColumns()
{
    FitColumnsToContent(list_->view(), *list_->model());
}

// Two numbers appear only while pages are outstanding: 120 matches with 50 rows listed read
// 共120条，已列出50条.
void LookupFrame::showCount()
{
    const int listed = rows_.rowCount();
    if (pagesListed_ < pageCount_)
        countLine_->setText(QStringLiteral("共%1条，已列出%2条").arg(matching_).arg(listed));
    else
        countLine_->setText(QStringLiteral("共%1条").arg(listed));
}

void LookupFrame::search()
{
    searchCondition_ = LookupSearch(kind_, params_.table, search_->text());
    load();
}

// Finds the line a pick writes to, or -1 when there is no open row set. An empty set gets its
// first line, through the grid's model if there is one. Otherwise it is the grid's current row,
// row 0 if none is current, or the last row when no grid is given.
int LookupFrame::editLine()
{
    if (!params_.lineRows || !params_.lineRows->isOpen())
        return -1;
    if (params_.lineRows->rowCount() == 0) {
        if (params_.lineGrid && params_.lineGrid->model())
            return params_.lineGrid->model()->appendRow();
        return params_.lineRows->appendRow();
    }
    if (params_.lineGrid) {
        const int current = params_.lineGrid->view()->currentIndex().row();
        return current >= 0 ? current : 0;
    }
    return params_.lineRows->rowCount() - 1;
}

// A column the lines lack is skipped, so a goods pick may offer more values than a screen keeps.
// The row test stands first because editLine gives -1 when lineRows is null.
void LookupFrame::setLineValue(int row, const QString& column, const QVariant& value)
{
    if (row < 0 || !params_.lineRows->hasColumn(column))
        return;
    if (params_.lineGrid && params_.lineGrid->model())
        params_.lineGrid->model()->setCellValue(row, column, value);
    else
        params_.lineRows->setValue(row, column, value);
    if (column.compare(params_.lineColumn, Qt::CaseInsensitive) == 0 && params_.lineEditor)
        params_.lineEditor->setText(value.toString());
}

// Opens the editor in the next visible column to the right of lineColumn. After the last one it
// goes to the row below, in the column that was current, without opening an editor; on the last
// row the current cell stays.
void LookupFrame::moveToNextCell()
{
    closeDropDown();
    DataGrid* grid = params_.lineGrid;
    if (!grid || !grid->model())
        return;
    QTableView* view = grid->view();
    view->setFocus();
    const QModelIndex current = view->currentIndex();
    const int row = std::max(0, current.row());
    const int logical = grid->model()->columnOf(params_.lineColumn);
    if (logical < 0)
        return;
    QHeaderView* header = view->horizontalHeader();
    // Walks in visual order, which can differ from the logical one: with columns shown as 0, 2, 1
    // the cell after column 0 is column 2.
    for (int visual = header->visualIndex(logical) + 1; visual < header->count(); ++visual) {
        const int next = header->logicalIndex(visual);
        if (header->isSectionHidden(next))
            continue;
        const QModelIndex target = grid->model()->index(row, next);
        view->setCurrentIndex(target);
        view->edit(target);
        return;
    }
    if (row + 1 < grid->model()->rowCount())
        view->setCurrentIndex(grid->model()->index(row + 1, current.isValid() ? current.column() : logical));
}

void LookupFrame::closeDropDown()
{
    container()->hide();
    if (container() != panel_)
        panel_->hide();
}

// The text goes in before the key, so slots run directly by the box's textChanged still see the
// old key. The drop-down closes before the box takes the focus, and end(false) puts the cursor
// behind the name with nothing selected.
void LookupFrame::writeHeader()
{
    if (QLineEdit* target = params_.target) {
        target->setText(chosenName_);
        if (auto* box = qobject_cast<LookupBox*>(target))
            box->setTag(chosenKey_);
        else
            target->setProperty("tag", chosenKey_);
    }
    closeDropDown();
    if (QLineEdit* target = params_.target) {
        target->setFocus();
        target->end(false);
    }
}

// Takes the current row, or row 0 when none is current; an empty list gives -1. In a one-list
// frame and in header mode an empty list counts as choosing nothing, with an empty name and key 0.
// A two-list frame in line mode then leaves the lines and the drop-down as they are.
void LookupFrame::pick()
{
    const QModelIndex current = list_->view()->currentIndex();
    const int row = rows_.rowCount() == 0 ? -1 : std::max(0, current.row());
    const bool lineMode = params_.mode == LookupMode::Line;
    const bool goods = LooksUpGoods(params_.table);

    if (kind_ == LookupFrameKind::TwoList && lineMode) {
        if (row < 0 || !params_.lineRows)
            return;
        const int line = editLine();
        // linePosted goes out once, after the last column is written, so its handlers meet the
        // whole line, and before moveToNextCell changes the current cell.
        for (const auto& [column, value] : GoodsLineValues(rows_, row, LookupMode::Line))
            setLineValue(line, column, value);
        emit linePosted(line);
        moveToNextCell();
        return;
    }

    chosenName_ = row < 0 ? QString() : rows_.text(row, QStringLiteral("name"));
    if (kind_ == LookupFrameKind::OneList) {
        chosenKey_ = row < 0 ? 0 : rows_.integer(row, params_.keyColumn);
        if (lineMode) {
            if (params_.lineRows)
                setLineValue(editLine(), params_.lineColumn, chosenName_);
            moveToNextCell();
            return;
        }
        writeHeader();
        return;
    }

    if (row < 0) {
        chosenKey_ = 0;
    } else if (LooksUpCustomers(params_.table)) {
        chosenKey_ = rows_.integer(row, QStringLiteral("companyid"));
        // The order must match details: contact, telephone, address. A screen may leave out any of
        // them.
        const char* detailColumns[] = {"linkman", "phone", "adr"};
        for (int i = 0; i < 3; ++i)
            if (params_.details[i])
                params_.details[i]->setText(rows_.text(row, QString::fromLatin1(detailColumns[i])));
    } else if (LooksUpStaff(params_.table)) {
        chosenKey_ = rows_.integer(row, QStringLiteral("staffid"));
    } else if (goods) {
        chosenKey_ = rows_.integer(row, QStringLiteral("goodsid"));
        if (params_.details[0])
            params_.details[0]->setText(rows_.text(row, QStringLiteral("price")));
        if (params_.lineRows) {
            const int line = editLine();
            for (const auto& [column, value] : GoodsLineValues(rows_, row, LookupMode::Header))
                setLineValue(line, column, value);
            emit linePosted(line);
        }
    }
    writeHeader();
}

void LookupFrame::clearChoice()
{
    if (params_.mode == LookupMode::Line) {
        if (params_.lineRows)
            setLineValue(editLine(), params_.lineColumn, QString());
    } else if (QLineEdit* target = params_.target) {
        target->clear();
        if (auto* box = qobject_cast<LookupBox*>(target))
            box->setTag(0);
        else
            target->setProperty("tag", 0);
    }
    leave();
}

// Serves Escape, the close button and clearChoice. Line mode goes on to the next cell just as a
// pick does; header mode gives the focus back to the box.
void LookupFrame::leave()
{
    if (params_.mode == LookupMode::Line) {
        moveToNextCell();
        return;
    }
    closeDropDown();
    if (QLineEdit* target = params_.target) {
        target->setFocus();
        target->end(false);
    }
}

void LookupFrame::addRecord()
{
    const std::optional<LookupAddRule> rule = LookupAddRuleFor(kind_, params_.table);
    if (!rule)
        return;
    QWidget* owner = panel_->parentWidget();
    const Outcome allowed = CheckAuthority(RefusalPath::MasterData, rule->module, AuthOp::Add);
    if (!allowed.isOk()) {
        MasterInfo(allowed.message(), owner);
        return;
    }
    // The dialog appends a saved record to this list, where it can be picked at once.
    std::unique_ptr<MasterEditDialog> dialog;
    // Each dialog a rule can name needs a case here, since the pointer is used below without a
    // test. Dictionary may be named only for tables that DictionaryKindOf knows.
    switch (rule->dialog) {
    case LookupAddDialog::Goods:
        dialog = std::make_unique<GoodsDialog>(0, list_, 0, QString(), owner);
        break;
    case LookupAddDialog::Customer:
        dialog = std::make_unique<CustomerDialog>(0, list_, 0, QString(), owner);
        break;
    case LookupAddDialog::Staff:
        dialog = std::make_unique<StaffDialog>(0, list_, QString(), owner);
        break;
    case LookupAddDialog::Department:
        dialog = std::make_unique<DepartmentDialog>(0, list_, owner);
        break;
    case LookupAddDialog::Dictionary:
        dialog = std::make_unique<DictionaryEntryDialog>(*DictionaryKindOf(params_.table), 0, list_, owner);
        break;
    }
    // Position and visibility are noted before hiding, so the panel returns to its place once the
    // dialog is closed; one that was not showing stays hidden.
    const bool wasShown = panel_->isVisible();
    const QPoint at = panel_->pos();
    panel_->hide();
    dialog->start();
    if (!beforeAdd || beforeAdd(*dialog))
        dialog->exec();
    if (wasShown) {
        panel_->move(at);
        panel_->show();
        search_->setFocus();
    }
}

// Returning true swallows an event; the resize gets false, because the viewport still has to
// handle it.
bool LookupFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->view()->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        continueAtEnd();
        return false;
    }
    if (watched == search_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            search_->clear();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl+Enter must be tested before plain Enter, whose test would match it as well.
            if (IsEnterKey(key) && (key->modifiers() & Qt::ControlModifier)) {
                pick();
                return true;
            }
            if (IsEnterKey(key)) {
                search();
                return true;
            }
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // With no current row the index gives -1, so Down leads to row 0. Past either end
                // nothing moves, but the key is still swallowed.
                const int row = list_->view()->currentIndex().row() + step;
                if (row >= 0 && row < list_->model()->rowCount())
                    list_->view()->setCurrentIndex(list_->model()->index(row, std::max(0, list_->view()->currentIndex().column())));
                return true;
            }
        }
        // Ctrl+Enter may also arrive as the line-feed character.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral("\n")) {
            pick();
            return true;
        }
    }
    // In the list Enter picks with or without Ctrl, as there is no text to search for there.
    if (watched == list_->view() && event->type() == QEvent::KeyPress
        && IsEnterKey(static_cast<QKeyEvent*>(event))) {
        pick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
