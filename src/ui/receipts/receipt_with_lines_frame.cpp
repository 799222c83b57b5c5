#include "ui/receipts/receipt_with_lines_frame.h"

#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "core/master/dictionaries.h"
#include "core/master/lookup_queries.h"
#include "core/state/app_state.h"
#include "core/receipts/receipt_queries.h"
#include "ui/common/background.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"
#include "ui/master/grid_export.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/receipts/goods_picking.h"
#include "ui/receipts/goods_selection_dialog.h"
#include "ui/common/ui_texts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kLinesLayout = QStringLiteral("单据查询明细1");

QStringList Names(const RowSet& rows)
{
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, QStringLiteral("name"));
    return names;
}

} // namespace

ReceiptWithLinesFrame::ReceiptWithLinesFrame(bool editMode, int receiptKey, bool readOnly, QWidget* parent)
    : ReceiptFrame(editMode, receiptKey, readOnly, parent)
{
    setObjectName(QStringLiteral("TFrm_SS_SaleInfo1"));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("cxGDBTV_D1"));
    grid_->setRows(&lines_);
    body()->addWidget(grid_, 1);
    connect(grid_->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    postLine(row);
            });

    addButton_ = new QPushButton(QStringLiteral("添加(&A)"), this);
    addButton_->setObjectName(QStringLiteral("SpBtAdd"));
    deleteButton_ = new QPushButton(QStringLiteral("删除(&D)"), this);
    deleteButton_->setObjectName(QStringLiteral("SpBtDelete"));
    for (QPushButton* b : {addButton_, deleteButton_})
        b->setAutoDefault(false);
    connect(addButton_, &QPushButton::clicked, this, &ReceiptWithLinesFrame::addLine);
    connect(deleteButton_, &QPushButton::clicked, this, &ReceiptWithLinesFrame::deleteLine);
    auto* hint = new QLabel(QStringLiteral("<a href=\"#\">提示：表格中的产品字段可以自定义配置</a>"), this);
    hint->setObjectName(QStringLiteral("LB_Hint"));
    hint->setToolTip(QStringLiteral("点我进行配置"));
    connect(hint, &QLabel::linkActivated, this, &ReceiptWithLinesFrame::editLayout);
    commandRow()->addWidget(addButton_);
    commandRow()->addWidget(deleteButton_);

    finishCommands({
        {"表格列配置", [this] { editLayout(); }},
        {"产品历史价格", [this] { showPriceHistory(); }},
        {"新增一行", [this] { addLine(); }},
        {"插入一行", [this] { insertLine(); }},
        {"删除一行", [this] { deleteLine(); }},
        {"删除全部行", [this] { deleteAllLines(); }},
        {"批量选择产品", [this] { selectGoods(); }},
        {"扫描编号条码", [this] { scanCodes(); }},
        {"导出明细到文件", [this] { exportLines(); }},
        {"导出收款信息到粘贴板", [this] { copyCollectionText(); }},
    });
    commandRow()->insertWidget(3, hint);
    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        emit customContextMenuRequested(mapFromGlobal(grid_->view()->viewport()->mapToGlobal(at)));
    });
}

void ReceiptWithLinesFrame::prepareBody(bool, const RowSet&) {}

void ReceiptWithLinesFrame::setBodyEditable(bool editable)
{
    linesEditable_ = editable;
    for (const char* caption : {"表格列配置", "新增一行", "插入一行", "删除一行", "删除全部行", "批量选择产品", "扫描编号条码"})
        menuAction(QString::fromUtf8(caption))->setEnabled(editable);
    addButton_->setEnabled(editable);
    deleteButton_->setEnabled(editable);
    grid_->model()->setReadOnly(!editable);
}

