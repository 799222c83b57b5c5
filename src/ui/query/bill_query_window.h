#pragma once
// The receipt register "单据查询": stored receipts page by page, newest first,
// narrowed by a date-range tree and a search bar, with the lines of the
// focused receipt underneath; receipts are voided, restored, deleted,
// copied, changed and printed from here.

#include "core/receipts/bill_query.h"
#include "core/db/row_set.h"
#include "core/master/master_list_logic.h"
#include "core/auth/authority.h"
#include "core/receipts/receipt_state.h"

#include <QWidget>
#include <functional>

class DataGrid;
class DateRangeTree;
class PagedList;
class PagingBar;
class QComboBox;
class QDialog;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

class BillQueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit BillQueryWindow(QWidget* parent = nullptr);

    DataGrid* masterGrid() const { return master_; }
    DataGrid* detailGrid() const { return detail_; }
    RowSet& receipts() { return receipts_; }
    RowSet& lines() { return lines_; }
    DateRangeTree* tree() const { return tree_; }
    QComboBox* searchField() const { return searchField_; }
    QLineEdit* searchText() const { return searchText_; }
    bool busy() const { return pending_ > 0; }
    PagingBar* paging() const { return paging_; }
    QAction* menuAction(const QString& text) const;
    // The condition of the next load: search condition and tree node.
    // The search in effect and the chosen node of the date tree.
    ReceiptRegisterFilter filter() const;

    // Opens the entry window of a kind to copy a receipt (set by the main window).
    std::function<void(int kind, int saleId)> openEntryForCopy;
    // Runs instead of showing the edit dialog modally (tests); returns whether it saved.
    std::function<bool(QDialog&)> beforeEdit;
    // Shows the log of a receipt (set by tests; else the operation-log dialog).
    std::function<void(qint64 receiptKey)> showLogHook;

public slots:
    void start();
    void refresh();
    void chooseNode(int position);
    void search();
    void searchItemChosen(int item);
    void voidReceipts();
    void restoreReceipts();
    void deleteReceipts();
    void copyReceipt();
    void editReceipt();
    void printReceipts();
    void showLog();

signals:
    void taskFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrids(int mode);
    void load(PageAction action);
    void showReceipts(RowSet&& rows);
    void showRefreshed(RowSet&& rows, bool ok);
    void loadDetails();
    void runStateWalk(ReceiptStateChange change, const QVector<DeleteWalkRow>& rows);
    // Reads these receipts' rows again in the background and puts them into
    // the list (then reloads the focused receipt's lines when asked).
    void rereadRows(const QVector<qint64>& keys, bool thenDetails);
    void openEditor(qint64 key, const RowSet& stored);
    QVector<DeleteWalkRow> chosenRows() const;
    qint64 focusedKey() const;
    bool allowed(AuthOp operation);
    void editLayout(int mode);
    void beginTask() { ++pending_; }
    void endTask();

    RowSet receipts_;
    RowSet lines_;
    DataGrid* master_;
    DataGrid* detail_;
    DateRangeTree* tree_;
    QComboBox* searchField_;
    QLineEdit* searchText_;
    QPushButton* printButton_;
    PagingBar* paging_;
    QProgressBar* detailActivity_;
    QMenu* menu_;
    QString masterColumns_ = QStringLiteral("saleid,billtype");
    QString detailColumns_ = QStringLiteral("saleid,saledetailid");
    PagedList* list_;
    SqlCondition search_; // none: every receipt
    bool follow_ = false;
    QMetaObject::Connection followConnection_;
    bool shownOnce_ = false;
    int pending_ = 0;
    int detailTicket_ = 0;
};
