/*
 * Adds goods to receipt lines by code or barcode, and shows the price history of one product.
 * Enter in the scan dialog takes the quantity, looks the code up on a background task and passes
 * the result to AddGoodsToLines, which changes the line grid through its model. The price dialog
 * loads its column layout and rows together and rebuilds the grid from them on each reload. In
 * both dialogs a busy flag, set before the task and cleared in its completion, keeps loads from
 * overlapping.
 */
#include "ui/receipts/goods_picking.h"

#include "core/grids/grid_layout.h"
#include "core/master/lookup_queries.h"
#include "core/receipts/receipt_queries.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/grids/popup_menu.h"
#include "ui/master/grid_export.h"
#include "ui/master/master_prompts.h"
#include "ui/common/ui_texts.h"
#include "ui/common/main_client_size.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

int AddGoodsToLines(DataGrid* grid, const RowSet& goods, int row, double qty)
{
    GridTableModel* model = grid->model();
    RowSet& lines = *model->rowSet();
    const QString code = goods.text(row, QStringLiteral("tablecode"));
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.text(r, QStringLiteral("tablecode")) == code) {
            model->setCellValue(r, QStringLiteral("qty"), lines.number(r, QStringLiteral("qty")) + qty);
            return r;
        }
    }
    const int line = model->appendRow();
    // The goods' own values fill the new line, except that the caller's qty replaces whatever
    // quantity they carry.
    for (const auto& [column, value] : GoodsLineValues(goods, row, LookupMode::Line))
        model->setCellValue(line, column, column == QLatin1String("qty") ? QVariant(qty) : value);
    return line;
}

// ---------------------------------------------------------------- code scan

CodeScanDialog::CodeScanDialog(DataGrid* lineGrid, QWidget* parent) : QDialog(parent), grid_(lineGrid)
{
    setObjectName(QStringLiteral("TFrm_Clt_ScanBarcode1"));
    setWindowTitle(QStringLiteral("扫描编号条码"));
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("Edit1"));
    quantity_ = new QLineEdit(QStringLiteral("1"), this);
    quantity_->setObjectName(QStringLiteral("Edit2"));
    // Both fields are watched, so Enter adds the goods from either one.
    for (QLineEdit* edit : {code_, quantity_})
        edit->installEventFilter(this);
    auto* close = new QPushButton(QStringLiteral("退出(&C)"), this);
    // A dialog presses an auto-default button on Enter, which here would close it in the middle of
    // scanning.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("产品编号/产品条码："), code_);
    form->addRow(QStringLiteral("数量："), quantity_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(380, 140);
}

// Text that is not a number, an empty field included, becomes 1; text that parses is left as
// typed.
void CodeScanDialog::normaliseQuantity()
{
    bool ok = false;
    quantity_->text().trimmed().toDouble(&ok);
    if (!ok)
        quantity_->setText(QStringLiteral("1"));
}

