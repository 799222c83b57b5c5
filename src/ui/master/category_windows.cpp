/*
 * Maintains the category trees of goods and customers with two dialogs that differ between the two
 * only by the CategoryKind they are given. The window loads its tree on first show and then either
 * manages categories or, in selection mode 1, only lets one be picked. Adding and changing pass an
 * authority check, then open the edit dialog, and the tree is reloaded if that dialog saved
 * anything. Deleting passes the same check but removes the nodes directly from the tree once the
 * database has accepted it.
 */
#include "ui/master/category_windows.h"

#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"
#include "core/master/master_sources.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/master/category_tree.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

bool IsEnter(const QEvent* event)
{
    // The type has to be tested first, as the cast below is valid only for key events.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Otherwise a dialog would make one of these buttons its automatic default, and Enter in a
    // field could press it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---------------------------------------------------------------- edit dialog

CategoryDialog::CategoryDialog(const CategoryKind& kind, int mode, int parentId, int key,
                                       const QString& name, const QString& code, QWidget* parent)
    : QDialog(parent)
    , kind_(kind)
    , mode_(mode)
    , parentId_(parentId)
    , key_(key)
{
    setObjectName(QStringLiteral("TFrm_Clt_TreeEdit1"));
    setWindowTitle(QStringLiteral("分类资料"));
    name_ = new QLineEdit(name, this);
    name_->setObjectName(QStringLiteral("Edit1"));
    name_->setMaxLength(50);
    code_ = new QLineEdit(code, this);
    code_->setObjectName(QStringLiteral("Edit2"));
    code_->setMaxLength(50);
    code_->setPlaceholderText(QStringLiteral("(新增时留空，系统自动编号)"));
    name_->installEventFilter(this);
    code_->installEventFilter(this);

    saveNew_ = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("保存新增(&S)"));
    saveExit_ = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("保存退出(&A)"));
    cancel_ = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("取消退出(&C)"));
    connect(saveNew_, &QPushButton::clicked, this, [this] { saveCategory(); });
    connect(saveExit_, &QPushButton::clicked, this, [this] {
        // A refused save leaves the dialog open with the input intact.
        if (saveCategory())
            accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Must be set before reject(), which runs into done(): the flag is what keeps it from
        // asking about unsaved changes. Escape does not set it and so can bring up the question.
        cancelled_ = true;
        reject();
    });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("名称："), this), 0, 0);
    fields->addWidget(name_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("编号："), this), 1, 0);
    fields->addWidget(code_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {saveNew_, saveExit_, cancel_})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    // The kinds are told apart by address, so a copy of the goods kind would be treated as
    // customers and checked against the other authority codes.
    const bool goods = &kind_ == &GoodsCategories();
    saveNew_->setEnabled(HasAuthority(goods ? QStringLiteral("0100703") : QStringLiteral("0100403")));
    saveExit_->setEnabled(HasAuthority(goods ? QStringLiteral("0100704") : QStringLiteral("0100404")));
    // An existing record starts with its stored texts as the baseline for changed(). The add modes
    // take none here.
    if (mode_ == Change) {
        lastName_ = name;
        lastCode_ = code;
    }
}

bool CategoryDialog::changed() const
{
    return name_->text() != lastName_ || code_->text() != lastCode_;
}

