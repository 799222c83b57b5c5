/*
 * Lets the user set a page's paper size, orientation and margins, and hands back a changed copy of
 * that page. The constructor loads the page into the widgets; afterwards presetChosen,
 * orientationChosen and sizeEdited keep the preset list, the orientation buttons and the size
 * boxes in step. updating_ is up while one of them writes to the widgets, so the signals this
 * raises are ignored. The two size boxes hold the real state: page() derives orientation and paper
 * number from them, not from the buttons or the list.
 */
#include "report/page_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace report {

const QVector<PaperPreset>& PaperPresets()
{
    // The combo box shows the rows in this order and uses the same indexes. The row without a size
    // has to stay last, because the dialog falls back to the last row when no preset matches.
    static const QVector<PaperPreset> presets = {
        {QStringLiteral("A4（210 × 297 毫米）"), 210, 297, 9},
        {QStringLiteral("A5（148 × 210 毫米）"), 148, 210, 11},
        {QStringLiteral("B5（176 × 250 毫米）"), 176, 250, 34},
        {QStringLiteral("连续纸 全张（241 × 280 毫米）"), 241, 280, 256},
        {QStringLiteral("连续纸 二等分（241 × 140 毫米）"), 241, 140, 256},
        {QStringLiteral("连续纸 三等分（241 × 93 毫米）"), 241, 93, 256},
        {QStringLiteral("自定义"), 0, 0, 256},
    };
    return presets;
}

int FindPaperPreset(double width, double height)
{
    const auto& presets = PaperPresets();
    for (int i = 0; i < presets.size(); ++i) {
        const PaperPreset& p = presets.at(i);
        if (p.width <= 0)
            continue;
        auto same = [](double a, double b) { return std::fabs(a - b) < 0.6; };
        // Each side may be off by less than 0.6 mm, so 209.7 × 297 finds row 0, and so does 297 ×
        // 210 through the swapped comparison. The first matching row wins.
        if ((same(p.width, width) && same(p.height, height)) || (same(p.width, height) && same(p.height, width)))
            return i;
    }
    return -1;
}

namespace {

QDoubleSpinBox* MmBox(double max, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, max);
    // setValue rounds to these decimals: a width of 215.94 loaded from a page comes back from
    // page() as 215.9.
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" 毫米"));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const Page& page, QWidget* parent) : QDialog(parent), page_(page)
{
    setWindowTitle(QStringLiteral("页面设置"));
    setObjectName(QStringLiteral("PageSetupDialog"));

    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("paperPreset"));
    for (const PaperPreset& p : PaperPresets())
        preset_->addItem(p.caption);
    width_ = MmBox(5000, this);
    width_->setObjectName(QStringLiteral("paperWidth"));
    height_ = MmBox(5000, this);
    height_->setObjectName(QStringLiteral("paperHeight"));
    // Replaces the lower limit of 0 from MmBox, so a smaller size in the loaded page is lifted to
    // 10.
    width_->setMinimum(10);
    height_->setMinimum(10);
    portrait_ = new QRadioButton(QStringLiteral("纵向"), this);
    landscape_ = new QRadioButton(QStringLiteral("横向"), this);
    left_ = MmBox(500, this);
    top_ = MmBox(500, this);
    right_ = MmBox(500, this);
    bottom_ = MmBox(500, this);

    auto* paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("纸张大小："), preset_);
    paperForm->addRow(QStringLiteral("宽度："), width_);
    paperForm->addRow(QStringLiteral("高度："), height_);
    auto* orient = new QHBoxLayout;
    orient->addWidget(portrait_);
    orient->addWidget(landscape_);
    orient->addStretch();
    paperForm->addRow(QStringLiteral("方向："), orient);

    auto* marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto* grid = new QGridLayout(marginBox);
    grid->addWidget(new QLabel(QStringLiteral("左："), this), 0, 0);
    grid->addWidget(left_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("右："), this), 0, 2);
    grid->addWidget(right_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("上："), this), 1, 0);
    grid->addWidget(top_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("下："), this), 1, 2);
    grid->addWidget(bottom_, 1, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(marginBox);
    layout->addWidget(buttons);

    updating_ = true;
    width_->setValue(page.paperWidth);
    height_->setValue(page.paperHeight);
    (page.paperWidth > page.paperHeight ? landscape_ : portrait_)->setChecked(true);
    left_->setValue(page.leftMargin);
    top_->setValue(page.topMargin);
    right_->setValue(page.rightMargin);
    bottom_->setValue(page.bottomMargin);
    const int preset = FindPaperPreset(page.paperWidth, page.paperHeight);
    preset_->setCurrentIndex(preset >= 0 ? preset : int(PaperPresets().size()) - 1);
    updating_ = false;

    // Connected only after the page is loaded, so filling the widgets runs none of the slots.
    connect(preset_, &QComboBox::currentIndexChanged, this, &PageSetupDialog::presetChosen);
    // The two buttons exclude each other, so either choice toggles the portrait one and a single
    // connection is enough.
    connect(portrait_, &QRadioButton::toggled, this, &PageSetupDialog::orientationChosen);
    connect(width_, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeEdited);
    connect(height_, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeEdited);
}

