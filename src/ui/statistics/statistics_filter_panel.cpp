#include "ui/statistics/statistics_filter_panel.h"

#include "core/statistics/statistics_queries.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Ties a text criterion to the source of its drop-down list. twoList picks the frame that shows
// it: twoQuery_ when true, oneQuery_ when false.
struct BoxLookup {
    StatisticsText text;
    bool twoList;
    LookupSource source; // the customers' columns are the window's own
};

// One table shared by all panels, built on the first call. Each criterion that addText() creates
// with lookup = true needs an entry here; without one dropDown() finds no match and the box opens
// nothing.
const QVector<BoxLookup>& BoxLookups()
{
    using T = StatisticsText;
    static const QVector<BoxLookup> lookups{
        {T::Customer, true, CustomerLookup()},
        {T::Supervisor, true, StaffLookup(StaffRole::Supervisor)},
        {T::Accountant, true, StaffLookup(StaffRole::Accountant)},
        {T::Payee, true, StaffLookup(StaffRole::Payee)},
        {T::Salesman, true, StaffLookup(StaffRole::Salesman)},
        {T::Operator, true, StaffLookup(StaffRole::Operator)},
        {T::PaymentMethod, false, DictionaryLookup(DictionaryKindOf(Dictionary::PayMethod))},
        {T::Department, false, DepartmentLookup()},
    };
    return lookups;
}

QDateEdit* DateEdit(const char* name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// With autoDefault off, Enter in an input field cannot press one of these buttons when the panel
// sits inside a dialog.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// A date range row: check box, from, "至", to.
QWidget* DateRangeRow(QCheckBox* check, QDateEdit* from, QDateEdit* to, QWidget* parent)
{
    // The check box and date edits were created with the page as parent; adding them to this
    // layout moves them under the row widget, which then owns them.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(check);
    layout->addWidget(from);
    layout->addWidget(new QLabel(QStringLiteral("至"), row));
    layout->addWidget(to);
    layout->addStretch();
    return row;
}

} // namespace

StatisticsFilterPanel::StatisticsFilterPanel(const StatisticsPanelOptions& options, QWidget* parent)
    : QWidget(parent), options_(options)
{
    setObjectName(QStringLiteral("StatisticsFilterPanel"));
    twoQuery_ = new RecordLookupFrame(this);
    oneQuery_ = new NameLookupFrame(this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    tabs->addTab(buildFirstTab(), QStringLiteral("统计条件1"));
    tabs->addTab(buildSecondTab(), QStringLiteral("统计条件2"));
    outer->addWidget(tabs, 1);

    auto* buttons = new QVBoxLayout;
    QPushButton* all = Button("SpeedButton26", QStringLiteral("全勾"), this);
    QPushButton* none = Button("SpeedButton27", QStringLiteral("全清"), this);
    QPushButton* run = Button("SpeedButton3", QStringLiteral("统计"), this);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addWidget(run);
    buttons->addStretch();
    outer->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    connect(run, &QPushButton::clicked, this, &StatisticsFilterPanel::runRequested);

    auto* kindBox = new QGroupBox(QStringLiteral("统计类型"), this);
    kindBox->setObjectName(QStringLiteral("RadioGroup1"));
    auto* kindLayout = new QGridLayout(kindBox);
    kinds_ = new QButtonGroup(this);
    const int rowsPerColumn = 5;
    for (int k = 0; k < options_.kindCount && k < StatisticsKinds().size(); ++k) {
        auto* radio = new QRadioButton(StatisticsKinds()[k].caption, kindBox);
        kinds_->addButton(radio, k);
        kindLayout->addWidget(radio, k % rowsPerColumn, k / rowsPerColumn);
    }
    if (options_.monthSplit) {
        monthSplit_ = CheckBox("CheckBox23", QStringLiteral("按年月分组统计"), kindBox);
        kindLayout->addWidget(monthSplit_, rowsPerColumn, 0, 1, 2);
    }
    outer->addWidget(kindBox);
    reset(QDate::currentDate());
}

// Lays out the dates, receipt and customer criteria and the receipt state. Each criterion takes
// two grid columns, check box then input, so the second one in a row starts at column 2; a date
// row spans both columns of its half.
QWidget* StatisticsFilterPanel::buildFirstTab()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    billDateCheck_ = CheckBox("CheckBox1", QStringLiteral("开单日期："), page);
    billFrom_ = DateEdit("DateTimePicker1", page);
    billTo_ = DateEdit("DateTimePicker2", page);
    grid->addWidget(DateRangeRow(billDateCheck_, billFrom_, billTo_, page), 0, 0, 1, 2);
    voidDateCheck_ = CheckBox("CheckBox9", QStringLiteral("作废日期："), page);
    voidFrom_ = DateEdit("DateTimePicker3", page);
    voidTo_ = DateEdit("DateTimePicker4", page);
    grid->addWidget(DateRangeRow(voidDateCheck_, voidFrom_, voidTo_, page), 0, 2, 1, 2);

    using T = StatisticsText;
    addText(T::BillCode, "CheckBox4", "单据编号：", "Edit2", false, page, grid, 1, 0);
    addText(T::Operator, "CheckBox5", "开单人：", "Box_KDR", true, page, grid, 1, 2);
    // textInput() works only after addText() has filled the entry for this criterion, so the
    // tooltip has to follow that call.
    textInput(T::Operator)->setToolTip(QStringLiteral("下拉选择"));
    addText(T::Customer, "CheckBox3", "客户名称：", "Box_Company", true, page, grid, 2, 0);
    addText(T::Linkman, "CheckBox8", "联系人：", "Edit5", false, page, grid, 2, 2);
    addText(T::Phone, "CheckBox10", "联系电话：", "Edit3", false, page, grid, 3, 0);
    addText(T::Address, "CheckBox13", "地址：", "Edit4", false, page, grid, 3, 2);

    stateCheck_ = CheckBox("CheckBox14", QStringLiteral("单据状态："), page);
    stateChoice_ = new QComboBox(page);
    stateChoice_->setObjectName(QStringLiteral("Box_BillState"));
    // filter() casts the selected index to StatisticsState and reset() does the reverse, so the
    // order of these items must match the enum values.
    stateChoice_->addItems({QStringLiteral("全部"), QStringLiteral("未作废"), QStringLiteral("已作废")});
    grid->addWidget(stateCheck_, 4, 0);
    grid->addWidget(stateChoice_, 4, 1);
    grid->setRowStretch(5, 1);
    return page;
}