// Returns true when the caller may go on, which includes a change dialog with nothing to write. On
// an empty name or a failed write it shows the message itself and returns false.
bool CategoryDialog::saveCategory()
{
    const QString name = name_->text();
    if (name.isEmpty()) {
        MasterInfo(QStringLiteral("名称不能为空！"), this);
        name_->setFocus();
        return false;
    }
    CategorySave save;
    save.table = kind_.table;
    save.keyColumn = kind_.keyColumn;
    save.mode = mode_;
    save.key = key_;
    save.parentId = parentId_;
    save.name = name;
    save.code = code_->text();
    save.lastName = lastName_;
    save.lastCode = lastCode_;
    // Skips the write and leaves saved_ alone, so the window does not reload for nothing.
    if (mode_ == Change && !CategoryChanged(save))
        return true;
    const Outcome saved = SaveCategoryRecord(save);
    if (saved.isFailure()) {
        MasterInfo(saved.message(), this);
        return false;
    }
    // The baselines follow the stored texts, so that only edits made after this save count as
    // changes.
    if (mode_ == Change) {
        lastName_ = name;
        lastCode_ = save.code;
    } else {
        // Readies the dialog for another entry under the same parent: the name is emptied together
        // with its baseline, while the code box keeps its text.
        name_->clear();
        lastName_.clear();
        lastCode_ = save.code;
        name_->setFocus();
    }
    // Stays set even if a later entry is cancelled, because the window must still show what was
    // stored before.
    saved_ = true;
    return true;
}

// Accepting and rejecting both pass through here, which makes it the one place to ask about
// unsaved input. Returning without calling the base keeps the dialog open.
void CategoryDialog::done(int result)
{
    // Saving is offered only to users who hold the right to it: saveNew_ stands for that right
    // when adding a sibling, saveExit_ in the other modes.
    QPushButton* relied = mode_ == AddSibling ? saveNew_ : saveExit_;
    if (changed() && !cancelled_ && relied->isEnabled()) {
        switch (MasterAskSave(QStringLiteral("当前数据已更改，是否保存？"), this)) {
        case SaveQuestionAnswer::Yes:
            // If a name was erased, for example, answering yes fails on the empty name and the
            // dialog stays.
            if (!saveCategory())
                return;
            break;
        case SaveQuestionAnswer::No:
            break;
        case SaveQuestionAnswer::Cancel:
            return;
        }
    }
    QDialog::done(result);
}

