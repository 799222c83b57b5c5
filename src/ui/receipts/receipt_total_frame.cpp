/*
 * Entry screen body for a receipt that has one goods or service item and a typed total instead of
 * a line grid. The base class drives it: prepareBody fills the edits, loadBody fetches the stored
 * line in the background, and checkBody turns the edits back into a line just before a save. The
 * base's row set lines_ is the shared state; goods picks, the load and checkBody all write to its
 * first row. Typing a total recomputes the capitals, so code that sets both must set the total
 * first.
 */
#include "ui/receipts/receipt_total_frame.h"

#include "core/db/load_rows.h"
#include "core/common/amounts.h"
#include "core/state/app_state.h"
#include "core/receipts/receipt_queries.h"
#include "ui/common/background.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/receipts/goods_picking.h"
#include "ui/common/ui_texts.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace {

// Stands in for the capitals when the total is blank or not a number, where there is no value to
// convert.
const QString kZeroCapitals = QStringLiteral("零元整");

// The hint at the right edge: which copy goes where.
const QString kCopiesHint = QStringLiteral(
    "①\r\n存\r\n根\r\n︵\r\n白\r\n︶\r\n\r\n②\r\n客\r\n户\r\n︵\r\n红\r\n︶\r\n\r\n③\r\n财\r\n务\r\n︵\r\n黄\r\n︶\r\n");

std::optional<double> NumberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

ReceiptTotalFrame::ReceiptTotalFrame(bool editMode, int receiptKey, bool readOnly, QWidget* parent)
    : ReceiptFrame(editMode, receiptKey, readOnly, parent)
{
    setObjectName(QStringLiteral("TFrm_SS_SaleInfo2"));
    // The amount area scrolls when the window is too small for it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* box = new QWidget(scroll);
    box->setObjectName(QStringLiteral("ScrollBoxContent"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("产品项目："), box), 0, 0, Qt::AlignRight);
    // A picked goods item fills the line and its price the total.
    goodsBox_ = addLookupBox(box, QStringLiteral("Box_Goods"), GoodsLookup(), true, [this](LookupParams& params) {
        // The frame runs this before each drop-down, not here, so amountEdit_, which is created
        // further down, is already set when it is read. The lookup gets the address of lines_ and
        // so works on the frame's own rows.
        params.lineRows = &lines_;
        params.details = {amountEdit_, nullptr, nullptr};
    });
    grid->addWidget(goodsBox_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("总金额："), box), 1, 0, Qt::AlignRight);
    amountEdit_ = new QLineEdit(box);
    amountEdit_->setObjectName(QStringLiteral("Edit6"));
    grid->addWidget(amountEdit_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("大写金额："), box), 2, 0, Qt::AlignRight);
    capitalsEdit_ = new QLineEdit(box);
    capitalsEdit_->setObjectName(QStringLiteral("Edit7"));
    grid->addWidget(capitalsEdit_, 2, 1);
    auto* copies = new QLabel(kCopiesHint, box);
    copies->setObjectName(QStringLiteral("LB_RightMsg"));
    grid->addWidget(copies, 0, 2, 4, 1, Qt::AlignRight | Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    // Row 3 holds no edit and takes the spare height, which keeps the three input rows together at
    // the top beside the hint spanning all four.
    grid->setRowStretch(3, 1);
    scroll->setWidget(box);
    body()->addWidget(scroll, 1);
    registerField(amountEdit_);
    registerField(capitalsEdit_);
    for (QWidget* w : std::initializer_list<QWidget*>{goodsBox_, amountEdit_, capitalsEdit_})
        addToEnterOrder(w);
    // eventFilter needs this to see the focus leave the total.
    amountEdit_->installEventFilter(this);

    // The capitals follow the typed total.
    connect(amountEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Runs for setText as well as for typing, and replaces capitals the user has overwritten.
        // Own wording therefore has to be entered after the total.
        const std::optional<double> value = NumberOf(text);
        capitalsEdit_->setText(value ? CapitalAmount(*value) : kZeroCapitals);
    });
    // A goods pick fills the line; storing it computes its amount.
    connect(twoListLookup(), &LookupFrame::linePosted, this, [this](int row) {
        // The row comes from the lookup, so it is checked against the current rows before it is
        // used.
        if (row >= 0 && row < lines_.rowCount())
            PostReceiptLine(lines_, row, App().settings.amountFormat());
    });

    finishCommands({
        {"表格列配置", [this] { editLayout(); }},
        {"产品历史价格", [this] { showPriceHistory(); }},
        {"导出收款信息到粘贴板", [this] { copyCollectionText(); }},
    });
}