// Lays out the staff, department, payment and goods criteria three to a row, starting at columns
// 0, 2 and 4.
QWidget* StatisticsFilterPanel::buildSecondTab()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    using T = StatisticsText;
    addText(T::Supervisor, "CheckBox6", "主管：", "Box_ZG", true, page, grid, 0, 0);
    addText(T::Accountant, "CheckBox11", "会计：", "Box_KJ", true, page, grid, 0, 2);
    addText(T::Payee, "CheckBox12", "收款人：", "Box_SKR", true, page, grid, 0, 4);
    addText(T::Salesman, "CheckBox2", "业务员：", "Box_YWY", true, page, grid, 1, 0);
    addText(T::Department, "CheckBox7", "业务部门：", "Box_Department", true, page, grid, 1, 2);
    addText(T::PaymentMethod, "CheckBox15", "收款方式：", "Box_SKFS", true, page, grid, 1, 4);
    addText(T::ReceiptRemark, "CheckBox16", "收据备注：", "Edit1", false, page, grid, 2, 0);
    addText(T::GoodsCode, "CheckBox17", "产品编号：", "Edit7", false, page, grid, 2, 2);
    addText(T::GoodsName, "CheckBox18", "产品名称：", "Edit8", false, page, grid, 2, 4);
    addText(T::LineRemark, "CheckBox19", "收据说明：", "Edit6", false, page, grid, 3, 0);
    grid->setRowStretch(4, 1);
    return page;
}

void StatisticsFilterPanel::addText(StatisticsText which, const char* checkName, const char* caption,
                                    const char* inputName, bool lookup, QWidget* page, QGridLayout* grid, int row,
                                    int column)
{
    // A reference into the member array, so the assignments below register the widgets for the
    // whole panel. reset() and filter() use every entry without a null test, which means each
    // StatisticsText value must pass through here once.
    TextInput& t = texts_[int(which)];
    t.check = CheckBox(checkName, QString::fromUtf8(caption), page);
    if (lookup) {
        auto* box = new LookupBox(page);
        // The box and its criterion are captured by value, since both are still needed when the
        // list is opened long after this call has returned.
        connect(box, &LookupBox::dropDownRequested, this, [this, box, which] { dropDown(box, which); });
        t.input = box;
    } else {
        t.input = new QLineEdit(page);
    }
    t.input->setObjectName(QString::fromLatin1(inputName));
    t.input->setMinimumWidth(130);
    grid->addWidget(t.check, row, column);
    grid->addWidget(t.input, row, column + 1);
}

