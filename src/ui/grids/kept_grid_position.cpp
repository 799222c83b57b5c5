/*
 * Records a grid's focus, selection, ticks and scroll offsets on construction and puts them back
 * in restore(), matching rows by the text of their key, since row numbers can shift in between.
 * Row state is handled only while the view shows the grid model directly; with another model over
 * it, just the scroll offsets are carried over.
 */
#include "ui/grids/kept_grid_position.h"

#include "core/db/row_set.h"
#include "ui/grids/grid_view.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

namespace {

QString KeyText(const RowSet& rows, int row, const QString& column)
{
    return rows.value(row, column).toString();
}

} // namespace

KeptGridPosition::KeptGridPosition(const DataGrid& grid, const QString& keyColumn) : keyColumn_(keyColumn)
{
    const QTableView* view = grid.view();
    const RowSet* rows = grid.model()->rowSet();
    verticalScroll_ = view->verticalScrollBar()->value();
    horizontalScroll_ = view->horizontalScrollBar()->value();
    if (!rows || view->model() != grid.model())
        return;
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && current.row() < rows->rowCount()) {
        focusedRow_ = current.row();
        focusedColumn_ = current.column();
        focusedKey_ = rows->value(focusedRow_, keyColumn_);
    }
    if (const QItemSelectionModel* selection = view->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            if (index.row() < rows->rowCount())
                selectedKeys_.insert(KeyText(*rows, index.row(), keyColumn_));
    for (int row : grid.model()->checkedRows())
        if (row < rows->rowCount())
            checkedKeys_.insert(KeyText(*rows, row, keyColumn_));
}

bool KeptGridPosition::restore(DataGrid& grid) const
{
    QTableView* view = grid.view();
    GridTableModel* model = grid.model();
    const RowSet* rows = model->rowSet();
    bool found = false;
    if (rows && view->model() == model && rows->rowCount() > 0) {
        int focused = -1;
        QItemSelection selected;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QString key = KeyText(*rows, r, keyColumn_);
            // The first row with the key gets the focus, while selection and ticks go to every row
            // that shares a key. Without the isValid() test a missing key would read as empty text
            // and match a row with a blank key.
            if (focused < 0 && focusedKey_.isValid() && key == focusedKey_.toString())
                focused = r;
            if (selectedKeys_.contains(key))
                selected.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
            if (checkedKeys_.contains(key))
                model->setRowChecked(r, true);
        }
        found = focused >= 0;
        // With the focus noted on row 9 and five rows left, min(9, 4) gives row 4.
        if (!found && focusedRow_ >= 0)
            focused = std::min(focusedRow_, rows->rowCount() - 1);
        if (QItemSelectionModel* selection = view->selectionModel()) {
            // NoUpdate moves the focus alone; the selection is replaced in one step below.
            if (focused >= 0)
                selection->setCurrentIndex(model->index(focused, focusedColumn_), QItemSelectionModel::NoUpdate);
            if (!found && focused >= 0)
                selected.select(model->index(focused, 0), model->index(focused, model->columnCount() - 1));
            selection->select(selected, QItemSelectionModel::ClearAndSelect);
        }
    }
    view->doItemsLayout(); // the scroll ranges of the new rows
    // A scroll bar cuts values to its range, so the offsets can only be set after the layout.
    view->verticalScrollBar()->setValue(verticalScroll_);
    view->horizontalScrollBar()->setValue(horizontalScroll_);
    return found;
}