// Looks up prices for the customer in the header and the goods of the first line; without a line
// there is nothing to ask for, and the command does nothing.
void ReceiptTotalFrame::showPriceHistory()
{
    if (lines_.rowCount() == 0)
        return;
    PriceHistoryDialog dialog(customerBox()->text(), lines_.text(0, QStringLiteral("tablecode")),
                                  lines_.text(0, QStringLiteral("name")), lines_.text(0, QStringLiteral("goodsmodal")),
                                  this);
    dialog.exec();
}

// Text that is not a number counts as 0, so callers get a usable figure even while the edit is
// half typed.
double ReceiptTotalFrame::total() const
{
    return NumberOf(amountEdit_->text()).value_or(0);
}

void ReceiptTotalFrame::prepareBody(bool newReceipt, const RowSet& source)
{
    if (newReceipt && source.rowCount() == 0) {
        goodsBox_->clear();
        goodsBox_->setPlaceholderText({});
        // If the edit already shows "0", setText emits no change signal, so the capitals are reset
        // explicitly below.
        amountEdit_->setText(QStringLiteral("0"));
        capitalsEdit_->setText(kZeroCapitals);
        return;
    }
    // A stored or copied receipt: its total and its capitals as stored.
    amountEdit_->setText(ReceiptNumberText(source.number(0, QStringLiteral("totalamt"))));
    // Must follow the total: setting the total recomputes the capitals and would overwrite the
    // stored wording. The goods item is not set here; loadBody shows it once the line has arrived.
    capitalsEdit_->setText(source.text(0, QStringLiteral("cnamt")));
}

void ReceiptTotalFrame::loadBody(int key, int copyLinesFrom)
{
    beginTask();
    // Shared pointers let the background step and the finishing step, which each copy their
    // captures, work on the same row sets.
    auto lines = std::make_shared<RowSet>();
    auto copied = std::make_shared<RowSet>();
    auto remarks = std::make_shared<RowSet>();
    QPointer<ReceiptTotalFrame> self(this);
    RunTask(
        this, kLoadingText,
        [=] {
            LoadReceiptLines(App().database, *lines, key);
            if (copyLinesFrom > 0)
                LoadReceiptLines(App().database, *copied, copyLinesFrom);
            LoadRemarkNames(App().database, *remarks, false);
        },
        [=] {
            ReceiptTotalFrame& f = *self;
            // Clearing and refilling the list changes the text in the box, so the remark already
            // there is kept aside and put back afterwards.
            const QString typed = f.remarkBox()->currentText();
            f.remarkBox()->clear();
            for (int r = 0; r < remarks->rowCount(); ++r)
                f.remarkBox()->addItem(remarks->text(r, QStringLiteral("name")));
            f.remarkBox()->setEditText(typed);
            // The copied set is opened only when lines are to be copied, so its state counts only
            // then. Both this path and the normal one must reach endTask, or the frame would stay
            // busy.
            if (!lines->isOpen() || (copyLinesFrom > 0 && !copied->isOpen())) {
                // Without its line the receipt would be saved wrong: keep it from being saved.
                f.lines_.close();
                f.showLineItem();
                f.refuseSave(kLinesLoadFailedText);
                MasterInfo(kLinesLoadFailedText, &f);
                f.endTask();
                return;
            }
            f.lines_ = *lines;
            AppendLineCopies(f.lines_, *copied, App().settings.amountFormat());
            f.showLineItem();
            f.customerBox()->setFocus();
            f.endTask();
        });
}