void PageSetupDialog::presetChosen(int index)
{
    if (updating_ || index < 0 || index >= PaperPresets().size())
        return;
    const PaperPreset& p = PaperPresets().at(index);
    // The last row has no size of its own; choosing it leaves the boxes as they are.
    if (p.width <= 0)
        return;
    // Without the guard, going from A4 to A5 would pass through 148 × 297, which matches no
    // preset, and sizeEdited would throw the list back to its last row.
    updating_ = true;
    // Continuous forms are wider than high; the others start upright.
    const bool wide = landscape_->isChecked() || p.width > p.height;
    // With landscape checked, A4 becomes 297 × 210. The 241 × 140 form is laid wide even if
    // portrait was checked, and landscape then stays checked for the next preset chosen.
    width_->setValue(wide ? std::max(p.width, p.height) : std::min(p.width, p.height));
    height_->setValue(wide ? std::min(p.width, p.height) : std::max(p.width, p.height));
    (wide ? landscape_ : portrait_)->setChecked(true);
    updating_ = false;
}

void PageSetupDialog::orientationChosen()
{
    if (updating_)
        return;
    const double w = width_->value(), h = height_->value();
    const bool wantLandscape = landscape_->isChecked();
    // Swaps the sides only when they contradict the button. A square has nothing to swap, so the
    // button may then say landscape while page() reports portrait.
    if ((w > h) != wantLandscape && w != h) {
        updating_ = true;
        width_->setValue(h);
        height_->setValue(w);
        updating_ = false;
    }
}

void PageSetupDialog::sizeEdited()
{
    if (updating_)
        return;
    updating_ = true;
    // Typing 297 × 210 selects the A4 row and landscape; an unknown size selects the last row.
    // Equal sides count as portrait.
    const int preset = FindPaperPreset(width_->value(), height_->value());
    preset_->setCurrentIndex(preset >= 0 ? preset : int(PaperPresets().size()) - 1);
    (width_->value() > height_->value() ? landscape_ : portrait_)->setChecked(true);
    updating_ = false;
}

Page PageSetupDialog::page() const
{
    // Starts from the page given to the constructor, so whatever the dialog does not edit is kept.
    Page p = page_;
    p.paperWidth = width_->value();
    p.paperHeight = height_->value();
    p.landscape = p.paperWidth > p.paperHeight;
    // Looked up from the size, not the list: with the last row chosen by hand and 210 × 297 left
    // in the boxes, paperSize is still 9.
    const int preset = FindPaperPreset(p.paperWidth, p.paperHeight);
    p.paperSize = preset >= 0 ? PaperPresets().at(preset).paperSize : 256;
    p.leftMargin = left_->value();
    p.topMargin = top_->value();
    p.rightMargin = right_->value();
    p.bottomMargin = bottom_->value();
    return p;
}

} // namespace report
