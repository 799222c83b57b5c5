#pragma once
// The window pattern of the master lists (goods, customers, staff): category
// tree on the left, a paged grid built from its layout, the search bar, the
// status filter, the paging bar and the add / edit / delete / export commands
// with their authorities. A concrete list gives its configuration and opens
// its own edit dialog.

#include "core/auth/authority.h"
#include "core/db/row_set.h"
#include "core/master/batch_update.h"
#include "core/master/master_list_logic.h"
#include "core/master/master_sources.h"
#include "ui/master/paged_list.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class DataGrid;
class QDialog;
class MasterEditDialog;
class PagingBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

struct MasterListConfig {
    QString caption;        // window caption, also the export file name's start
    MasterSource source;    // where the rows come from, and the category tree
    QString columns;        // select list ("" for the key and the layout's columns)
    QString layoutName;     // grid layout
    AuthModule module = AuthModule::Goods;
    QStringList searchItems; // the last one shows everything again
    std::function<std::optional<SqlCondition>(int item, const QString& text)> searchCondition;
    bool departmentTree = false; // the tree lists the departments in use instead
    QVector<BatchUpdateKind> batchUpdates; // the "批量更新" menu ("" for none)
    QStringList statusCaptions{QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("停用")};
};

class MasterListWindow : public QWidget {
    Q_OBJECT
public:
    explicit MasterListWindow(MasterListConfig config, QWidget* parent = nullptr);
    ~MasterListWindow() override;

    const MasterListConfig& config() const { return config_; }
    DataGrid* grid() const { return grid_; }
    RowSet& rows() { return rows_; }
    bool busy() const { return busy_; }

    // State of the paging bar and the filters.
    int currentPage() const;
    int totalPages() const;
    int totalRecords() const;
    bool isPaged() const;
    PagingButtons pagingButtons() const;
    QStringList statusTexts() const;
    // The search in effect ("1=1" for none) and, with the status and category filters, the list's filter.
    QString baseCondition() const { return search_.textOrAll(); }
    MasterListFilter filter() const;
    QComboBox* searchField() const { return searchField_; }
    QLineEdit* searchText() const { return searchText_; }
    QTreeWidget* categoryTree() const { return tree_; }

    // Runs before an edit dialog is shown (tests drive the dialog from here);
    // when it returns false the dialog is not shown modally.
    std::function<bool(MasterEditDialog&)> beforeEdit;
    // The same for the value chooser of a batch update (the category window
    // or the batch update dialog).
    std::function<bool(QDialog&)> beforeChoose;

    // Selected category: key, level code and name; key 0 for none or the root.
    int categoryId() const { return categoryId_; }
    QString categoryName() const { return categoryName_; }
    QString categoryLevelCode() const { return categoryLevel_; }

public slots:
    // Starts the first build: tree, layout and the first page.
    void start();
    void refresh();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void allRows();
    void search();
    void searchItemChosen(int item);
    void setStatusFilter(StatusFilter filter);
    // The category filter: a level code and the category (empty code and key 0 for all).
    void setCategory(int id, const QString& levelCode, const QString& name);
    void addRecord();
    void editRecord();
    void deleteRecords();
    void exportRows();
    void editLayout();
    // A batch update of the selected rows: the change authority, the value
    // chooser, then the update of each row in the background.
    void batchUpdate(const QString& caption);

signals:
    // A load, delete or layout build has finished.
    void taskFinished();

protected:
    // The edit dialog of the list: openMode 0 adds (preset with the selected
    // category), 1 changes the current row.
    virtual std::unique_ptr<MasterEditDialog> createEditor(int openMode) = 0;
    // Extra commands of the concrete list go into this row of buttons.
    QWidget* commandBar() const { return commandBar_; }
    // The list starts loading when it is first shown.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditor(int openMode);
    void addBatchUpdates();
    // One action per batch update kind; named: with the kind's object name.
    void fillBatchMenu(QMenu* menu, bool named);
    void runBatchUpdate(const BatchUpdateKind& kind, int value, const QString& text);
    void load(PageAction action);
    // The load of the filter in effect (none while busy), and its rows shown.
    PagedList::Load request();
    void showLoaded(RowSet&& rows, bool ok, bool refresh);
    void buildTree(const RowSet& categories);
    void treeItemChosen(QTreeWidgetItem* item);
    Outcome checkAuthority(AuthOp op) const;

    MasterListConfig config_;
    RowSet rows_;
    DataGrid* grid_;
    QTreeWidget* tree_ = nullptr;
    QWidget* commandBar_;
    QComboBox* searchField_;
    QLineEdit* searchText_;
    QPushButton* searchButton_;
    QRadioButton* statusAll_;
    QRadioButton* statusInUse_;
    QRadioButton* statusStopped_;
    PagingBar* paging_;
    PagedList* list_;

    QString selectList_;  // the columns each load reads
    SqlCondition search_; // none: every row
    int categoryId_ = 0;
    QString categoryLevel_;
    QString categoryName_;
    bool busy_ = false;
    bool started_ = false;
    bool shownOnce_ = false;
};
