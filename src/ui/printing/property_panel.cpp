/*
 * Shows the properties of the current selection of a design document and writes changes back to
 * it. The constructor builds one form each for objects, a band and the sheet; refresh picks the
 * form and fills it whenever the document reports a changed selection or content. Editor signals
 * run the other way, through editObjects, editBand or editPage, which hand a captioned change to
 * the document's edit. The shared flag filling_ keeps the two directions apart: while refresh sets
 * values, the signals this causes are ignored.
 */
#include "ui/printing/property_panel.h"

#include "report/barcode_symbol.h"
#include "report/page_setup_dialog.h"
#include "report/report_data.h"
#include "report/file_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace report;

namespace {

// A text box that reports when the user is done with it.
class CommitTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> onCommit;

protected:
    // The base class handles the event first, then the text is committed. Focus can leave without
    // any typing, so the callback must cope with unchanged text, as commitText does by comparing
    // it with the stored one.
    void focusOutEvent(QFocusEvent* e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        if (onCommit)
            onCommit();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Ctrl+Enter, on the main keys or the keypad, commits and returns before the base class
        // sees the key, so no line break gets into the text. Enter without Ctrl falls through and
        // breaks the line as usual.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
            if (onCommit)
                onCommit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

// Positions may be negative, hence the default lower bound of -2000; callers pass 0 or more for
// sizes and margins. A value outside the range is clamped for display, and one decimal is shown,
// so a stored 10.04 mm appears as 10.0 mm.
QDoubleSpinBox* MmSpin(QWidget* parent, double min = -2000, double max = 5000)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(min, max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    // Without keyboard tracking the value is reported when typing ends, not per key. Typing 120
    // would otherwise change the document for 1, 12 and 120 in turn.
    s->setKeyboardTracking(false);
    s->setAccelerated(true);
    return s;
}

// An invalid colour means that none is set, and the button shows a word instead of a background.
// The style is rewritten in both branches, as an earlier background would otherwise remain.
void SetColorButton(QPushButton* b, const QColor& c)
{
    if (c.isValid())
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; min-width: 36px; border: 1px solid #888; }")
                             .arg(c.name()));
    else
        b->setStyleSheet(QStringLiteral("QPushButton { min-width: 36px; }"));
    b->setText(c.isValid() ? QString() : QStringLiteral("无"));
}

QToolButton* StyleButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(true);
    b->setFixedWidth(28);
    return b;
}

constexpr int kTextMerge = 100;

} // namespace

PropertyPanel::PropertyPanel(DesignDocument* doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("propertyPanel"));
    title_ = new QLabel(this);
    title_->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; background: #DDE3EA; }"));
    stack_ = new QStackedWidget(this);
    // The order fixes the page numbers refresh uses: 0 for objects, 1 for a band, 2 for the sheet.
    stack_->addWidget(buildObjectPage());
    stack_->addWidget(buildBandPage());
    stack_->addWidget(buildPagePage());
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(stack_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addWidget(scroll, 1);
    // Both signals lead to refresh, so an edit made here needs no refresh call of its own once the
    // document reports the change. Changes made outside the panel arrive the same way.
    connect(doc_, &DesignDocument::selectionChanged, this, &PropertyPanel::refresh);
    connect(doc_, &DesignDocument::changed, this, &PropertyPanel::refresh);
    refresh();
}

