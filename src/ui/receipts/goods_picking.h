#pragma once
// Helpers of the receipt lines: the code scan dialog "扫描编号条码" that adds
// goods by code or bar code, and the price history "历史价格" of one goods item.

#include "core/db/row_set.h"

#include <QDialog>
#include <QPointer>

class DataGrid;
class QCheckBox;
class QLabel;
class QLineEdit;

// Adds qty of goods row `row` to the lines shown by grid: a line with the same
// tablecode gets the quantity added, otherwise a new line is appended with the
// goods' fields and price. Returns the line changed or added.
int AddGoodsToLines(DataGrid* grid, const RowSet& goods, int row, double qty);

class CodeScanDialog : public QDialog {
    Q_OBJECT
public:
    explicit CodeScanDialog(DataGrid* lineGrid, QWidget* parent = nullptr);

    QLineEdit* codeField() const { return code_; }
    QLineEdit* quantityField() const { return quantity_; }
    bool busy() const { return busy_; }

public slots:
    // Looks the code up and adds the goods to the lines.
    void enter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void normaliseQuantity();

    QPointer<DataGrid> grid_;
    QLineEdit* code_;
    QLineEdit* quantity_;
    bool busy_ = false;
};

class PriceHistoryDialog : public QDialog {
    Q_OBJECT
public:
    // The earlier lines of goods tablecode for customer (name, goodsModal describe it).
    PriceHistoryDialog(const QString& customer, const QString& tablecode, const QString& name,
                           const QString& goodsModal, QWidget* parent = nullptr);

    RowSet& rows() { return rows_; }
    QCheckBox* allCustomers() const { return all_; }
    bool busy() const { return busy_; }

public slots:
    void reload();

private:
    QString customer_;
    QString tablecode_;
    RowSet rows_;
    DataGrid* grid_;
    QCheckBox* all_;
    bool busy_ = false;
};
