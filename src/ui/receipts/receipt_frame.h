#pragma once
// The entry screen of a receipt with detail lines "收款收据": the header
// (date, number, operator, payer and the people and payment method of the
// receipt), the grid of lines, and the commands to add lines, save, print
// and start the next receipt. New mode writes new receipts one after the
// other; edit mode changes (or only shows) one stored receipt.

#include "core/db/row_set.h"
#include "core/receipts/receipt_entry.h"

#include <QHash>
#include <QWidget>
#include <functional>

class DataGrid;
class LookupBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

class TFrm_SS_SaleInfo1 : public QWidget {
    Q_OBJECT
public:
    // editMode false: new receipts; true: the stored receipt receiptKey.
    TFrm_SS_SaleInfo1(bool editMode, int receiptKey, bool readOnly, QWidget* parent = nullptr);

    int receiptKey() const { return key_; }
    bool editMode() const { return editMode_; }
    bool saved() const { return saved_; }
    bool busy() const { return pending_ > 0; }
    RowSet& lines() { return lines_; }
    DataGrid* grid() const { return grid_; }
    TFrm_AA_TwoQuery* twoListLookup() const { return twoQuery_; }
    TFrm_AA_OneQuery* oneListLookup() const { return oneQuery_; }
    // Header controls by name: DateTimePicker1, Edit1 … Edit5, EditOP, Box_* (line edits).
    QLineEdit* field(const QString& name) const;
    QDateEdit* datePicker() const { return date_; }
    QComboBox* remarkBox() const { return remark_; }
    QComboBox* printStyleBox() const { return printStyle_; }
    QCheckBox* printBox() const { return print_; }
    QPushButton* button(const QString& objectName) const;
    QAction* menuAction(const QString& text) const;
    ReceiptHeader header() const;

    // Runs after a save of a new receipt instead of printing it (tests).
    std::function<void(int receiptKey, int styleKey)> printHook;

public slots:
    // Prepares a new receipt (new mode) or loads the stored one (edit mode).
    void prepareReceipt();
    // "保存(&S)".
    void saveReceipt();
    // "新单(&N)": asks, then prepares the next receipt.
    void newReceipt();
    void addLine();
    void insertLine();
    void deleteLine();
    void deleteAllLines();
    void copyCollectionText();
    void exportLines();
    void editLayout();

signals:
    // A background step finished.
    void taskFinished();
    // Edit mode: the receipt was saved (the host closes).
    void receiptSaved();
    // "退出(&C)".
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildCommands();
    void loadGridAndLines();
    void fillHeader(const ReceiptHeader& h, bool withDateCodeOperator);
    void postLine(int row);
    void setLinesEditable(bool editable);
    void dropDown(LookupBox* box);
    void beginTask() { ++pending_; }
    void endTask();
    bool allowedSave();
    void commitLineEdit();

    bool editMode_;
    int key_;
    bool readOnly_;
    bool saved_ = false;
    bool posting_ = false;
    bool linesEditable_ = true;
    int pending_ = 0;
    RowSet lines_;
    RowSet stored_;
    QHash<QString, QLineEdit*> fields_;
    QList<QWidget*> enterOrder_;
    QWidget* headerBox_ = nullptr;
    QDateEdit* date_ = nullptr;
    QComboBox* remark_ = nullptr;
    QComboBox* printStyle_ = nullptr;
    QCheckBox* print_ = nullptr;
    QLabel* printLabel_ = nullptr;
    DataGrid* grid_ = nullptr;
    QMenu* lineMenu_ = nullptr;
    TFrm_AA_OneQuery* oneQuery_ = nullptr;
    TFrm_AA_TwoQuery* twoQuery_ = nullptr;
};
