#pragma once
// The lookup frames: the search lists that drop down from the boxes and grid
// columns where a customer, staff member, goods item, department, payment
// method or dictionary entry is chosen. NameLookupFrame lists names and
// initials; RecordLookupFrame lists customers, staff or goods with their own
// columns. A screen owns one frame of each kind it needs and calls OpenLookup
// each time one of its fields drops down; the frame lists the first page in
// the background and the next pages as the list is scrolled to its end,
// searches, and writes the pick into the box (header mode) or
// the current line of the grid (line mode). "新增" adds a record through the
// master-data edit dialogs.

#include "core/db/database.h"
#include "core/db/row_set.h"
#include "core/master/lookup_queries.h"
#include "ui/master/lookup_panel.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class DataGrid;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

struct LookupParams {
    LookupMode mode = LookupMode::Header;
    // Line mode: the lines being edited; header mode: the lines a goods pick fills (else none).
    RowSet* lineRows = nullptr;
    // Line mode: the grid showing the lines, the column served, and the open
    // cell editor of that column (it follows the pick, so closing it keeps the value).
    QPointer<DataGrid> lineGrid;
    QString lineColumn;
    QPointer<QLineEdit> lineEditor;
    // The drop-down part; the frame's own panel when none is given.
    QPointer<QWidget> container;
    // Header mode: the box receiving the name (a LookupBox keeps the key as its tag).
    QPointer<QLineEdit> target;
    // Two-list header mode: contact, telephone and address of a picked
    // customer, or the price of a picked goods item in the first.
    std::array<QPointer<QLineEdit>, 3> details;
    QString table;
    QString keyColumn;
    QString columns;
    SqlCondition extraFilter;
};

class LookupFrame : public QWidget {
    Q_OBJECT
public:
    // The frame lives in a panel owned by owner (the screen that embeds it).
    LookupFrame(LookupFrameKind kind, QWidget* owner);

    LookupFrameKind kind() const { return kind_; }
    LookupPanel* panel() const { return panel_; }
    const LookupParams& params() const { return params_; }
    // The listed rows (FDM_Pop) and the list showing them (cxGrid1).
    RowSet& rows() { return rows_; }
    DataGrid* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* button(const QString& objectName) const;
    QProgressBar* activity() const { return activity_; }
    bool busy() const { return pendingLoads_ > 0 || pageLoading_; }
    // The short line telling how to search and pick, and the count of rows listed.
    QLabel* pickHint() const { return pickHint_; }
    QLabel* countLine() const { return countLine_; }
    // Rows matching the search, of which the list holds rows().rowCount().
    int matchingRows() const { return matching_; }
    // The search core made from the text typed (empty: every row).
    const SqlCondition& searchCondition() const { return searchCondition_; }
    QString chosenName() const { return chosenName_; }
    int chosenKey() const { return chosenKey_; }
    // The caption and list caption "新增" passes to the dictionary dialog ("" for other tables).
    QString addCaption() const { return addCaption_; }
    QString addListCaption() const { return addListCaption_; }

    // Takes the parameters of a field and starts listing its first page.
    void open(const LookupParams& params);

    // Runs instead of showing a "新增" edit dialog modally when set (tests drive the
    // dialog from here); when it returns false the dialog is not shown.
    std::function<bool(QDialog&)> beforeAdd;

public slots:
    void search();
    // Lists the next page below the rows listed (when there is one).
    void loadNextPage();
    void pick();
    void clearChoice();
    void leave();
    void addRecord();

signals:
    // A line was filled from a goods row and posted (the entry screen's before-post rule runs on it).
    void linePosted(int row);
    // A load has finished.
    void taskFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildColumns();
    void load();
    // When the end of the list is in view and more rows match, lists the next page.
    void continueAtEnd();
    bool listEndInView() const;
    void fitColumns();
    void showCount();
    int editLine();
    void setLineValue(int row, const QString& column, const QVariant& value);
    void moveToNextCell();
    void writeHeader();
    void closeDropDown();
    QWidget* container() const;

    LookupFrameKind kind_;
    LookupPanel* panel_;
    LookupParams params_;
    RowSet rows_;
    DataGrid* list_;
    QLineEdit* search_;
    QProgressBar* activity_;
    QPushButton* clear_;
    QPushButton* add_;
    QLabel* pickHint_;
    QLabel* countLine_;
    SqlCondition searchCondition_;
    QString chosenName_;
    int chosenKey_ = 0;
    QString addCaption_;
    QString addListCaption_;
    int pendingLoads_ = 0;
    int loadTicket_ = 0;
    // Paging of the list: the database and filter of its first page, the last
    // page listed and the totals of the filter.
    Database listDb_;
    SqlCondition listFilter_;
    int pagesListed_ = 0;
    int pageCount_ = 0;
    int matching_ = 0;
    bool pageLoading_ = false;
};

// The one-list lookup: departments, payment methods and the goods dictionaries.
class NameLookupFrame : public LookupFrame {
    Q_OBJECT
public:
    explicit NameLookupFrame(QWidget* owner) : LookupFrame(LookupFrameKind::OneList, owner) {}
};

// The two-list lookup: customers, staff and goods.
class RecordLookupFrame : public LookupFrame {
    Q_OBJECT
public:
    explicit RecordLookupFrame(QWidget* owner) : LookupFrame(LookupFrameKind::TwoList, owner) {}
};

// Called each time a field drops down: the frame takes the field's parameters.
void OpenLookup(LookupFrame& frame, const LookupParams& params);
// OpenLookup, then shows the frame's panel under anchor.
void DropDownLookup(LookupFrame& frame, const LookupParams& params, QWidget* anchor);

// Line-mode parameters of a grid column: the lines, their grid, the column and its open editor.
LookupParams LineLookup(DataGrid* grid, RowSet* lines, const QString& lineColumn, QLineEdit* editor,
                        const LookupSource& source);

// Header-mode parameters of a box.
LookupParams HeaderLookup(QLineEdit* target, const LookupSource& source);
