#pragma once
// The operation log: the system log "系统日志" (every line, page by page, by
// date, searched and pruned by administrators) and the dialog "操作日志" with
// the lines of one document.

#include "core/db/row_set.h"
#include "core/master/master_list_logic.h"

#include <QDialog>
#include <QWidget>

class DataGrid;
class DateRangeTree;
class PagingBar;
class QLineEdit;
class MainWindow;

class SystemLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit SystemLogWindow(QWidget* parent = nullptr);

    DataGrid* grid() const { return grid_; }
    RowSet& rows() { return rows_; }
    PagingBar* paging() const { return paging_; }
    DateRangeTree* tree() const { return tree_; }
    QLineEdit* searchText() const { return search_; }
    bool busy() const { return pending_ > 0; }

public slots:
    void start();
    void chooseNode(int position);
    void search();
    void refresh();
    void deleteLines();
    void exportRows();

signals:
    void taskFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load(PageAction action);

    RowSet rows_;
    DataGrid* grid_;
    PagingBar* paging_;
    DateRangeTree* tree_;
    QLineEdit* search_;
    QString baseCondition_ = QStringLiteral("1=1");
    PageAction action_ = PageAction::First;
    bool shownOnce_ = false;
    int pending_ = 0;
};

class ReceiptLogDialog : public QDialog {
    Q_OBJECT
public:
    ReceiptLogDialog(qint64 billId, int logFlag, QWidget* parent = nullptr);

    RowSet& rows() { return rows_; }
    DataGrid* grid() const { return grid_; }
    bool busy() const { return busy_; }

private:
    RowSet rows_;
    DataGrid* grid_;
    bool busy_ = false;
};

// Shows the log lines of one document (logFlag 0: a receipt) modally.
void ShowOperationLog(qint64 billId, int logFlag, QWidget* parent);

// Registers "系统日志" with the main window.
void RegisterOperationLog(MainWindow& main);
