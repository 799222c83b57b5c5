/*
 * Receipt form without a line grid: one goods item, a total and the total in capitals. The goods
 * still live in lines_, normally as row 0, so that saving works on the same row set as the base
 * class. ReceiptFrame drives the steps: prepareBody() fills the amounts, loadBody() fetches the
 * line and the remark names, and checkBody() writes the total back into the line just before
 * saving. The two loads run independently, so neither may count on the other having finished.
 */
#include "ui/receipts/receipt_amount_frame.h"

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

// Shown for a blank new receipt and while the total is no number.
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

// The base constructor has already built the header, so the three fields added here follow the
// header fields in the Enter order. finishCommands() comes last; it creates the save button and
// the menu that later base class calls use.
TFrm_SS_SaleInfo2::TFrm_SS_SaleInfo2(bool editMode, int receiptKey, bool readOnly, QWidget* parent)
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
    LookupBox* goods = addLookupBox(box, QStringLiteral("Box_Goods"));
    grid->addWidget(goods, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("总金额："), box), 1, 0, Qt::AlignRight);
    auto* amount = new QLineEdit(box);
    amount->setObjectName(QStringLiteral("Edit6"));
    grid->addWidget(amount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("大写金额："), box), 2, 0, Qt::AlignRight);
    auto* capitals = new QLineEdit(box);
    capitals->setObjectName(QStringLiteral("Edit7"));
    grid->addWidget(capitals, 2, 1);
    auto* copies = new QLabel(kCopiesHint, box);
    copies->setObjectName(QStringLiteral("LB_RightMsg"));
    grid->addWidget(copies, 0, 2, 4, 1, Qt::AlignRight | Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    scroll->setWidget(box);
    body()->addWidget(scroll, 1);
    registerField(QStringLiteral("Edit6"), amount);
    registerField(QStringLiteral("Edit7"), capitals);
    for (QWidget* w : std::initializer_list<QWidget*>{goods, amount, capitals})
        addToEnterOrder(w);
    amount->installEventFilter(this);

    // The capitals follow the typed total.
    connect(amount, &QLineEdit::textChanged, this, [capitals](const QString& text) {
        // Runs for setText() as well as for typing. Text that is no number shows the zero capitals
        // but is left as typed; eventFilter() replaces it when the field loses the focus.
        const std::optional<double> value = NumberOf(text);
        capitals->setText(value ? CapitalAmount(*value) : kZeroCapitals);
    });
    // A goods pick fills the line; storing it computes its amount.
    connect(twoListLookup(), &LookupFrame::linePosted, this, [this](int row) {
        if (row >= 0 && row < lines_.rowCount())
            PostReceiptLine(lines_, row, App().settings.amountFormat());
    });

    finishCommands({
        {"表格列配置", [this] { editLayout(); }},
        {"产品历史价格", [this] { showPriceHistory(); }},
        {"导出收款信息到粘贴板", [this] { copyCollectionText(); }},
    });
}

// Works on row 0, the receipt's single goods item; without a line there is nothing to look up and
// no dialog opens.
void TFrm_SS_SaleInfo2::showPriceHistory()
{
    if (lines_.rowCount() == 0)
        return;
    TFrm_Clt_HistoryPrice1 dialog(field(QStringLiteral("Box_Company"))->text(), lines_.text(0, QStringLiteral("tablecode")),
                                  lines_.text(0, QStringLiteral("name")), lines_.text(0, QStringLiteral("goodsmodal")),
                                  this);
    dialog.exec();
}

// Reads the field each time and counts text that is no number as 0, so callers need no check of
// their own.
double TFrm_SS_SaleInfo2::total() const
{
    return NumberOf(field(QStringLiteral("Edit6"))->text()).value_or(0);
}

// A new receipt without source rows starts blank, while a new one with rows is a copy and is
// filled like a stored receipt. For a stored receipt the caller has already made sure that row 0
// exists.
void TFrm_SS_SaleInfo2::prepareBody(bool newReceipt, const RowSet& source)
{
    QLineEdit* amount = field(QStringLiteral("Edit6"));
    QLineEdit* capitals = field(QStringLiteral("Edit7"));
    if (newReceipt && source.rowCount() == 0) {
        field(QStringLiteral("Box_Goods"))->clear();
        // showLineItem() keeps the goods' tablecode in the placeholder, so it must go together
        // with the name.
        field(QStringLiteral("Box_Goods"))->setPlaceholderText({});
        amount->setText(QStringLiteral("0"));
        capitals->setText(kZeroCapitals);
        return;
    }
    // A stored or copied receipt: its total and its capitals as stored.
    amount->setText(ReceiptNumberText(source.number(0, QStringLiteral("totalamt"))));
    // Must follow the total: setting that one fires textChanged, which would overwrite the stored
    // capitals with computed ones.
    capitals->setText(source.text(0, QStringLiteral("cnamt")));
}

