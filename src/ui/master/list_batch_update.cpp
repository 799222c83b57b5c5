// The batch updates of a master list: choosing the value, then updating the
// selected rows one by one in the background and patching them in the list.

#include "ui/master/master_list.h"

#include "core/db/record_writes.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/grids/grid_view.h"
#include "ui/master/batch_update_dialog.h"
#include "ui/master/category_windows.h"
#include "ui/master/grid_delete_walk.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <memory>

void MasterListWindow::addBatchUpdates()
{
    if (config_.batchUpdates.isEmpty())
        return;
    auto* batch = new QPushButton(QStringLiteral("批量更新"), commandBar_);
    batch->setObjectName(QStringLiteral("SpBtPatch"));
    batch->setAutoDefault(false);
    auto* menu = new QMenu(batch);
    // Object names are given here; a second menu filled with named set would hold actions with the
    // same names.
    fillBatchMenu(menu, true);
    batch->setMenu(menu);
    commandBar_->layout()->addWidget(batch);
}

void MasterListWindow::fillBatchMenu(QMenu* menu, bool named)
{
    for (const BatchUpdateKind& kind : std::as_const(config_.batchUpdates)) {
        const QString caption = kind.caption;
        // The action keeps a copy of the caption and batchUpdate() looks the kind up again, so the
        // lambda holds no reference into config_. Captions must therefore differ within a list: of
        // two equal ones the first would always be run.
        QAction* action = menu->addAction(caption, this, [this, caption] { batchUpdate(caption); });
        if (named)
            action->setObjectName(kind.objectName);
    }
}

void MasterListWindow::batchUpdate(const QString& caption)
{
    const auto kind = std::find_if(config_.batchUpdates.cbegin(), config_.batchUpdates.cend(),
                                   [&](const BatchUpdateKind& k) { return k.caption == caption; });
    if (kind == config_.batchUpdates.cend())
        return;
    // Authority comes before the test for rows, so a refusal is told even when the list is empty
    // or busy.
    if (const Outcome allowed = checkAuthority(AuthOp::Change); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (rows_.rowCount() == 0 || busy_)
        return;
    // Kind -20 takes its value from the category tree; the other kinds ask through
    // BatchUpdateDialog. Without categories in the source there is nothing to choose from.
    if (kind->kind == -20) {
        const CategoryKind* categories = config_.source.categories;
        if (!categories)
            return;
        CategoryWindow window(*categories, 1, this);
        // A hook returning false skips exec(), but picked() still decides, so the hook can make
        // the choice itself.
        if (!beforeChoose || beforeChoose(window))
            window.exec();
        if (!window.picked())
            return;
        const CategoryNodeData node = window.selectedNode();
        // The root "全部" writes 0: no category.
        runBatchUpdate(*kind, node.id > 0 ? node.id : 0, node.id > 0 ? node.name : QString());
        return;
    }
    BatchUpdateDialog dialog(*kind, this);
    dialog.start();
    // When the hook returns false, the result the dialog already has counts in place of exec(), so
    // a hook can accept the dialog on its own. With no hook, or one returning true, the operator
    // answers.
    if (beforeChoose && !beforeChoose(dialog)) {
        if (dialog.result() != QDialog::Accepted)
            return;
    } else if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    runBatchUpdate(*kind, dialog.value(), dialog.text());
}

void MasterListWindow::runBatchUpdate(const BatchUpdateKind& kind, int value, const QString& text)
{
    QVector<BatchUpdateRow> walk;
    // Uses the same rule as deleting: the selected rows, else the current one.
    for (const DeleteWalkRow& row : SelectedWalkRows(grid_, config_.source.keyColumn))
        walk.append({row.position, row.key});
    if (walk.isEmpty())
        return;
    // Set only once there are rows to update, because the task's final step is what clears it.
    busy_ = true;
    // One stamp for every row of the run.
    const QString assignments =
        BatchUpdateAssignments(kind, value, text, QDateTime::currentDateTime(), App().session.operatorName);
    // Table and key column are copied so that the task needn't reach into config_ from its own
    // thread.
    const QString table = config_.source.table;
    const QString keyColumn = config_.source.keyColumn;
    auto report = std::make_shared<QString>();
    QPointer<MasterListWindow> self(this);
    RunTask(
        this, kSavingText,
        [=] {
            *report = RunBatchUpdateWalk(
                walk, keyColumn,
                [&](const QString& condition) {
                    UpdateRecordArgs update;
                    update.table = table;
                    update.assignments = assignments;
                    update.existCondition = condition;
                    // Matches only a record whose key is 0, so the duplicate check finds nothing
                    // as long as no record has that key. The other two conditions both name the
                    // row being updated.
                    update.duplicateCondition = keyColumn + "=0";
                    update.updateCondition = condition;
                    update.keyColumn = keyColumn;
                    return UpdateRecord(App().database, update);
                },
                [&](const BatchUpdateRow& row) {
                    // Captures by reference, so it relies on RunOnUiThread() returning only after
                    // the lambda has run.
                    RunOnUiThread([&] {
                        if (!self)
                            return;
                        GridTableModel* model = self->grid_->model();
                        // The row is searched by key and not by its stored position, so the right
                        // row is patched even if rows have moved meanwhile. If the key is no
                        // longer listed, nothing is patched.
                        for (int r = 0; r < self->rows_.rowCount(); ++r) {
                            if (self->rows_.integer(r, keyColumn) != row.key)
                                continue;
                            // A kind with a display column shows the text there and keeps the
                            // value in valueColumn, so both are patched; otherwise the value alone
                            // is.
                            if (!kind.displayColumn.isEmpty())
                                model->setCellValue(r, kind.displayColumn, text);
                            model->setCellValue(r, kind.valueColumn, value);
                            break;
                        }
                    });
                });
        },
        [self, report] {
            if (!self)
                return;
            self->busy_ = false;
            if (!report->isEmpty())
                MasterReport(*report, self);
            emit self->taskFinished();
        });
}
