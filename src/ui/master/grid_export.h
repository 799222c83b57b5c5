#pragma once
// Export of a grid to a file: asks the file with the proposed name and the
// five formats, asks before overwriting, writes what the grid shows and
// reports the outcome. Shared by every grid of the program.

#include "core/common/outcome.h"
#include "core/sheets/sheet_table.h"

#include <QString>

class QTableView;
class GridTableModel;

// The table an export writes: the visible layout columns of the view in their
// shown order with their captions; the selected rows when more than one is
// selected, else every row.
SheetTable GridExportTable(QTableView* view, GridTableModel* model, const QString& title);

// Runs the export with the master windows' prompts and tells the operator how
// it went; nothing is said when nothing was exported (no rows, cancelled,
// overwrite refused).
void ExportGrid(QTableView* view, GridTableModel* model, const QString& caption, QWidget* parent);