// Builds the form for selected objects, then connects its editors. The groups for text, frame,
// shape, picture and barcode are all created once here, and refresh shows those that suit the kind
// of the first selected object. The values also come from refresh.
QWidget* PropertyPanel::buildObjectPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* general = new QFormLayout;
    name_ = new QLineEdit(page);
    name_->setObjectName(QStringLiteral("propName"));
    general->addRow(QStringLiteral("名称："), name_);
    auto* text = new CommitTextEdit(page);
    text->setObjectName(QStringLiteral("propText"));
    text->setMaximumHeight(72);
    text->setPlaceholderText(QStringLiteral("文字；方括号内为表达式，如 [frxDBDataset1.\"客户名称\"]"));
    text->onCommit = [this] { commitText(); };
    text_ = text;
    general->addRow(QStringLiteral("文本："), text_);
    left_ = MmSpin(page);
    top_ = MmSpin(page);
    width_ = MmSpin(page, 0);
    height_ = MmSpin(page, 0);
    left_->setObjectName(QStringLiteral("propLeft"));
    top_->setObjectName(QStringLiteral("propTop"));
    width_->setObjectName(QStringLiteral("propWidth"));
    height_->setObjectName(QStringLiteral("propHeight"));
    for (QDoubleSpinBox* b : {left_, top_, width_, height_})
        b->setMinimumWidth(90);
    auto* pos = new QHBoxLayout;
    pos->addWidget(left_);
    pos->addWidget(top_);
    auto* size = new QHBoxLayout;
    size->addWidget(width_);
    size->addWidget(height_);
    general->addRow(QStringLiteral("左 / 上："), pos);
    general->addRow(QStringLiteral("宽 / 高："), size);
    visible_ = new QCheckBox(QStringLiteral("打印时显示"), page);
    general->addRow(QString(), visible_);
    layout->addLayout(general);

    textGroup_ = new QGroupBox(QStringLiteral("文字"), page);
    auto* tf = new QFormLayout(textGroup_);
    fontFamily_ = new QFontComboBox(textGroup_);
    fontFamily_->setObjectName(QStringLiteral("propFont"));
    tf->addRow(QStringLiteral("字体："), fontFamily_);
    fontSize_ = new QDoubleSpinBox(textGroup_);
    fontSize_->setObjectName(QStringLiteral("propFontSize"));
    fontSize_->setRange(4, 96);
    fontSize_->setDecimals(1);
    fontSize_->setSingleStep(0.5);
    fontSize_->setSuffix(QStringLiteral(" 磅"));
    fontSize_->setKeyboardTracking(false);
    bold_ = StyleButton(QStringLiteral("粗"), textGroup_);
    italic_ = StyleButton(QStringLiteral("斜"), textGroup_);
    underline_ = StyleButton(QStringLiteral("下"), textGroup_);
    fontColor_ = new QPushButton(textGroup_);
    fontColor_->setToolTip(QStringLiteral("文字颜色"));
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(fontSize_);
    fontRow->addWidget(bold_);
    fontRow->addWidget(italic_);
    fontRow->addWidget(underline_);
    fontRow->addStretch();
    tf->addRow(QStringLiteral("字号："), fontRow);
    tf->addRow(QStringLiteral("颜色："), fontColor_);
    hAlign_ = new QComboBox(textGroup_);
    hAlign_->setObjectName(QStringLiteral("propHAlign"));
    // The item order is part of the logic: the index is cast to HAlign on a change and HAlign back
    // to an index in refresh. The same holds for vertical alignment, format kind, line style and
    // shape, so an item inserted or moved needs the matching change in its enum.
    hAlign_->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"), QStringLiteral("两端对齐")});
    vAlign_ = new QComboBox(textGroup_);
    vAlign_->addItems({QStringLiteral("顶端"), QStringLiteral("垂直居中"), QStringLiteral("底端")});
    auto* align = new QHBoxLayout;
    align->addWidget(hAlign_);
    align->addWidget(vAlign_);
    tf->addRow(QStringLiteral("对齐："), align);
    wordWrap_ = new QCheckBox(QStringLiteral("自动换行"), textGroup_);
    hideZeros_ = new QCheckBox(QStringLiteral("零值不显示"), textGroup_);
    auto* flags = new QHBoxLayout;
    flags->addWidget(wordWrap_);
    flags->addWidget(hideZeros_);
    tf->addRow(QString(), flags);
    formatKind_ = new QComboBox(textGroup_);
    formatKind_->setObjectName(QStringLiteral("propFormatKind"));
    formatKind_->addItems({QStringLiteral("文本"), QStringLiteral("数字"), QStringLiteral("日期时间"), QStringLiteral("真假")});
    formatPattern_ = new QComboBox(textGroup_);
    formatPattern_->setObjectName(QStringLiteral("propFormatPattern"));
    // Editable, so that a new pattern can be typed and refresh can show a stored one that is not
    // among the suggestions.
    formatPattern_->setEditable(true);
    formatPattern_->addItems({QStringLiteral("%2.2f"), QStringLiteral("#,##0.00"), QStringLiteral("0.##"),
                              QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy年mm月dd日"),
                              QStringLiteral("yyyy-mm-dd hh:nn:ss")});
    auto* fmt = new QHBoxLayout;
    fmt->addWidget(formatKind_);
    fmt->addWidget(formatPattern_, 1);
    tf->addRow(QStringLiteral("显示格式："), fmt);
    layout->addWidget(textGroup_);

    frameGroup_ = new QGroupBox(QStringLiteral("边框与填充"), page);
    auto* ff = new QFormLayout(frameGroup_);
    frameLeft_ = new QCheckBox(QStringLiteral("左"), frameGroup_);
    frameTop_ = new QCheckBox(QStringLiteral("上"), frameGroup_);
    frameRight_ = new QCheckBox(QStringLiteral("右"), frameGroup_);
    frameBottom_ = new QCheckBox(QStringLiteral("下"), frameGroup_);
    frameTop_->setObjectName(QStringLiteral("propFrameTop"));
    auto* all = new QToolButton(frameGroup_);
    all->setText(QStringLiteral("全部"));
    auto* none = new QToolButton(frameGroup_);
    none->setText(QStringLiteral("无"));
    auto* lines = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(frameLeft_), static_cast<QWidget*>(frameTop_),
                       static_cast<QWidget*>(frameRight_), static_cast<QWidget*>(frameBottom_)})
        lines->addWidget(w);
    lines->addStretch();
    ff->addRow(QStringLiteral("边框线："), lines);
    auto* quick = new QHBoxLayout;
    quick->addWidget(all);
    quick->addWidget(none);
    quick->addStretch();
    ff->addRow(QString(), quick);
    frameWidth_ = new QDoubleSpinBox(frameGroup_);
    frameWidth_->setRange(0.1, 20);
    frameWidth_->setDecimals(1);
    frameWidth_->setSingleStep(0.5);
    frameWidth_->setSuffix(QStringLiteral(" 像素"));
    frameWidth_->setKeyboardTracking(false);
    frameStyle_ = new QComboBox(frameGroup_);
    frameStyle_->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"), QStringLiteral("点划线"),
                           QStringLiteral("双点划线"), QStringLiteral("双线")});
    frameColor_ = new QPushButton(frameGroup_);
    frameColor_->setToolTip(QStringLiteral("线条颜色"));
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(frameWidth_);
    lineRow->addWidget(frameStyle_);
    ff->addRow(QStringLiteral("线条："), lineRow);
    ff->addRow(QStringLiteral("线条颜色："), frameColor_);
    fill_ = new QPushButton(frameGroup_);
    noFill_ = new QPushButton(QStringLiteral("无填充"), frameGroup_);
    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(fill_);
    fillRow->addWidget(noFill_);
    fillRow->addStretch();
    ff->addRow(QStringLiteral("填充："), fillRow);
    layout->addWidget(frameGroup_);

    shapeGroup_ = new QGroupBox(QStringLiteral("形状"), page);
    auto* sf = new QFormLayout(shapeGroup_);
    shape_ = new QComboBox(shapeGroup_);
    shape_->addItems({QStringLiteral("矩形"), QStringLiteral("圆角矩形"), QStringLiteral("椭圆"), QStringLiteral("三角形"),
                      QStringLiteral("菱形")});
    sf->addRow(QStringLiteral("形状："), shape_);
    diagonal_ = new QCheckBox(QStringLiteral("斜线（从左上到右下）"), shapeGroup_);
    sf->addRow(QString(), diagonal_);
    layout->addWidget(shapeGroup_);

    pictureGroup_ = new QGroupBox(QStringLiteral("图片"), page);
    auto* pf = new QFormLayout(pictureGroup_);
    auto* load = new QPushButton(QStringLiteral("载入图片…"), pictureGroup_);
    stretched_ = new QCheckBox(QStringLiteral("缩放到框内"), pictureGroup_);
    keepAspect_ = new QCheckBox(QStringLiteral("保持比例"), pictureGroup_);
    centered_ = new QCheckBox(QStringLiteral("居中"), pictureGroup_);
    pf->addRow(load);
    pf->addRow(stretched_);
    pf->addRow(keepAspect_);
    pf->addRow(centered_);
    layout->addWidget(pictureGroup_);

    barcodeGroup_ = new QGroupBox(QStringLiteral("条码"), page);
    auto* bf = new QFormLayout(barcodeGroup_);
    barcodeKind_ = new QComboBox(barcodeGroup_);
    barcodeKind_->setObjectName(QStringLiteral("propBarcodeKind"));
    // The handlers further down turn the list index straight back into a BarcodeKind or QrLevel,
    // so both loops must follow the order of the enum values, starting at 0.
    for (const BarcodeKind k : {BarcodeKind::Code128, BarcodeKind::Ean13, BarcodeKind::QrCode})
        barcodeKind_->addItem(BarcodeKindCaption(k));
    qrLevel_ = new QComboBox(barcodeGroup_);
    qrLevel_->setObjectName(QStringLiteral("propQrLevel"));
    for (const QrLevel l : {QrLevel::L, QrLevel::M, QrLevel::Q, QrLevel::H})
        qrLevel_->addItem(QrLevelCaption(l));
    showText_ = new QCheckBox(QStringLiteral("条码下显示文字"), barcodeGroup_);
    showText_->setObjectName(QStringLiteral("propShowText"));
    bf->addRow(QStringLiteral("码制："), barcodeKind_);
    bf->addRow(QStringLiteral("纠错等级："), qrLevel_);
    bf->addRow(showText_);
    layout->insertWidget(1, barcodeGroup_); // under the data it encodes
    layout->addStretch();

    // Wiring: every editor changes all selected objects.
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again when the box loses focus, so an unchanged name
        // has to end here or each visit would record an edit. Renaming also needs exactly one
        // selected object, because the same name would otherwise go to several.
        const QString n = name_->text().trimmed();
        const ReportObject* o = doc_->singleSelection();
        if (filling_ || !o || n.isEmpty() || n == o->name)
            return;
        if (doc_->tmpl().names().contains(n, Qt::CaseInsensitive)) {
            QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("名称“%1”已被使用！").arg(n));
            name_->setText(o->name);
            return;
        }
        editObjects(QStringLiteral("改名"), [n](ReportObject& x) { x.name = n; });
    });
    // One helper for four boxes, told apart by a number: 0 left, 1 top, 2 width, 3 height. Moving
    // keeps the size, and sizing keeps the left and top edges. With several objects selected, each
    // gets the same absolute value, so entering a left of 20 mm lines them all up there.
    auto geometry = [this](QDoubleSpinBox* box, int which) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, which](double mm) {
            const double px = MmToPx(mm);
            editObjects(QStringLiteral("位置和大小"), [px, which](ReportObject& o) {
                switch (which) {
                case 0: o.rect.moveLeft(px); break;
                case 1: o.rect.moveTop(px); break;
                case 2: o.rect.setWidth(px); break;
                default: o.rect.setHeight(px); break;
                }
            });
        });
    };
    geometry(left_, 0);
    geometry(top_, 1);
    geometry(width_, 2);
    geometry(height_, 3);
    connect(visible_, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("显示"), [on](ReportObject& o) { o.visible = on; }); });
    connect(fontFamily_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        const QString family = f.family();
        editObjects(QStringLiteral("字体"), [family](ReportObject& o) { o.font.family = family; });
    });
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this](double pt) {
        editObjects(QStringLiteral("字号"), [pt](ReportObject& o) { o.font.pointSize = pt; });
    });
    connect(bold_, &QToolButton::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("粗体"), [on](ReportObject& o) { o.font.bold = on; }); });
    connect(italic_, &QToolButton::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("斜体"), [on](ReportObject& o) { o.font.italic = on; }); });
    connect(underline_, &QToolButton::toggled, this, [this](bool on) {
        editObjects(QStringLiteral("下划线"), [on](ReportObject& o) { o.font.underline = on; });
    });
    connect(fontColor_, &QPushButton::clicked, this, [this] { chooseColor(false); });
    connect(hAlign_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("水平对齐"), [i](ReportObject& o) { o.hAlign = HAlign(i); });
    });
    connect(vAlign_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("垂直对齐"), [i](ReportObject& o) { o.vAlign = VAlign(i); });
    });
    connect(wordWrap_, &QCheckBox::toggled, this, [this](bool on) {
        editObjects(QStringLiteral("自动换行"), [on](ReportObject& o) { o.wordWrap = on; });
    });
    connect(hideZeros_, &QCheckBox::toggled, this, [this](bool on) {
        editObjects(QStringLiteral("零值不显示"), [on](ReportObject& o) { o.hideZeros = on; });
    });
    connect(formatKind_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("显示格式"), [i](ReportObject& o) { o.format.kind = FormatKind(i); });
    });
    // This signal arrives with each key typed into the box, so the edits of one pattern share
    // merge id 100 + 1 = 101. It is the one place in this panel that passes an id.
    connect(formatPattern_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        editObjects(QStringLiteral("显示格式"), [text](ReportObject& o) { o.format.pattern = text; }, kTextMerge + 1);
    });
    // The pointer to member selects the side, so one handler serves four boxes. It is captured by
    // value because the helper's parameters are gone when the signals arrive.
    auto frameSide = [this](QCheckBox* box, bool FrameLines::*side) {
        connect(box, &QCheckBox::toggled, this, [this, side](bool on) {
            editObjects(QStringLiteral("边框"), [side, on](ReportObject& o) { o.frame.*side = on; });
        });
    };
    frameSide(frameLeft_, &FrameLines::left);
    frameSide(frameTop_, &FrameLines::top);
    frameSide(frameRight_, &FrameLines::right);
    frameSide(frameBottom_, &FrameLines::bottom);
    // Sets the four sides in one edit. Checking the four boxes instead would run up to four
    // handlers and make an edit in each.
    connect(all, &QToolButton::clicked, this,
            [this] { editObjects(QStringLiteral("边框"), [](ReportObject& o) { o.frame.setAll(true); }); });
    connect(none, &QToolButton::clicked, this,
            [this] { editObjects(QStringLiteral("边框"), [](ReportObject& o) { o.frame.setAll(false); }); });
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        editObjects(QStringLiteral("线宽"), [w](ReportObject& o) { o.frame.width = w; });
    });
    connect(frameStyle_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("线型"), [i](ReportObject& o) { o.frame.style = LineStyle(i); });
    });
    connect(frameColor_, &QPushButton::clicked, this, [this] {
        // The dialog starts from the line colour of the first selected object, or from black
        // without one. Cancelling returns an invalid colour, and then nothing is written.
        const ReportObject* o = doc_->object(doc_->selection().value(0));
        const QColor c = QColorDialog::getColor(o ? o->frame.color : QColor(Qt::black), this, QStringLiteral("线条颜色"));
        if (c.isValid())
            editObjects(QStringLiteral("线条颜色"), [c](ReportObject& x) { x.frame.color = c; });
    });
    connect(fill_, &QPushButton::clicked, this, [this] { chooseColor(true); });
    // A default QColor is invalid, which stands for no fill here; SetColorButton then shows the
    // button without a background.
    connect(noFill_, &QPushButton::clicked, this,
            [this] { editObjects(QStringLiteral("填充"), [](ReportObject& o) { o.fill = QColor(); }); });
    connect(shape_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("形状"), [i](ReportObject& o) { o.shape = ShapeKind(i); });
    });
    connect(diagonal_, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("斜线"), [on](ReportObject& o) { o.diagonal = on; }); });
    connect(load, &QPushButton::clicked, this, &PropertyPanel::loadPicture);
    connect(stretched_, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("图片"), [on](ReportObject& o) { o.stretched = on; }); });
    connect(keepAspect_, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("图片"), [on](ReportObject& o) { o.keepAspect = on; }); });
    connect(centered_, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("图片"), [on](ReportObject& o) { o.centered = on; }); });
    connect(barcodeKind_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("码制"), [i](ReportObject& o) { o.barcode = BarcodeKind(i); });
    });
    connect(qrLevel_, &QComboBox::currentIndexChanged, this, [this](int i) {
        editObjects(QStringLiteral("纠错等级"), [i](ReportObject& o) { o.qrLevel = QrLevel(i); });
    });
    connect(showText_, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("条码文字"), [on](ReportObject& o) { o.showText = on; }); });
    return page;
}

