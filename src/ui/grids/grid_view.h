#pragma once
// Building grids from their layouts, the one shared look of all grids, the
// footer row under a grid and the DataGrid widget that puts them together.

#include "core/grids/grid_layout.h"
#include "ui/grids/grid_delegate.h"
#include "ui/grids/grid_model.h"
#include "ui/grids/grouped_grid_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTableView;

// What a window's builder does beyond the common steps.
struct GridBuildOptions {
    bool comboAsText = false;   // kind 8 built as kind 0
    bool statusLists = false;   // kind 3 on billstate / printqty get the status entries
    bool footers = false;       // footer summaries of the layout
    bool totalRule = false;     // first column without a summary shows "合计" in the footer
    bool checkColumn = false;   // check-box row selection column
    bool readOnly = false;      // the whole grid read-only
    QString groupColumn;        // data column to group by (statistics); empty for none
    bool groupSummaries = false;
};

struct [[nodiscard]] GridBuildResult {
    int columnCount = 0;          // layout columns built
    QStringList skippedColumns;   // data columns the loaded table lacks
    QString message;              // for the user when the grid got no columns; else empty
};

// The message of a layout without rows.
QString EmptyLayoutMessage();

// Builds the columns of view from the layout rows (hidden rows are left out):
// sets the model (or a grouping model over it), captions, widths, order,
// editors, read-only state, display formats, value lists and summaries.
// The view keeps the widths when the model is reloaded.
GridBuildResult BuildGrid(QTableView* view, const QVector<GridColumnLayout>& layout, GridTableModel* model,
                          const GridBuildOptions& options = {});
// The delegate BuildGrid installed (for lookup hooks and proposals).
GridItemDelegate* GridDelegateOf(QTableView* view);

// The shared look: colours, fonts, the "序号" indicator with row numbers and
// the empty-grid text over an empty grid.
void ApplyGridLook(QTableView* view);
QString GridStyleSheet();
QFont GridFont();
// The text over an empty grid (AppState.msgNoData unless a build message replaces it).
QLabel* EmptyGridNotice(QTableView* view);

// The footer row under a grid: each column's footer summary, aligned with the
// columns and following horizontal scrolling.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(QTableView* view, GridTableModel* model, QWidget* parent = nullptr);
    void setModel(GridTableModel* model);
    // The text shown under a view column.
    QString textAt(int column) const;
    QSize sizeHint() const override;

    // The width a column needs for its footer text in full.
    int widthNeeded(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Widens every column too narrow for its footer: a total never loses digits.
    void fitColumns();

    QTableView* view_;
    QPointer<GridTableModel> model_;
    QMetaObject::Connection connection_;
};

// A grid with its footer row: what the windows place.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    QTableView* view() const { return view_; }
    GridTableModel* model() const { return model_; }
    GridFooter* footer() const { return footer_; }
    GridItemDelegate* delegate() const;

    GridBuildResult build(const QVector<GridColumnLayout>& layout, const GridBuildOptions& options = {});
    // Shows a table (not owned); call reload() after changing it behind the grid.
    void setRows(RowSet* rows);
    void reload();

private:
    QTableView* view_;
    GridTableModel* model_;
    GridFooter* footer_;
};

// Renames the visible plain labels that are direct children of container from
// label layout rows; the fixed labels keep their text, and so does a label no
// row names. A label whose field a row hides is hidden, with its buddy field.
void ApplyLabelCaptions(QWidget* container, const QVector<GridColumnLayout>& labels);