bool CategoryDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnter(event)) {
        if (watched == name_) {
            code_->setFocus();
            return true;
        }
        if (watched == code_) {
            // Disabled buttons cannot take the focus, so Enter goes to the first enabled one. 取消退出
            // is not disabled here and serves as the last resort.
            for (QPushButton* b : {saveNew_, saveExit_, cancel_}) {
                if (b->isEnabled()) {
                    b->setFocus();
                    break;
                }
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- category window

CategoryWindow::CategoryWindow(const CategoryKind& kind, int selectionMode, QWidget* parent)
    : QDialog(parent)
    , kind_(kind)
    , selectionMode_(selectionMode)
{
    setObjectName(QStringLiteral("TFrm_Clt_TreeList"));
    setWindowTitle(kind.caption);
    setMinimumSize(470, 500);

    auto* bar = new QHBoxLayout;
    // Each row ties an object name and caption to a slot and to the member that receives the
    // button. The loop fills those members, and the visibility code at the end of the constructor
    // relies on them.
    const struct {
        const char* name;
        const char* caption;
        void (CategoryWindow::*slot)();
        QPushButton* CategoryWindow::*member;
    } buttons[] = {
        {"SpBtAdd1", "新增同级", &CategoryWindow::addSibling, &CategoryWindow::addSiblingButton_},
        {"SpBtAdd2", "新增下级", &CategoryWindow::addChild, &CategoryWindow::addChildButton_},
        {"SpBtEdit", "修改", &CategoryWindow::editNode, &CategoryWindow::editButton_},
        {"SpBtDelete", "删除", &CategoryWindow::deleteNode, &CategoryWindow::deleteButton_},
        {"SpeedButton1", "开始更新", &CategoryWindow::pick, &CategoryWindow::pickButton_},
    };
    for (const auto& b : buttons) {
        QPushButton* button = MakeButton(this, QString::fromLatin1(b.name), QString::fromUtf8(b.caption));
        connect(button, &QPushButton::clicked, this, b.slot);
        bar->addWidget(button);
        this->*b.member = button;
    }

    // The lambdas may use tree_ although it is created further down, since they run only when an
    // action is triggered. A null member means that no pointer to the action is kept.
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
        QAction* CategoryWindow::*member;
    } actions[] = {
        {"N6", "刷新", [this] { reload(); }, &CategoryWindow::reloadAction_},
        {"N8", "展开全部", [this] { tree_->expandAll(); }, nullptr},
        {"N9", "只显示第一级", [this] { tree_->collapseAll(); }, nullptr},
        {"N4", "全部删除", [this] { deleteAll(); }, &CategoryWindow::deleteAllAction_},
    };
    auto* menu = new QMenu(this);
    for (const auto& a : actions) {
        QAction* action = menu->addAction(QString::fromUtf8(a.caption));
        action->setObjectName(QString::fromLatin1(a.name));
        connect(action, &QAction::triggered, this, a.run);
        // Adding the action to the window as well makes its shortcut work while the menu is
        // closed.
        addAction(action);
        if (a.member)
            this->*a.member = action;
    }
    reloadAction_->setShortcut(Qt::Key_F5);
    auto* more = new QToolButton(this);
    more->setText(QStringLiteral("更多"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(menu);
    bar->addWidget(more);
    bar->addStretch();
    QPushButton* close = MakeButton(this, QStringLiteral("SpBtClose"), QStringLiteral("退出"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(tree_->viewport()->mapToGlobal(at)); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selectionMode_ == 1)
            pick();
    });
    tree_->installEventFilter(this);
    tree_->setToolTip(selectionMode_ == 1 ? QStringLiteral("双击或回车选择类别......") : QString());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(tree_);

    // In selection mode the window only picks.
    const bool picking = selectionMode_ == 1;
    // Hidden rather than left out, so the members stay valid in both modes.
    for (QPushButton* button : {addSiblingButton_, addChildButton_, editButton_, deleteButton_})
        button->setVisible(!picking);
    deleteAllAction_->setVisible(!picking);
    pickButton_->setVisible(picking);
}

QPushButton* CategoryWindow::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// The actions belong to the menu, not directly to the window; findChild searches recursively and
// still reaches them. An unknown name gives nullptr.
QAction* CategoryWindow::menuAction(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

// Without a current item this is an empty record, not an error.
CategoryNodeData CategoryWindow::selectedNode() const
{
    return CategoryNodeOf(tree_->currentItem());
}

void CategoryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window that is hidden and shown again keeps its tree and does not query the database anew.
    if (!shownOnce_) {
        shownOnce_ = true;
        reload();
    }
}

bool CategoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Outside selection mode Enter is left to the tree.
    if (watched == tree_ && selectionMode_ == 1 && IsEnter(event)) {
        pick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Replaces the whole tree, so item pointers and the current selection from before do not survive
// it. A call during a running load is dropped.
void CategoryWindow::reload()
{
    if (busy_)
        return;
    busy_ = true;
    auto rows = std::make_shared<RowSet>();
    const CategoryKind& kind = kind_;
    QPointer<CategoryWindow> self(this);
    RunTask(
        this, kLoadingText,
        [rows, &kind] {
            LoadCategoryRows(App().database, *rows, kind);
        },
        [self, rows] {
            // The window may have been closed and destroyed before the rows arrive.
            if (!self)
                return;
            // The root 全部 appears only when picking. The managing window has no such node, so its
            // add and edit commands work on real categories.
            BuildCategoryTree(*rows, self->selectionMode_ == 1 ? 1 : 0, self->tree_, self->kind_.keyColumn);
            self->busy_ = false;
            self->tree_->setFocus();
            // Sent last, when the tree is filled and busy_ is clear, so a listener can start the
            // next operation at once.
            emit self->taskFinished();
        });
}

// Shows the refusal itself, so callers simply return on false.
bool CategoryWindow::allowed(AuthOp operation)
{
    const Outcome authority = CheckAuthority(RefusalPath::StaffDirectory, kind_.module, operation);
    if (authority.isOk())
        return true;
    MasterInfo(authority.message(), this);
    return false;
}

// Runs the edit dialog modally and reloads if it stored anything, whichever way it was closed. A
// beforeEdit that returns false replaces the modal run, yet a save made inside it still counts.
void CategoryWindow::openEditor(int mode, int parentId, const CategoryNodeData& node)
{
    CategoryDialog dialog(kind_, mode, parentId, node.id, node.name, node.tablecode, this);
    if (!beforeEdit || beforeEdit(dialog))
        dialog.exec();
    if (dialog.saved())
        reload();
}

void CategoryWindow::addSibling()
{
    if (!allowed(AuthOp::Add))
        return;
    const QTreeWidgetItem* item = tree_->currentItem();
    // A sibling shares the parent of the current node: for id 7 under parent 3 the new category
    // goes under 3. Without a current node it gets -1, the top level.
    openEditor(CategoryDialog::AddSibling, item ? CategoryNodeOf(item).parentid : -1);
}

void CategoryWindow::addChild()
{
    if (!allowed(AuthOp::Add))
        return;
    const QTreeWidgetItem* item = tree_->currentItem();
    // With the same node 7 current, the new category goes under 7 itself.
    openEditor(CategoryDialog::AddChild, item ? CategoryNodeOf(item).id : -1);
}

void CategoryWindow::editNode()
{
    if (!allowed(AuthOp::Change))
        return;
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    const CategoryNodeData node = CategoryNodeOf(item);
    // The parent is read from the position in the tree, and -1 stands for a top-level node.
    openEditor(CategoryDialog::Change, item->parent() ? CategoryNodeOf(item->parent()).id : -1, node);
}

void CategoryWindow::deleteNode()
{
    if (!allowed(AuthOp::Delete))
        return;
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !MasterAsk(QStringLiteral("是否确定删除数据？"), this))
        return;
    // Only a leaf can be deleted here, so no category loses its parent. The test looks at the tree
    // as last loaded.
    if (item->childCount() > 0) {
        MasterInfo(QStringLiteral("该类别包含下级分类，请先删除下级分类！"), this);
        return;
    }
    const Outcome deleted = DeleteCategory(App().database, kind_, CategoryNodeOf(item).id);
    if (!deleted.isOk()) {
        MasterInfo(deleted.message(), this);
        return;
    }
    // Deleting the item also takes it out of the tree. It happens only after the database
    // succeeded, so a failure leaves the node visible.
    delete item;
}

void CategoryWindow::deleteAll()
{
    if (!allowed(AuthOp::Delete))
        return;
    if (!MasterAsk(QStringLiteral("是否确定删除所有数据？"), this))
        return;
    const Outcome deleted = DeleteAllCategories(App().database, kind_);
    if (!deleted.isOk()) {
        MasterInfo(deleted.message(), this);
        return;
    }
    tree_->clear();
}

// picked_ is set before accept() ends the dialog, so the caller can tell a choice from a plain
// close. Without a current node the window stays open.
void CategoryWindow::pick()
{
    if (selectionMode_ != 1)
        return;
    if (!tree_->currentItem()) {
        MasterInfo(QStringLiteral("请先选择类别！"), this);
        return;
    }
    picked_ = true;
    accept();
}

void OpenCategoryWindow(const CategoryKind& kind, QWidget* parent)
{
    // Mode 0 opens the window for managing, and exec() blocks until it is closed.
    CategoryWindow window(kind, 0, parent);
    window.exec();
}

void RegisterCategoryCommands(MainWindow& main)
{
    // The handlers keep a reference to main and use it as the parent of the window, so it must
    // outlive them.
    main.registerHandler(QStringLiteral("B_B_GoodsType"), [&main] { OpenCategoryWindow(GoodsCategories(), &main); });
    main.registerHandler(QStringLiteral("B_B_CustomerType"),
                         [&main] { OpenCategoryWindow(CustomerCategories(), &main); });
}