// Same scheme as the object form: build, then connect. The editors write through editBand to the
// one selected band; which of them are enabled or visible depends on the band's kind and is
// decided in refresh.
QWidget* PropertyPanel::buildBandPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->setContentsMargins(6, 6, 6, 6);
    bandName_ = new QLineEdit(page);
    bandKind_ = new QLabel(page);
    bandHeight_ = MmSpin(page, 1, 2000);
    bandHeight_->setObjectName(QStringLiteral("propBandHeight"));
    bandDataSet_ = new QComboBox(page);
    bandDataSet_->setObjectName(QStringLiteral("propBandDataSet"));
    // Each entry carries the data set name as item data. The change handler stores that data and
    // refresh searches by it, so a caption can be reworded without affecting what a band stores.
    bandDataSet_->addItem(QStringLiteral("（无）"), QString());
    bandDataSet_->addItem(QStringLiteral("frxDBDataset1（收据主表）"), kMasterDataSet);
    bandDataSet_->addItem(QStringLiteral("frxDBDataset2（收据明细）"), kDetailDataSet);
    bandRows_ = new QSpinBox(page);
    bandRows_->setRange(0, 1000);
    bandVisible_ = new QCheckBox(QStringLiteral("打印此带区"), page);
    bandFirstPage_ = new QCheckBox(QStringLiteral("第一页也打印"), page);
    bandReprint_ = new QCheckBox(QStringLiteral("每页重复打印"), page);
    bandNewPage_ = new QCheckBox(QStringLiteral("从新的一页开始"), page);
    form->addRow(QStringLiteral("名称："), bandName_);
    form->addRow(QStringLiteral("类型："), bandKind_);
    form->addRow(QStringLiteral("高度："), bandHeight_);
    form->addRow(QStringLiteral("数据集："), bandDataSet_);
    form->addRow(QStringLiteral("无数据集时行数："), bandRows_);
    form->addRow(QString(), bandVisible_);
    form->addRow(QString(), bandFirstPage_);
    form->addRow(QString(), bandReprint_);
    form->addRow(QString(), bandNewPage_);
    auto* hint = new QLabel(QStringLiteral("提示：主数据带区按数据集的每一行打印一次；收据明细请选 frxDBDataset2。"), page);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #666;"));
    form->addRow(hint);

    connect(bandName_, &QLineEdit::editingFinished, this, [this] {
        const QString n = bandName_->text().trimmed();
        // The test for a selected band must come before the lookup that follows: at() requires a
        // valid index, and selectedBand is negative when no band is selected.
        if (filling_ || n.isEmpty() || doc_->selectedBand() < 0)
            return;
        if (n == doc_->page().bands.at(doc_->selectedBand()).name)
            return;
        if (doc_->tmpl().names().contains(n, Qt::CaseInsensitive)) {
            QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("名称“%1”已被使用！").arg(n));
            refresh();
            return;
        }
        editBand(QStringLiteral("改名"), [n](Band& b) { b.name = n; });
    });
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        editBand(QStringLiteral("带区高度"), [mm](Band& b) { b.height = MmToPx(mm); });
    });
    connect(bandDataSet_, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString ds = bandDataSet_->itemData(i).toString();
        editBand(QStringLiteral("数据集"), [ds](Band& b) { b.dataSet = ds; });
    });
    connect(bandRows_, &QSpinBox::valueChanged, this,
            [this](int n) { editBand(QStringLiteral("行数"), [n](Band& b) { b.rowCount = n; }); });
    connect(bandVisible_, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("显示"), [on](Band& b) { b.visible = on; }); });
    connect(bandFirstPage_, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("第一页"), [on](Band& b) { b.printOnFirstPage = on; }); });
    connect(bandReprint_, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("重复打印"), [on](Band& b) { b.reprintOnNewPage = on; }); });
    connect(bandNewPage_, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("新页"), [on](Band& b) { b.startNewPage = on; }); });
    return page;
}

