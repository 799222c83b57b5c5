#pragma once
// The entry screen of a receipt without detail lines: the shared header, one
// goods or service item, the total typed by the user and the amount in
// capitals (filled in, but the user may overwrite it).

#include "ui/receipts/receipt_frame.h"

class ReceiptTotalFrame : public ReceiptFrame {
    Q_OBJECT
public:
    ReceiptTotalFrame(bool editMode, int receiptKey, bool readOnly, QWidget* parent = nullptr);

    ReceiptKind kind() const override { return ReceiptKind::WithoutLines; }

public slots:
    void editLayout() override;

protected:
    void prepareBody(bool newReceipt, const RowSet& source) override;
    void loadBody(int key, int copyLinesFrom) override;
    bool checkBody(ReceiptAmounts& amounts) override;
    void setBodyEditable(bool editable) override;
    QString collectionText() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the goods item of the (first) line.
    void showLineItem();
    void showPriceHistory();
    double total() const;

    LookupBox* goodsBox_;
    QLineEdit* amountEdit_;
    QLineEdit* capitalsEdit_;
};