void ReceiptWithLinesFrame::loadBody(int key, int copyLinesFrom)
{
    beginTask();
    auto layout = std::make_shared<QVector<GridColumnLayout>>();
    auto lines = std::make_shared<RowSet>();
    auto copied = std::make_shared<RowSet>();
    auto lineRemarks = std::make_shared<RowSet>();
    auto headerRemarks = std::make_shared<RowSet>();
    QPointer<ReceiptWithLinesFrame> self(this);
    const int operatorId = App().session.operatorId;
    RunTask(
        this, kGridConfigText,
        [=] {
            *layout = LoadGridLayout(operatorId, kLinesLayout);
            LoadRemarkNames(App().database, *lineRemarks, true);
            LoadRemarkNames(App().database, *headerRemarks, false);
            LoadReceiptLines(App().database, *lines, key);
            if (copyLinesFrom > 0)
                LoadReceiptLines(App().database, *copied, copyLinesFrom);
        },
        [=] {
            ReceiptWithLinesFrame& f = *self;
            f.grid_->build(*layout,
                           GridBuildOptions{.footers = true, .totalRule = true, .readOnly = !f.linesEditable_});
            f.grid_->delegate()->setProposals(QStringLiteral("d_remark"), Names(*lineRemarks));
            f.grid_->delegate()->setPopupHook([self](const GridPopupRequest& request) {
                if (!self)
                    return;
                ReceiptWithLinesFrame& frame = *self;
                if (request.column.compare(QLatin1String("tablecode"), Qt::CaseInsensitive) == 0) {
                    DropDownLookup(*frame.twoListLookup(),
                                   LineLookup(frame.grid_, &frame.lines_, request.column, request.editor,
                                              GoodsLookup()),
                                   request.editor);
                } else if (const std::optional<LookupSource> dictionary = LineColumnLookup(request.column)) {
                    DropDownLookup(*frame.oneListLookup(),
                                   LineLookup(frame.grid_, &frame.lines_, request.column, request.editor, *dictionary),
                                   request.editor);
                }
            });
            f.grid_->delegate()->setTypedHook([self](const QModelIndex& cell, const QString& text) {
                if (self)
                    self->takeTypedCode(cell, text);
            });
            const QString typed = f.remarkBox()->currentText();
            f.remarkBox()->clear();
            f.remarkBox()->addItems(Names(*headerRemarks));
            f.remarkBox()->setEditText(typed);
            const bool linesRead = lines->isOpen() && (copyLinesFrom <= 0 || copied->isOpen());
            f.lines_ = *lines;
            if (linesRead)
                AppendLineCopies(f.lines_, *copied, App().settings.amountFormat());
            f.grid_->reload();
            if (!linesRead) {
                f.refuseSave(kLinesLoadFailedText);
                MasterInfo(kLinesLoadFailedText, &f);
            }
            f.customerBox()->setFocus();
            f.customerBox()->end(false);
            f.endTask();
        });
}

bool ReceiptWithLinesFrame::checkBody(ReceiptAmounts& amounts)
{
    if (lines_.rowCount() == 0) {
        MasterInfo(QStringLiteral("明细不能为空，请新增！"), this);
        return false;
    }
    amounts = {ReceiptKind::WithLines, SumReceiptLines(lines_, App().settings.amountFormat()), {}};
    if (const QString problem = AmountRangeProblem(lines_, amounts.totals.amt); !problem.isEmpty()) {
        MasterInfo(problem, this);
        return false;
    }
    return true;
}

QString ReceiptWithLinesFrame::collectionText() const
{
    return ReceiptCollectionText(header(), lines_);
}

void ReceiptWithLinesFrame::postLine(int row)
{
    if (posting_ || row < 0 || row >= lines_.rowCount())
        return;
    posting_ = true;
    PostReceiptLine(lines_, row, App().settings.amountFormat());
    grid_->model()->setCellValue(row, QStringLiteral("amt"), lines_.value(row, QStringLiteral("amt")));
    posting_ = false;
}

void ReceiptWithLinesFrame::takeTypedCode(const QModelIndex& cell, const QString& code)
{
    const GridColumnDef* def = grid_->model()->def(cell.column());
    if (!def || def->layout.trueColumn.compare(QLatin1String("tablecode"), Qt::CaseInsensitive) != 0
        || code.isEmpty() || !linesEditable_)
        return;
    // The line is found again by its cell: lines may be added or removed
    // meanwhile. The index is only touched on this thread.
    auto line = std::make_shared<QPersistentModelIndex>(cell);
    auto goods = std::make_shared<RowSet>();
    const Database db = App().database;
    QPointer<ReceiptWithLinesFrame> self(this);
    beginTask();
    RunInBackground([=] {
        LoadGoodsByCodeOrBarcode(db, *goods, code);
        RunOnUiThread([=] {
            const int row = line->isValid() ? line->row() : -1;
            *line = QPersistentModelIndex();
            if (!self)
                return;
            // Not a goods code, or the cell was changed again meanwhile: the text stays as typed.
            if (row >= 0 && goods->rowCount() > 0 && self->linesEditable_
                && self->lines_.text(row, QStringLiteral("tablecode")) == code) {
                for (const auto& [column, value] : GoodsLineValues(*goods, 0, LookupMode::Line))
                    self->grid_->model()->setCellValue(row, column, value);
            }
            self->endTask();
        });
    });
}