// Builds the form for paper and margins. Unlike objects and bands, which are kept in pixels, the
// page keeps its measures in millimetres, so these values go in and out without conversion.
QWidget* PropertyPanel::buildPagePage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->setContentsMargins(6, 6, 6, 6);
    paper_ = new QComboBox(page);
    paper_->setObjectName(QStringLiteral("propPaper"));
    for (const PaperPreset& p : PaperPresets())
        paper_->addItem(p.caption);
    paperWidth_ = MmSpin(page, 10, 5000);
    paperHeight_ = MmSpin(page, 10, 5000);
    paperWidth_->setObjectName(QStringLiteral("propPaperWidth"));
    paperHeight_->setObjectName(QStringLiteral("propPaperHeight"));
    marginLeft_ = MmSpin(page, 0, 500);
    marginTop_ = MmSpin(page, 0, 500);
    marginRight_ = MmSpin(page, 0, 500);
    marginBottom_ = MmSpin(page, 0, 500);
    form->addRow(QStringLiteral("纸张："), paper_);
    form->addRow(QStringLiteral("宽度："), paperWidth_);
    form->addRow(QStringLiteral("高度："), paperHeight_);
    form->addRow(QStringLiteral("左边距："), marginLeft_);
    form->addRow(QStringLiteral("上边距："), marginTop_);
    form->addRow(QStringLiteral("右边距："), marginRight_);
    form->addRow(QStringLiteral("下边距："), marginBottom_);
    auto* hint = new QLabel(QStringLiteral("套打预印纸时：量出纸张大小和各栏位置，按毫米填写；对象的左、上位置从页边距算起。"), page);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #666;"));
    form->addRow(hint);

    // Connected after the list is filled: the first item added to an empty box moves its index
    // from -1 to 0 and emits this signal, which would otherwise change the page while the form is
    // being built.
    connect(paper_, &QComboBox::currentIndexChanged, this, [this](int i) {
        const PaperPreset p = PaperPresets().value(i);
        if (p.width <= 0)
            return;
        editPage(QStringLiteral("纸张"), [p](Page& page) {
            // The page keeps its orientation unless the preset itself is wide. A page of 297 by
            // 210 given a preset of 210 by 297 stays wide: the width is the larger value, 297, and
            // the height the smaller, 210. An upright page of 210 by 297 takes a preset of 148 by
            // 210 as it stands, but turns wide for one of 241 by 140.
            const bool wide = page.paperWidth > page.paperHeight || p.width > p.height;
            page.paperWidth = wide ? std::max(p.width, p.height) : std::min(p.width, p.height);
            page.paperHeight = wide ? std::min(p.width, p.height) : std::max(p.width, p.height);
            page.landscape = page.paperWidth > page.paperHeight;
            page.paperSize = p.paperSize;
        });
    });
    // Serves the two paper measures and the four margins through a pointer to member. Each change
    // also recomputes landscape: a page of 210 by 297 counts as landscape as soon as its width is
    // set to 300.
    auto paperValue = [this](QDoubleSpinBox* box, double Page::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, field](double mm) {
            editPage(QStringLiteral("页面"), [field, mm](Page& page) {
                page.*field = mm;
                page.landscape = page.paperWidth > page.paperHeight;
                // A size that matches no preset is marked with 256, replacing the paperSize of a
                // preset chosen earlier. The test reads the new measures, so it has to follow the
                // assignment above.
                if (FindPaperPreset(page.paperWidth, page.paperHeight) < 0)
                    page.paperSize = 256;
            });
        });
    };
    paperValue(paperWidth_, &Page::paperWidth);
    paperValue(paperHeight_, &Page::paperHeight);
    paperValue(marginLeft_, &Page::leftMargin);
    paperValue(marginTop_, &Page::topMargin);
    paperValue(marginRight_, &Page::rightMargin);
    paperValue(marginBottom_, &Page::bottomMargin);
    return page;
}