// Loads the receipt's own lines and, for a copy, those of receipt copyLinesFrom; 0 means no copy.
// beginTask() keeps the frame busy, so both ways out of the result step have to call endTask().
void TFrm_SS_SaleInfo2::loadBody(int key, int copyLinesFrom)
{
    beginTask();
    auto lines = std::make_shared<RowSet>();
    auto copied = std::make_shared<RowSet>();
    auto remarks = std::make_shared<RowSet>();
    QPointer<TFrm_SS_SaleInfo2> self(this);
    RunTask(
        this, kLoadingText,
        [=] {
            LoadReceiptLines(App().database, *lines, key);
            if (copyLinesFrom > 0)
                LoadReceiptLines(App().database, *copied, copyLinesFrom);
            LoadRemarkNames(App().database, *remarks, false);
        },
        [=] {
            TFrm_SS_SaleInfo2& f = *self;
            // The header may already have filled in the remark. clear() empties the edit text and
            // the first added name would take its place, so the text is saved and put back.
            const QString typed = f.remarkBox()->currentText();
            f.remarkBox()->clear();
            for (int r = 0; r < remarks->rowCount(); ++r)
                f.remarkBox()->addItem(remarks->text(r, QStringLiteral("name")));
            f.remarkBox()->setEditText(typed);
            // A row set that is not open means its load failed, which differs from an open one
            // without rows. A failed copy source counts only when a copy was asked for.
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
            f.field(QStringLiteral("Box_Company"))->setFocus();
            f.endTask();
        });
}

void TFrm_SS_SaleInfo2::showLineItem()
{
    QLineEdit* goods = field(QStringLiteral("Box_Goods"));
    goods->setPlaceholderText(lines_.rowCount() > 0 ? lines_.text(0, QStringLiteral("tablecode")) : QString());
    goods->setText(lines_.rowCount() > 0 ? lines_.text(0, QStringLiteral("name")) : QString());
}

// Checks first and changes the line afterwards, so a refused total leaves lines_ untouched. For a
// total of 250 without a line, a row is appended with quantity 1 and price 250, and the totals
// become quantity 1, amount 250.
bool TFrm_SS_SaleInfo2::checkBody(ReceiptAmounts& amounts)
{
    if (field(QStringLiteral("Box_Goods"))->text().isEmpty()) {
        MasterInfo(QStringLiteral("产品项目不能为空，请重新选择！"), this);
        return false;
    }
    const double amount = total();
    if (amount < 0 && !App().settings.amtMinus) {
        MasterInfo(QStringLiteral("总金额不能为负数！"), this);
        return false;
    }
    if (!lines_.isOpen())
        return false;
    // The single line carries the total as its price.
    const int row = lines_.rowCount() > 0 ? 0 : lines_.appendRow();
    if (lines_.value(row, QStringLiteral("qty")).isNull())
        lines_.setValue(row, QStringLiteral("qty"), 1);
    lines_.setValue(row, QStringLiteral("price"), amount);
    PostReceiptLine(lines_, row, App().settings.amountFormat());
    // The capitals are passed on as they stand in the field, not computed again.
    amounts = {ReceiptKind::WithoutLines, {1, amount}, field(QStringLiteral("Edit7"))->text()};
    return true;
}

// Read-only also stops the goods lookup, since dropDown() offers nothing for such a box.
void TFrm_SS_SaleInfo2::setBodyEditable(bool editable)
{
    for (const char* name : {"Box_Goods", "Edit6", "Edit7"})
        field(QString::fromLatin1(name))->setReadOnly(!editable);
}

QString TFrm_SS_SaleInfo2::collectionText() const
{
    return ReceiptCollectionText(header(), field(QStringLiteral("Box_Goods"))->text(), total());
}

void TFrm_SS_SaleInfo2::editLayout()
{
    if (const Outcome allowed = CheckGridLayoutEditor(); !allowed.isOk()) {
        MasterInfo(allowed.message(), this);
        return;
    }
    // Just the captions are loaded again, so what was typed into the receipt stays.
    if (EditGridLayout(QStringLiteral("单据查询主项"), this))
        loadHeaderCaptions();
}

bool TFrm_SS_SaleInfo2::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* amount = field(QStringLiteral("Edit6"));
    if (watched == amount && event->type() == QEvent::FocusOut) {
        // Leaving the total: text that is no number becomes "0".
        if (!NumberOf(amount->text()))
            amount->setText(QStringLiteral("0"));
        // Computed even when the total did not change, so capitals typed by hand are replaced once
        // the total field is left. The event then goes on to the base class, which handles Enter.
        field(QStringLiteral("Edit7"))->setText(CapitalAmount(total()));
    }
    return ReceiptFrame::eventFilter(watched, event);
}