void ReceiptWithLinesFrame::commitEdits()
{
    // Moving the current cell commits an open editor.
    QTableView* view = grid_->view();
    const QModelIndex current = view->currentIndex();
    view->setCurrentIndex({});
    view->setCurrentIndex(current);
}

void ReceiptWithLinesFrame::addLine()
{
    newLine(-1);
}

void ReceiptWithLinesFrame::insertLine()
{
    // Before the current line. Lines are stored in the order of their keys:
    // on a new receipt the order stays; a line inserted into a stored receipt
    // is shown where it was inserted and comes last when the receipt is read again.
    const QModelIndex current = grid_->view()->currentIndex();
    newLine(current.isValid() ? current.row() : -1);
}

void ReceiptWithLinesFrame::newLine(int before)
{
    if (!addButton_->isEnabled() || !lines_.isOpen())
        return;
    commitEdits();
    const int row = grid_->model()->insertRow(before);
    grid_->model()->setCellValue(row, QStringLiteral("qty"), 1);
    grid_->model()->setCellValue(row, QStringLiteral("price"), 0);
    const QModelIndex first = grid_->model()->index(row, 0);
    grid_->view()->setFocus();
    grid_->view()->setCurrentIndex(first);
    grid_->view()->edit(first);
}

void ReceiptWithLinesFrame::deleteLine()
{
    if (!deleteButton_->isEnabled() || lines_.rowCount() == 0)
        return;
    if (!MasterAsk(QStringLiteral("是否确定删除数据？"), this))
        return;
    grid_->model()->removeRows({std::max(0, grid_->view()->currentIndex().row())});
}

void ReceiptWithLinesFrame::deleteAllLines()
{
    if (!deleteButton_->isEnabled() || lines_.rowCount() == 0)
        return;
    if (!MasterAsk(QStringLiteral("是否确定删除数据？"), this))
        return;
    QVector<int> all;
    for (int r = 0; r < lines_.rowCount(); ++r)
        all.append(r);
    grid_->model()->removeRows(all);
}

void ReceiptWithLinesFrame::exportLines()
{
    // The screen's own caption ("有明细收据开单"): as a tab document its
    // window() is the main window, whose caption is the program's.
    QString caption;
    for (const QWidget* w = this; w && caption.isEmpty(); w = w->parentWidget())
        caption = w->windowTitle();
    ExportGrid(grid_->view(), grid_->model(), caption, this);
}

void ReceiptWithLinesFrame::selectGoods()
{
    if (!addButton_->isEnabled() || !lines_.isOpen())
        return;
    commitEdits();
    GoodsSelectionDialog dialog(grid_, this);
    dialog.start();
    if (beforePick)
        beforePick(dialog);
    else
        dialog.exec();
}

void ReceiptWithLinesFrame::scanCodes()
{
    if (!addButton_->isEnabled() || !lines_.isOpen())
        return;
    commitEdits();
    CodeScanDialog dialog(grid_, this);
    if (beforePick)
        beforePick(dialog);
    else
        dialog.exec();
}

void ReceiptWithLinesFrame::showPriceHistory()
{
    if (lines_.rowCount() == 0)
        return;
    const int row = std::max(0, grid_->view()->currentIndex().row());
    PriceHistoryDialog dialog(customerBox()->text(),
                                  lines_.text(row, QStringLiteral("tablecode")), lines_.text(row, QStringLiteral("name")),
                                  lines_.text(row, QStringLiteral("goodsmodal")), this);
    if (beforePick)
        beforePick(dialog);
    else
        dialog.exec();
}

void ReceiptWithLinesFrame::editLayout()
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    if (!EditGridLayout(kLinesLayout, this))
        return;
    // A new receipt starts its lines again; a stored receipt keeps its key and
    // shows its stored lines, so a later save still addresses it.
    if (!editMode_)
        key_ = 0;
    loadBody(key_, 0);
}
