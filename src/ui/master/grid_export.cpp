/*
 * Writes what a grid shows to a file the operator picks. ExportGrid() settles name, format and
 * overwriting first and has GridExportTable() build the table only after that, so a cancelled
 * export costs nothing.
 */
#include "ui/master/grid_export.h"

#include "core/sheets/sheet_export.h"
#include "ui/grids/grid_model.h"
#include "ui/grids/grouped_grid_model.h"
#include "ui/master/master_prompts.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

SheetTable GridExportTable(QTableView* view, GridTableModel* model, const QString& title)
{
    QVector<QPair<QString, QString>> columns;
    QHeaderView* header = view->horizontalHeader();
    // Goes by visual position, so columns the operator has moved are exported in the order shown.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const GridColumnDef* def = model->def(column);
        if (!def)
            continue;
        columns.append({def->layout.trueColumn, model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()});
    }
    QVector<int> rows;
    if (QItemSelectionModel* selection = view->selectionModel()) {
        // A grouped grid selects its own rows: take the data rows behind them.
        auto* grouped = qobject_cast<GroupedGridModel*>(view->model());
        for (const QModelIndex& index : selection->selectedRows()) {
            const int row = grouped ? grouped->sourceRow(index.row()) : index.row();
            // A negative number means that no data row stands behind the selected one.
            if (row >= 0)
                rows.append(row);
        }
    }
    // An empty list stands for every row: one selected row exports the whole grid, two export just
    // those two.
    if (rows.size() <= 1)
        rows.clear();
    // The selection has no promised order; sorting turns 7, 2 into 2, 7, the order of the row set.
    std::sort(rows.begin(), rows.end());
    SheetTable table = SheetTableFromRowSet(*model->rowSet(), columns, rows);
    table.title = title;
    return table;
}

void ExportGrid(QTableView* view, GridTableModel* model, const QString& caption, QWidget* parent)
{
    if (!model->rowSet() || model->rowCount() == 0)
        return;
    QString filter = ExportFilterEntries().first();
    const QString chosen =
        MasterSaveFile(parent, ExportFileName(caption, QDateTime::currentDateTime()), ExportFileFilter(), &filter);
    if (chosen.isEmpty())
        return;
    // The filter chosen in the dialog decides, then the extension of the typed name, then Xlsx.
    const ExportFormat format =
        ExportFormatForFilter(filter).value_or(ExportFormatForFileName(chosen).value_or(ExportFormat::Xlsx));
    const QString path = ExportFileNameWithExtension(chosen, format);
    // Checks the final path, since adding the extension may have changed the name chosen in the
    // dialog.
    if (QFileInfo::exists(path) && !MasterAsk(kExportOverwriteQuestion, parent))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Outcome written = WriteSheetFile(path, format, GridExportTable(view, model, caption));
    QApplication::restoreOverrideCursor();
    MasterInfo(written.isOk() ? ExportSucceededText(path) : written.message(), parent);
}