// Opens the list that belongs to a lookup box. The first matching entry in BoxLookups() wins and
// ends the search.
void StatisticsFilterPanel::dropDown(LookupBox* box, StatisticsText which)
{
    for (const BoxLookup& b : BoxLookups()) {
        if (b.text != which)
            continue;
        const bool customer = which == StatisticsText::Customer;
        // Works on a copy because the table is shared by all panels. The customer columns differ
        // between windows, so writing them into the table itself would carry one window's choice
        // over to the other.
        LookupSource source = b.source;
        if (customer)
            source.columns = options_.customerColumns;
        LookupParams params = HeaderLookup(box, source);
        if (customer)
            params.details = {textInput(StatisticsText::Linkman), textInput(StatisticsText::Phone),
                              textInput(StatisticsText::Address)};
        DropDownLookup(b.twoList ? *twoQuery_ : *oneQuery_, params, box);
        return;
    }
}

// Dates and state come from DefaultStatisticsFilter() for the given day, while the text criteria
// are unchecked and emptied. The first kind is selected again and the month split is switched off.
void StatisticsFilterPanel::reset(const QDate& today)
{
    const StatisticsFilter defaults = DefaultStatisticsFilter(today);
    billDateCheck_->setChecked(defaults.billDate.checked);
    billFrom_->setDate(defaults.billDate.from);
    billTo_->setDate(defaults.billDate.to);
    voidDateCheck_->setChecked(defaults.voidDate.checked);
    voidFrom_->setDate(defaults.voidDate.from);
    voidTo_->setDate(defaults.voidDate.to);
    stateCheck_->setChecked(defaults.stateChecked);
    stateChoice_->setCurrentIndex(int(defaults.state));
    for (TextInput& t : texts_) {
        t.check->setChecked(false);
        t.input->clear();
    }
    if (auto* first = kinds_->button(0))
        first->setChecked(true);
    if (monthSplit_)
        monthSplit_->setChecked(false);
}

// Takes a snapshot of the inputs. Text and dates are included even when their check box is off, so
// whoever uses the result has to look at the checked flag first. The text is passed on as typed,
// without trimming.
StatisticsFilter StatisticsFilterPanel::filter() const
{
    StatisticsFilter f;
    f.billDate = {billDateCheck_->isChecked(), billFrom_->date(), billTo_->date()};
    f.voidDate = {voidDateCheck_->isChecked(), voidFrom_->date(), voidTo_->date()};
    f.stateChecked = stateCheck_->isChecked();
    f.state = StatisticsState(stateChoice_->currentIndex());
    for (int i = 0; i < kStatisticsTextCount; ++i)
        f.texts[size_t(i)] = {texts_[i].check->isChecked(), texts_[i].input->text()};
    return f;
}

// checkedId() is -1 while no radio is selected; max() turns that into kind 0, so callers never get
// a negative index.
int StatisticsFilterPanel::kind() const { return std::max(0, kinds_->checkedId()); }

// A number without a radio, such as a kind this window does not offer, leaves the current choice
// as it is.
void StatisticsFilterPanel::setKind(int kind)
{
    if (auto* button = kinds_->button(kind))
        button->setChecked(true);
}

bool StatisticsFilterPanel::byMonth() const { return monthSplit_ && monthSplit_->isChecked(); }

QCheckBox* StatisticsFilterPanel::criterionBox(StatisticsText which) const { return texts_[int(which)].check; }

QLineEdit* StatisticsFilterPanel::textInput(StatisticsText which) const { return texts_[int(which)].input; }

// Numbers outside 1 to 4 give null, so a caller with a computed number has to test the result.
QDateEdit* StatisticsFilterPanel::dateEdit(int number) const
{
    switch (number) {
    case 1: return billFrom_;
    case 2: return billTo_;
    case 3: return voidFrom_;
    case 4: return voidTo_;
    default: return nullptr;
    }
}

// Collects the check boxes that switch a criterion on. The month split is left out because it
// changes the grouping and not the condition, so setAllChecked() does not touch it.
QList<QCheckBox*> StatisticsFilterPanel::criteriaBoxes() const
{
    QList<QCheckBox*> boxes{billDateCheck_, voidDateCheck_, stateCheck_};
    for (const TextInput& t : texts_)
        boxes << t.check;
    return boxes;
}

void StatisticsFilterPanel::setAllChecked(bool checked)
{
    for (QCheckBox* box : criteriaBoxes())
        box->setChecked(checked);
}
