#pragma once
// The entry screen of a receipt with detail lines: the shared header and a
// grid of lines (goods, quantity, price, amount) with its commands.

#include "ui/receipts/receipt_frame.h"

class DataGrid;
class QDialog;

class ReceiptWithLinesFrame : public ReceiptFrame {
    Q_OBJECT
public:
    // editMode false: new receipts; true: the stored receipt receiptKey.
    ReceiptWithLinesFrame(bool editMode, int receiptKey, bool readOnly, QWidget* parent = nullptr);

    ReceiptKind kind() const override { return ReceiptKind::WithLines; }
    DataGrid* grid() const { return grid_; }

    // Runs instead of showing a goods-picking dialog modally (tests drive it from here).
    std::function<void(QDialog&)> beforePick;

public slots:
    void addLine();
    void insertLine();
    void deleteLine();
    void deleteAllLines();
    void exportLines();
    void selectGoods();
    void scanCodes();
    void showPriceHistory();
    void editLayout() override;

protected:
    void prepareBody(bool newReceipt, const RowSet& source) override;
    void loadBody(int key, int copyLinesFrom) override;
    bool checkBody(ReceiptAmounts& amounts) override;
    void setBodyEditable(bool editable) override;
    QString collectionText() const override;
    void commitEdits() override;

private:
    void postLine(int row);
    // A code typed into the goods code cell of a line: when it is the code or
    // bar code of a goods item in use, the line takes that item as if picked.
    void takeTypedCode(const QModelIndex& cell, const QString& code);
    // A line with quantity 1 and price 0 before row `before` (-1: at the end), its first cell editing.
    void newLine(int before);

    DataGrid* grid_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    bool posting_ = false;
    bool linesEditable_ = true;
};