bool CodeScanDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Not consumed: the event goes on to the base class, so the field still handles losing the
    // focus.
    if (watched == quantity_ && event->type() == QEvent::FocusOut)
        normaliseQuantity();
    if ((watched == code_ || watched == quantity_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CodeScanDialog::enter()
{
    // A second Enter during a running lookup is dropped, so one scan cannot add its goods twice.
    if (busy_ || !grid_)
        return;
    if (code_->text().isEmpty()) {
        MasterInfo(QStringLiteral("请扫描或输入编号/条码！"), this);
        return;
    }
    // Enter does not take the focus out of the quantity field, so the check made on leaving it may
    // not have run yet.
    normaliseQuantity();
    // Quantity and code are copied now, so typing during the lookup does not change what is added.
    const double qty = quantity_->text().trimmed().toDouble();
    const QString s = code_->text();
    busy_ = true;
    auto goods = std::make_shared<RowSet>();
    QPointer<CodeScanDialog> self(this);
    RunTask(
        this, kLoadingText,
        [goods, s] {
            LoadGoodsByCodeOrBarcode(App().database, *goods, s);
        },
        [self, goods, qty] {
            if (!self)
                return;
            // Cleared before the result is examined, so that the dialog takes the next scan
            // whether or not the goods were found.
            self->busy_ = false;
            if (goods->rowCount() == 0) {
                MasterInfo(QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！"), self);
                // The unknown code stays in the field with the cursor behind it, ready to be
                // corrected.
                self->code_->setFocus();
                self->code_->end(false);
                return;
            }
            if (self->grid_)
                AddGoodsToLines(self->grid_, *goods, 0, qty);
            // Only the code is cleared; the quantity stays and applies to the next scan too.
            self->code_->clear();
            self->code_->setFocus();
        });
}

// ---------------------------------------------------------------- price history

PriceHistoryDialog::PriceHistoryDialog(const QString& customer, const QString& tablecode,
                                               const QString& name, const QString& goodsModal, QWidget* parent)
    : QDialog(parent)
    , customer_(customer)
    , tablecode_(tablecode)
{
    setObjectName(QStringLiteral("TFrm_Clt_HistoryPrice1"));
    setWindowTitle(QStringLiteral("历史价格"));
    // Three quarters of the main window's client area, but at least 700 by 420: 1600 by 900 gives
    // 1200 by 675, while 800 by 500 gives the minimum.
    resize(std::max(700, MainClientSize().width() * 3 / 4), std::max(420, MainClientSize().height() * 3 / 4));
    auto* message = new QLabel(tablecode + " " + name + " " + goodsModal, this);
    message->setObjectName(QStringLiteral("LB_Msg"));
    all_ = new QCheckBox(QStringLiteral("显示全部客户"), this);
    // Without a customer there is nothing to narrow by, so the list starts with all of them.
    all_->setChecked(customer.isEmpty());
    connect(all_, &QCheckBox::clicked, this, &PriceHistoryDialog::reload);
    grid_ = new DataGrid(this);
    // The grid works on this member by address, so reload() assigns new rows into it instead of
    // handing over another set.
    grid_->setRows(&rows_);
    auto* exportButton = new QPushButton(QStringLiteral("导出"), this);
    auto* close = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton* b : {exportButton, close})
        b->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ExportGrid(grid_->view(), grid_->model(), windowTitle(), this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    AttachPopupMenu(grid_->view(), QStringLiteral("GridPop1"),
                    {{QStringLiteral("刷新"), [this] { reload(); }},
                     {QStringLiteral("表格列配置"), [this] {
                          // The layout editor opens only if the check passes, and the grid reloads
                          // only if the editor reports a change.
                          if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk())
                              MasterInfo(allowed.message(), this);
                          else if (EditGridLayout(GridLayoutName::PriceHistory, this))
                              reload();
                      }}});
    auto* top = new QHBoxLayout;
    top->addWidget(message, 1);
    top->addWidget(all_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    // Last, because reload() reads the checkbox and its completion fills the grid.
    reload();
}

void PriceHistoryDialog::reload()
{
    if (busy_)
        return;
    busy_ = true;
    // The checkbox, the members and the operator are read here, since the task runs in the
    // background and must not touch the dialog.
    const bool everyLine = all_->isChecked();
    const QString customer = customer_;
    const QString goodsCode = tablecode_;
    // The layout is fetched again with every load, which is how a column change made from the menu
    // reaches the grid.
    auto layout = std::make_shared<QVector<GridColumnLayout>>();
    auto rows = std::make_shared<RowSet>();
    QPointer<PriceHistoryDialog> self(this);
    const int operatorId = App().session.operatorId;
    RunTask(
        this, kLoadingText,
        [layout, rows, everyLine, customer, goodsCode, operatorId] {
            *layout = LoadGridLayout(operatorId, GridLayoutName::PriceHistory);
            LoadPriceHistory(App().database, *rows, everyLine, customer, goodsCode);
        },
        [self, layout, rows] {
            if (!self)
                return;
            // The rows go in before the build, so the columns are set up over the new data.
            self->rows_ = *rows;
            self->grid_->build(*layout, GridBuildOptions{.statusLists = true, .readOnly = true});
            self->busy_ = false;
        });
}
