#pragma once
// Deleting the selected rows of a grid, one database delete per row from the
// last to the first, in the background under the wait window; each deleted
// row leaves the grid at once and failures are reported together at the end.

#include "core/master/master_list_logic.h"
#include "core/master/master_sources.h"

#include <QString>
#include <QVector>
#include <functional>

class DataGrid;
class QWidget;

// The rows to delete: the selected rows, else the current row.
QVector<DeleteWalkRow> SelectedWalkRows(DataGrid* grid, const QString& keyColumn);

// Runs the walk; removed() runs on the user-interface thread after each row
// left the grid, done() once at the end after the report (if any) was shown.
void RunGridDeleteWalk(QWidget* owner, DataGrid* grid, const QVector<DeleteWalkRow>& rows,
                       const MasterSource& source, std::function<void()> removed, std::function<void()> done);
