/*
 * Turns a grid's selection into pairs of position and key and deletes those records in a task.
 * Each removal from the grid hops to the user-interface thread, while failures gather in one text
 * shown at the end. The owner and the grid may be gone by then, so both are reached through
 * guarded pointers.
 */
#include "ui/master/grid_delete_walk.h"

#include "core/db/record_writes.h"
#include "core/master/master_sources.h"
#include "ui/state/app.h"
#include "ui/common/background.h"
#include "ui/grids/grid_view.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <memory>

QVector<DeleteWalkRow> SelectedWalkRows(DataGrid* grid, const QString& keyColumn)
{
    QVector<DeleteWalkRow> walk;
    QTableView* view = grid->view();
    RowSet* rows = grid->model()->rowSet();
    if (!rows)
        return walk;
    QModelIndexList selected = view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    // selectedRows() lists only rows selected in full, so a lone current cell still yields its
    // row.
    if (selected.isEmpty() && view->currentIndex().isValid())
        selected.append(view->currentIndex());
    for (const QModelIndex& index : selected)
        walk.append({index.row(), rows->integer(index.row(), keyColumn)});
    return walk;
}

void RunGridDeleteWalk(QWidget* owner, DataGrid* grid, const QVector<DeleteWalkRow>& rows,
                       const MasterSource& source, std::function<void()> removed, std::function<void()> done)
{
    auto report = std::make_shared<QString>();
    QPointer<QWidget> guard(owner);
    QPointer<DataGrid> gridGuard(grid);
    RunTask(
        owner, kDeletingText,
        [=, db = App().database] {
            *report = RunDeleteWalk(
                rows, source.keyColumn,
                [&](const QString& condition) { return DeleteRecord(db, source.table, condition); },
                [&](int position) {
                    RunOnUiThread([&] {
                        if (!gridGuard)
                            return;
                        // Positions date from before the walk, so they hold only while higher rows
                        // go first: removing 5 and then 2 works, but removing 2 first would move
                        // row 5 to 4.
                        gridGuard->model()->removeRows({position});
                        if (removed)
                            removed();
                    });
                });
        },
        [guard, report, done] {
            if (!guard)
                return;
            if (!report->isEmpty())
                MasterReport(*report, guard);
            if (done)
                done();
        });
}
