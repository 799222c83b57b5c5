#pragma once
// "批量选择产品": a paged goods list with the category tree from which several
// goods are added to the receipt lines at once.

#include "core/db/row_set.h"
#include "core/master/master_list_logic.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class DataGrid;
class MasterEditDialog;
class PagingBar;
class QCheckBox;
class QLineEdit;
class QTreeWidget;

class GoodsSelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoodsSelectionDialog(DataGrid* lineGrid, QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    RowSet& goods() { return goods_; }
    QTreeWidget* tree() const { return tree_; }
    QLineEdit* searchText() const { return search_; }
    QCheckBox* keepOpen() const { return keepOpen_; }
    PagingBar* paging() const { return paging_; }
    bool busy() const { return pending_ > 0; }

    // Runs before the goods dialog is shown (tests); false: it is not shown modally.
    std::function<bool(MasterEditDialog&)> beforeEdit;

public slots:
    void start();
    void search();
    // "选择": adds the selected goods to the lines.
    void choose();
    void addGoods();
    void editGoods();
    // "表格列配置" of the goods grid: the layout editor, then the grid again.
    void editLayout();

signals:
    void taskFinished();

private:
    void load(PageAction action);
    void openEditor(int openMode);

    QPointer<DataGrid> lines_;
    RowSet goods_;
    DataGrid* grid_;
    QTreeWidget* tree_;
    QLineEdit* search_;
    QCheckBox* keepOpen_;
    PagingBar* paging_;
    QString baseCondition_ = QStringLiteral("1=1");
    QString levelCode_;
    int categoryId_ = 0;
    QString categoryName_;
    int pending_ = 0;
    PageAction lastAction_ = PageAction::First;
};