// Fills the panel from the document. Selected objects come first, then a selected band, and
// without either the page is shown. With several objects the first one supplies the values, while
// a change made through editObjects goes to each of them.
void PropertyPanel::refresh()
{
    // Setting a value makes the editors emit their change signals at once. Without this flag the
    // rounded display values would be written back, a stored 10.04 mm becoming 10.0, and the first
    // object's values would spread over the whole selection.
    filling_ = true;
    const QVector<ObjectRef>& sel = doc_->selection();
    const ReportObject* o = sel.isEmpty() ? nullptr : doc_->object(sel.first());
    if (o) {
        stack_->setCurrentIndex(0);
        title_->setText(sel.size() == 1 ? QStringLiteral("对象：%1").arg(o->name)
                                        : QStringLiteral("已选 %1 个对象").arg(sel.size()));
        name_->setText(o->name);
        name_->setEnabled(sel.size() == 1);
        // While the box has the focus it may hold text not yet committed, which a refresh must not
        // overwrite. A field binding is shown as an expression: data set frxDBDataset1 with field
        // 客户名称 reads [frxDBDataset1."客户名称"].
        if (!text_->hasFocus())
            text_->setPlainText(o->dataField.isEmpty() ? o->text
                                                       : QStringLiteral("[%1.\"%2\"]").arg(o->dataSet, o->dataField));
        text_->setEnabled(o->kind == ObjectKind::Text || o->kind == ObjectKind::Barcode);
        left_->setValue(PxToMm(o->rect.left()));
        top_->setValue(PxToMm(o->rect.top()));
        width_->setValue(PxToMm(o->rect.width()));
        height_->setValue(PxToMm(o->rect.height()));
        visible_->setChecked(o->visible);
        textGroup_->setVisible(o->kind == ObjectKind::Text);
        fontFamily_->setCurrentFont(QFont(o->font.family));
        fontSize_->setValue(o->font.pointSize);
        bold_->setChecked(o->font.bold);
        italic_->setChecked(o->font.italic);
        underline_->setChecked(o->font.underline);
        SetColorButton(fontColor_, o->font.color);
        hAlign_->setCurrentIndex(int(o->hAlign));
        vAlign_->setCurrentIndex(int(o->vAlign));
        wordWrap_->setChecked(o->wordWrap);
        hideZeros_->setChecked(o->hideZeros);
        formatKind_->setCurrentIndex(int(o->format.kind));
        formatPattern_->setCurrentText(o->format.pattern);
        frameGroup_->setVisible(o->kind != ObjectKind::Unknown);
        frameLeft_->setChecked(o->frame.left);
        frameTop_->setChecked(o->frame.top);
        frameRight_->setChecked(o->frame.right);
        frameBottom_->setChecked(o->frame.bottom);
        // Single sides cannot be chosen for lines and shapes, but line width, style and colour
        // remain editable for them.
        for (QCheckBox* b : {frameLeft_, frameTop_, frameRight_, frameBottom_})
            b->setEnabled(o->kind != ObjectKind::Line && o->kind != ObjectKind::Shape);
        frameWidth_->setValue(o->frame.width);
        frameStyle_->setCurrentIndex(int(o->frame.style));
        SetColorButton(frameColor_, o->frame.color);
        SetColorButton(fill_, o->fill);
        fill_->setEnabled(o->kind != ObjectKind::Line);
        noFill_->setEnabled(o->kind != ObjectKind::Line);
        // One group serves two kinds: a shape can change its form but not the diagonal, a line its
        // diagonal but not the form.
        shapeGroup_->setVisible(o->kind == ObjectKind::Shape || o->kind == ObjectKind::Line);
        shape_->setEnabled(o->kind == ObjectKind::Shape);
        shape_->setCurrentIndex(int(o->shape));
        diagonal_->setEnabled(o->kind == ObjectKind::Line);
        diagonal_->setChecked(o->diagonal);
        pictureGroup_->setVisible(o->kind == ObjectKind::Picture);
        stretched_->setChecked(o->stretched);
        keepAspect_->setChecked(o->keepAspect);
        centered_->setChecked(o->centered);
        barcodeGroup_->setVisible(o->kind == ObjectKind::Barcode);
        barcodeKind_->setCurrentIndex(int(o->barcode));
        qrLevel_->setCurrentIndex(int(o->qrLevel));
        qrLevel_->setEnabled(o->barcode == BarcodeKind::QrCode);
        showText_->setChecked(o->showText);
    } else if (doc_->selectedBand() >= 0) {
        stack_->setCurrentIndex(1);
        const Band& b = doc_->page().bands.at(doc_->selectedBand());
        title_->setText(QStringLiteral("带区：%1").arg(b.name));
        bandName_->setText(b.name);
        bandKind_->setText(BandKindCaption(b.kind));
        bandHeight_->setValue(PxToMm(b.height));
        int ds = bandDataSet_->findData(b.dataSet);
        // A template may name a data set the list does not offer. It is appended so that the band
        // shows its real value: after the three fixed entries the count becomes 4 and the index 3.
        // Later calls find it by its data and do not add it again.
        if (ds < 0) {
            bandDataSet_->addItem(b.dataSet, b.dataSet);
            ds = bandDataSet_->count() - 1;
        }
        bandDataSet_->setCurrentIndex(ds);
        bandDataSet_->setEnabled(b.isData());
        bandRows_->setValue(b.rowCount);
        bandRows_->setEnabled(b.isData());
        bandVisible_->setChecked(b.visible);
        bandFirstPage_->setChecked(b.printOnFirstPage);
        bandFirstPage_->setVisible(b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter);
        bandReprint_->setChecked(b.reprintOnNewPage);
        bandReprint_->setVisible(b.kind == BandKind::ColumnHeader);
        bandNewPage_->setChecked(b.startNewPage);
    } else {
        stack_->setCurrentIndex(2);
        const Page& p = doc_->page();
        title_->setText(QStringLiteral("页面：%1").arg(p.name));
        const int preset = FindPaperPreset(p.paperWidth, p.paperHeight);
        // Without a matching preset the last entry of the list is selected, and the boxes below
        // still show the page's own measures.
        paper_->setCurrentIndex(preset >= 0 ? preset : int(PaperPresets().size()) - 1);
        paperWidth_->setValue(p.paperWidth);
        paperHeight_->setValue(p.paperHeight);
        marginLeft_->setValue(p.leftMargin);
        marginTop_->setValue(p.topMargin);
        marginRight_->setValue(p.rightMargin);
        marginBottom_->setValue(p.bottomMargin);
    }
    // This is the one place that clears the flag, so no branch above may return early: with the
    // flag left set, the panel would ignore the edits made in it until a later refresh ran to its
    // end.
    filling_ = false;
}

