#pragma once
// The small modal list windows without paging, search or column layout
// (dictionaries, departments): a grid of fixed columns over all rows of a
// table, "新增" / "修改" (also a double-click) / "删除" / "退出", and the grid
// menu "刷新" (F5) / "导出数据", each guarded by the module's authority.

#include "core/auth/authority.h"
#include "core/db/row_set.h"
#include "core/grids/grid_layout.h"
#include "core/master/master_sources.h"

#include <QDialog>
#include <functional>
#include <memory>

class DataGrid;
class MasterEditDialog;
class QHBoxLayout;

// What the window lists: every row of table matching condition ("" for all).
class FixedListWindow : public QDialog {
    Q_OBJECT
public:
    FixedListWindow(AuthModule module, const QVector<FixedColumn>& columns, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    RowSet& rows() { return rows_; }
    bool busy() const { return busy_; }
    const MasterSource& source() const { return source_; }

    // Runs before an edit dialog is shown (tests drive the dialog from here);
    // when it returns false the dialog is not shown modally.
    std::function<bool(MasterEditDialog&)> beforeEdit;

public slots:
    void reload();
    void addEntry();
    void editEntry();
    void deleteEntries();
    void exportRows();

signals:
    void taskFinished();

protected:
    void setSource(const MasterSource& source) { source_ = source; }
    // The edit dialog: openMode 0 adds, 1 changes the current row.
    virtual std::unique_ptr<MasterEditDialog> createEditor(int openMode) = 0;
    // The file-name start of an export.
    virtual QString exportCaption() const = 0;
    // Runs on the first show; loads the rows unless overridden.
    virtual void firstShown() { reload(); }
    // The row holding the grid (widgets may go in front of it).
    QHBoxLayout* body() const { return body_; }
    void showEvent(QShowEvent* event) override;

private:
    bool allowed(AuthOp operation);
    void openEditor(int openMode);

    AuthModule module_;
    MasterSource source_;
    DataGrid* grid_;
    QHBoxLayout* body_;
    RowSet rows_;
    bool busy_ = false;
    bool shownOnce_ = false;
};
