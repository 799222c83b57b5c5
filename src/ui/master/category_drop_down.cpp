/*
 * Shows a category tree in a panel and tells its owner by signal how the user left it. load()
 * fetches the rows on a background task and builds the tree back on the UI thread, with busy_
 * barring a second load meanwhile. Choosing, clearing and leaving each hide the panel before the
 * signal goes out, so the owner's slots run with it already closed.
 */
#include "ui/master/category_drop_down.h"

#include "ui/state/app.h"
#include "core/db/load_rows.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/master/category_tree.h"
#include "ui/master/load_failures.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

CategoryDropDown::CategoryDropDown(const CategoryKind& kind, QWidget* owner) : LookupPanel(owner), kind_(kind)
{
    setObjectName(QStringLiteral("PL_Tree"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setToolTip(QStringLiteral("双击或回车选择类别......"));
    tree_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &CategoryDropDown::choose);
    setInitialFocus(tree_);

    auto* clear = new QPushButton(QStringLiteral("清空数据"), this);
    clear->setObjectName(QStringLiteral("SpBtClear"));
    clear->setToolTip(QStringLiteral("清空已选数据"));
    auto* close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("SpBtClose"));
    connect(clear, &QPushButton::clicked, this, [this] {
        hide();
        emit cleared();
    });
    // Shared by the button and Escape, so both end in the same signal.
    const auto leave = [this] {
        hide();
        emit left();
    };
    connect(close, &QPushButton::clicked, this, leave);
    connect(this, &LookupPanel::escapePressed, this, leave);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    resize(260, 300);
}

void CategoryDropDown::load()
{
    if (busy_)
        return;
    busy_ = true;
    auto rows = std::make_shared<RowSet>();
    // A copy, because kind_ must not be reached through the panel, which may be destroyed while
    // the rows load.
    const CategoryKind kind = kind_;
    QPointer<CategoryDropDown> self(this);
    RunInBackground([db = App().database, rows, kind, self] {
        LoadFailures failures;
        failures.note(LoadCategoryRows(db, *rows, kind));
        RunOnUiThread([rows, self, &failures] {
            if (!self)
                return;
            // The tree is rebuilt even after a failed load, which drops the old nodes, and the
            // failures are reported afterwards. By then busy_ is clear and load() accepts a new
            // call.
            BuildCategoryTree(*rows, 1, self->tree_, self->kind_.keyColumn);
            self->busy_ = false;
            ReportLoadFailures(failures, self);
        });
    });
}

// Works on the current item, which a double-click has already set, so mouse and keyboard need no
// argument. Without a current item the panel stays open.
void CategoryDropDown::choose()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    hide();
    emit chosen(CategoryNodeOf(item));
}

bool CategoryDropDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Swallows the key so that the tree does not handle it as well.
            return true;
        }
    }
    return LookupPanel::eventFilter(watched, event);
}