// Stores the content of the text box when it loses focus or on Ctrl+Enter. It works on a single
// text or barcode object; with several selected nothing is written.
void PropertyPanel::commitText()
{
    const ReportObject* o = doc_->singleSelection();
    if (filling_ || !o || (o->kind != ObjectKind::Text && o->kind != ObjectKind::Barcode))
        return;
    const QString text = text_->toPlainText();
    // Must build the same expression as refresh does. If the two forms differed, merely leaving
    // the box would count as a change and turn a field binding into plain text.
    const QString current = o->dataField.isEmpty() ? o->text : QStringLiteral("[%1.\"%2\"]").arg(o->dataSet, o->dataField);
    if (text == current)
        return;
    editObjects(QStringLiteral("文本"), [text](ReportObject& x) {
        x.text = text;
        // Typed text replaces the binding. refresh prefers dataField over text, so a field name
        // left here would hide what was just entered.
        x.dataField.clear();
        x.dataSet.clear();
    });
}

// Object changes made in this panel pass through here, which makes it the place where filling_ and
// an empty selection are tested. The whole selection is changed in one edit under one caption, and
// mergeId is handed on to the document.
void PropertyPanel::editObjects(const QString& caption, const std::function<void(ReportObject&)>& change, int mergeId)
{
    if (filling_ || doc_->selection().isEmpty())
        return;
    // The selection is copied and the page number read first, so the loop keeps to the same
    // targets even if the selection changes during the edit.
    const QVector<ObjectRef> sel = doc_->selection();
    const int page = doc_->pageIndex();
    doc_->edit(
        caption,
        [&](Template& t) {
            // Objects are addressed by band and object index inside the template passed in, not
            // through pointers obtained earlier. The lambda captures locals by reference, so it
            // must run before edit returns and must not be stored.
            for (const ObjectRef& r : sel)
                change(t.pages[page].bands[r.band].objects[r.object]);
        },
        mergeId);
}

