#pragma once
// The paging bar under a paged list: "首页", "上一页", "下一页", "尾页",
// "全部" and the texts "总记录：", "总页数：", "当前页：". It keeps the page
// state; a button sets the page to load and asks the list to load it.

#include "core/master/master_list_logic.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

class PagingBar : public QWidget {
    Q_OBJECT
public:
    explicit PagingBar(QWidget* parent = nullptr);

    int page() const { return page_; }
    int totalPages() const { return totalPages_; }
    int totalRecords() const { return totalRecords_; }
    bool isPaged() const { return paged_; }
    PagingButtons buttons() const;
    QStringList statusTexts() const;
    // Why the list on show may be old (its reload failed), beside the totals;
    // empty hides it.
    void setNotice(const QString& text);
    QString notice() const;

    // Back to page 1, paged (a new filter or search).
    void reset();
    // Shows the outcome of a load made for action with these totals.
    void applyLoad(PageAction action, int totalPages, int totalRecords);
    // One record fewer (a deleted row); the page count follows with pages of pageSize rows.
    void recordRemoved(int pageSize);
    // Rows saved into the list since its load (new records added from its dialog).
    void recordsAdded(int count, int pageSize);

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void allRows();

signals:
    // The page to show was set; the list loads it.
    void pageRequested(PageAction action);

private:
    void request(PageAction action);
    void showTotals(int pageSize);

    QPushButton* first_;
    QPushButton* previous_;
    QPushButton* next_;
    QPushButton* last_;
    QPushButton* all_;
    QLabel* records_;
    QLabel* pages_;
    QLabel* current_;
    QLabel* notice_;
    bool paged_ = true;
    int page_ = 1;
    int totalPages_ = 0;
    int totalRecords_ = 0;
};
