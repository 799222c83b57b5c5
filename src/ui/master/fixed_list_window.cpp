/*
 * Lists the rows of one master source in a read-only grid and lets the operator add, change,
 * delete and export them. A subclass supplies the source, the edit dialog and the export caption,
 * and has to call setSource() before the first load, which by default comes with the first show.
 * Loading and deleting run as tasks, and busy_ keeps them from overlapping because both change
 * what the grid shows. The last step of each task clears busy_ and emits taskFinished().
 */
#include "ui/master/fixed_list_window.h"

#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "ui/common/background.h"
#include "ui/grids/grid_view.h"
#include "ui/master/grid_delete_walk.h"
#include "ui/master/grid_export.h"
#include "ui/master/master_edit_dialog.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "ui/master/load_failures.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

FixedListWindow::FixedListWindow(AuthModule module, const QVector<FixedColumn>& columns, QWidget* parent)
    : QDialog(parent)
    , module_(module)
{
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The grid gets the address of rows_, so reload() refills this same member and then has the
    // grid read it again.
    grid_->setRows(&rows_);
    // A fixed layout: its columns are known, nothing to tell.
    static_cast<void>(grid_->build(FixedLayout(columns), GridBuildOptions{.readOnly = true}));
    QTableView* view = grid_->view();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(view, &QAbstractItemView::doubleClicked, this, &FixedListWindow::editEntry);
    auto* menu = new QMenu(this);
    QAction* refresh = menu->addAction(QStringLiteral("刷新"), this, &FixedListWindow::reload);
    refresh->setObjectName(QStringLiteral("N6"));
    refresh->setShortcut(Qt::Key_F5);
    // Adding the action to the window as well lets F5 work while the menu is closed.
    addAction(refresh);
    menu->addAction(QStringLiteral("导出数据"), this, &FixedListWindow::exportRows)->setObjectName(QStringLiteral("N8"));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [menu, view](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });

    auto* bar = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        void (FixedListWindow::*slot)();
    } buttons[] = {{"SpBtAdd", "新增", &FixedListWindow::addEntry},
                   {"SpBtEdit", "修改", &FixedListWindow::editEntry},
                   {"SpBtDelete", "删除", &FixedListWindow::deleteEntries}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Push buttons in a dialog are auto-default, so Enter pressed in the grid could otherwise
        // click one of them.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.slot);
        bar->addWidget(button);
    }
    bar->addStretch();
    auto* close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("SpBtClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);

    body_ = new QHBoxLayout;
    body_->addWidget(grid_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(body_, 1);
    resize(760, 520);
}

void FixedListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again; the flag limits firstShown() to the
    // first one.
    if (!shownOnce_) {
        shownOnce_ = true;
        firstShown();
    }
}

void FixedListWindow::reload()
{
    if (busy_)
        return;
    busy_ = true;
    auto loaded = std::make_shared<RowSet>();
    auto failures = std::make_shared<LoadFailures>();
    // The load works on its own copy of the source and on shared result objects, so it touches no
    // member of the window, which may be closed meanwhile.
    const MasterSource source = source_;
    QPointer<FixedListWindow> self(this);
    RunTask(
        this, kLoadingText,
        [db = App().database, loaded, failures, source] {
            failures->note(LoadMasterRows(db, *loaded, source, QueryMode::Plain));
        },
        [self, loaded, failures] {
            if (!self)
                return;
            // The rows are taken over even when the load failed. The first row, if there is one,
            // becomes current so that editing has a target at once.
            self->rows_ = *loaded;
            self->grid_->reload();
            if (self->rows_.rowCount() > 0)
                self->grid_->view()->setCurrentIndex(self->grid_->model()->index(0, 0));
            self->busy_ = false;
            ReportLoadFailures(*failures, self);
            emit self->taskFinished();
        });
}

bool FixedListWindow::allowed(AuthOp operation)
{
    const Outcome authority = CheckAuthority(RefusalPath::MasterData, module_, operation);
    if (authority.isOk())
        return true;
    MasterInfo(authority.message(), this);
    return false;
}

// A beforeEdit hook that returns false skips exec() alone: start() has already run by then, and
// the dialog is destroyed on return either way.
void FixedListWindow::openEditor(int openMode)
{
    std::unique_ptr<MasterEditDialog> dialog = createEditor(openMode);
    dialog->start();
    if (!beforeEdit || beforeEdit(*dialog))
        dialog->exec();
}

void FixedListWindow::addEntry()
{
    if (allowed(AuthOp::Add))
        openEditor(0);
}

// Serves the button and the double-click. Authority is checked first, so a refusal is told even on
// an empty list; without a valid current row nothing opens.
void FixedListWindow::editEntry()
{
    if (!allowed(AuthOp::Change))
        return;
    if (rows_.rowCount() > 0 && grid_->view()->currentIndex().isValid())
        openEditor(1);
}

void FixedListWindow::deleteEntries()
{
    if (!allowed(AuthOp::Delete) || rows_.rowCount() == 0 || busy_)
        return;
    if (!MasterAsk(QStringLiteral("是否确定删除？"), this))
        return;
    // Positions and keys are taken after the operator agreed and before the task starts, so the
    // walk doesn't follow later changes of the selection.
    const QVector<DeleteWalkRow> walk = SelectedWalkRows(grid_, source_.keyColumn);
    if (walk.isEmpty())
        return;
    // Set after the last early return, since from here on the walk's final step is what clears it.
    // It also holds off reload(), which would replace the rows the stored positions refer to.
    busy_ = true;
    QPointer<FixedListWindow> self(this);
    RunGridDeleteWalk(this, grid_, walk, source_, {}, [self] {
        if (!self)
            return;
        self->busy_ = false;
        emit self->taskFinished();
    });
}

void FixedListWindow::exportRows()
{
    if (allowed(AuthOp::Export))
        ExportGrid(grid_->view(), grid_->model(), exportCaption(), this);
}