// Counterpart of editObjects for the one selected band; a negative index means that there is none
// and ends the call.
void PropertyPanel::editBand(const QString& caption, const std::function<void(Band&)>& change)
{
    const int band = doc_->selectedBand();
    if (filling_ || band < 0)
        return;
    const int page = doc_->pageIndex();
    doc_->edit(caption, [&](Template& t) { change(t.pages[page].bands[band]); });
}

void PropertyPanel::editPage(const QString& caption, const std::function<void(Page&)>& change)
{
    if (filling_)
        return;
    const int page = doc_->pageIndex();
    doc_->edit(caption, [&](Template& t) { change(t.pages[page]); });
}

void PropertyPanel::chooseColor(bool fill)
{
    const ReportObject* o = doc_->object(doc_->selection().value(0));
    if (!o)
        return;
    // An object without a fill has an invalid colour, so the dialog starts on white. That white is
    // only a suggestion: cancelling returns an invalid colour and the object stays unfilled.
    const QColor start = fill ? (o->fill.isValid() ? o->fill : QColor(Qt::white)) : o->font.color;
    const QColor c = QColorDialog::getColor(start, this, fill ? QStringLiteral("填充颜色") : QStringLiteral("文字颜色"));
    if (!c.isValid())
        return;
    editObjects(fill ? QStringLiteral("填充") : QStringLiteral("文字颜色"), [c, fill](ReportObject& x) {
        if (fill)
            x.fill = c;
        else
            x.font.color = c;
    });
}