// The item name is the box's text and the goods code its placeholder, so the code is visible only
// while the name is empty. Without a line both are cleared.
void ReceiptTotalFrame::showLineItem()
{
    goodsBox_->setPlaceholderText(lines_.rowCount() > 0 ? lines_.text(0, QStringLiteral("tablecode")) : QString());
    goodsBox_->setText(lines_.rowCount() > 0 ? lines_.text(0, QStringLiteral("name")) : QString());
}

// The checks run before lines_ is touched, so a refused save leaves the line as it was. With item
// "Deposit", total 200 and no line yet, a row is appended with name "Deposit", no goods code,
// quantity 1 and price 200, and the amounts report quantity 1 and total 200.
bool ReceiptTotalFrame::checkBody(ReceiptAmounts& amounts)
{
    if (goodsBox_->text().isEmpty()) {
        MasterInfo(QStringLiteral("产品项目不能为空，请重新选择！"), this);
        return false;
    }
    const double amount = total();
    if (const QString problem = AmountRangeProblem(RowSet(), amount); !problem.isEmpty()) {
        MasterInfo(problem, this);
        return false;
    }
    if (amount < 0 && !App().settings.amtMinus) {
        MasterInfo(QStringLiteral("总金额不能为负数！"), this);
        return false;
    }
    // A failed load leaves the rows closed and has already told the user why, so no second message
    // appears.
    if (!lines_.isOpen())
        return false;
    // The single line carries the total as its price.
    const int row = lines_.rowCount() > 0 ? 0 : lines_.appendRow();
    // An item typed rather than picked (a deposit, a fee) is the line's name,
    // without a goods code.
    const QString item = goodsBox_->text();
    if (lines_.text(row, QStringLiteral("name")) != item) {
        lines_.setValue(row, QStringLiteral("name"), item);
        lines_.setValue(row, QStringLiteral("tablecode"), QString());
    }
    if (lines_.value(row, QStringLiteral("qty")).isNull())
        lines_.setValue(row, QStringLiteral("qty"), 1);
    // The price has to be in the row before it is posted, because posting computes the line's
    // amount.
    lines_.setValue(row, QStringLiteral("price"), amount);
    PostReceiptLine(lines_, row, App().settings.amountFormat());
    // The capitals are passed on as they stand in the edit, including wording the user typed over
    // the computed text.
    amounts = {ReceiptKind::WithoutLines, {1, amount}, capitalsEdit_->text()};
    return true;
}

void ReceiptTotalFrame::setBodyEditable(bool editable)
{
    // Read-only rather than disabled, so the texts can still be selected and copied. The cast
    // gives the list one common element type.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(goodsBox_), amountEdit_, capitalsEdit_})
        edit->setReadOnly(!editable);
}

QString ReceiptTotalFrame::collectionText() const
{
    return ReceiptCollectionText(header(), goodsBox_->text(), total());
}

void ReceiptTotalFrame::editLayout()
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    // The captions are reloaded only when the layout editor reports success.
    if (EditGridLayout(QStringLiteral("单据查询主项"), this))
        loadHeaderCaptions();
}

bool ReceiptTotalFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == amountEdit_ && event->type() == QEvent::FocusOut) {
        // Leaving the total: text that is no number becomes "0".
        if (!NumberOf(amountEdit_->text()))
            amountEdit_->setText(QStringLiteral("0"));
        // Also covers a total left unchanged, for which no change signal fires: the capitals are
        // recomputed each time the focus leaves the total.
        capitalsEdit_->setText(CapitalAmount(total()));
    }
    // The event is passed on, so the base class still does its own handling for the same edit.
    return ReceiptFrame::eventFilter(watched, event);
}