void PropertyPanel::loadPicture()
{
    const QString path =
        ChooseOpenFile(this, QStringLiteral("载入图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray data;
    // At most 16 * 1024 * 1024 = 16,777,216 bytes are read. A file that cannot be opened leaves
    // data empty and so ends in the same message as one that is no picture.
    if (file.open(QIODevice::ReadOnly))
        data = file.read(16 * 1024 * 1024);
    // The image is decoded just to test it; the template receives the bytes as read from the file,
    // still in their own format.
    if (data.isEmpty() || QImage::fromData(data).isNull()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("无法读取这个图片文件！"));
        return;
    }
    editObjects(QStringLiteral("图片"), [data](ReportObject& o) {
        // A selection can mix kinds, so objects other than pictures are passed over here.
        if (o.kind == ObjectKind::Picture)
            o.picture = data;
    });
}

PropertyPanel::~PropertyPanel()
{
    // Editors finishing while the designer closes must not reach this panel
    // or its document any more.
    const QList<QObject*> editors = findChildren<QObject*>();
    // findChildren also returns widgets nested in the groups, and the lambda connections are cut
    // as well because they were made with this panel as their context. It has to happen in this
    // body: the base class deletes the child widgets afterwards, when the members of this class
    // are already gone.
    for (QObject* editor : editors)
        editor->disconnect(this);
}
