/*
 * Builds a two-column page of input fields and gives them shared behaviour. The add functions
 * create a control and pass it through placeWidget(), which labels it, installs the event filter
 * and appends it to order_, the path Enter follows; the order of the add calls is therefore the
 * order of the keyboard walk. Line edits and boxes are also kept by name in fields_, which field()
 * and clearAll() use. The chosen category lives in categoryId_ and is mirrored in the text and tag
 * of its box, so changes to it must keep all three in step.
 */
#include "ui/master/record_form.h"

#include "core/master/name_code.h"
#include "ui/master/category_drop_down.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kBoxHint = QStringLiteral("下拉选择或双击删除");
// Marks an empty date field, so a stored 1900-01-01 itself reads back as no date.
const QDate kNoDate(1900, 1, 1);
}

RecordForm::RecordForm(QWidget* parent) : QWidget(parent)
{
    grid_ = new QGridLayout(this);
    grid_->setHorizontalSpacing(8);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(3, 1);
}

RecordForm::~RecordForm()
{
    // Closing a visible dialog moves the focus out of a field after this
    // object's members are gone: the fields must not call back any more.
    for (QLineEdit* field : std::as_const(fields_))
        field->disconnect(this);
}

// Each form column takes two grid columns, label then field: column 0 uses grid columns 0 and 1,
// column 1 uses 2 and 3. The constructor stretches 1 and 3, so extra width goes to the fields.
void RecordForm::placeWidget(QWidget* widget, const QString& objectName, const QString& caption, int row, int column)
{
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(widget); // hidden with it when the layout hides the field
        grid_->addWidget(label, row, column * 2, Qt::AlignRight);
    }
    widget->setObjectName(objectName);
    widget->installEventFilter(this);
    grid_->addWidget(widget, row, column * 2 + 1);
    order_.append(widget);
}

QLineEdit* RecordForm::place(QLineEdit* edit, const QString& objectName, const QString& caption, int row, int column)
{
    placeWidget(edit, objectName, caption, row, column);
    fields_.insert(objectName, edit);
    return edit;
}

QDateEdit* RecordForm::addDate(const QString& objectName, const QString& caption, int row, int column)
{
    auto* edit = new QDateEdit(this);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The lowest date stands for "no date" and shows blank.
    edit->setMinimumDate(kNoDate);
    // Qt takes an empty special text as none set and would show 1900-01-01, hence the single
    // space.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
    placeWidget(edit, objectName, caption, row, column);
    dates_.append(edit);
    return edit;
}

QComboBox* RecordForm::addChoice(const QString& objectName, const QString& caption, int row, int column,
                                 const QStringList& choices, bool editable)
{
    auto* box = new QComboBox(this);
    box->setEditable(editable);
    box->addItems(choices);
    // Filling an empty combo box selects its first entry; -1 takes that back, so a new field
    // starts without a choice.
    box->setCurrentIndex(-1);
    placeWidget(box, objectName, caption, row, column);
    return box;
}

QCheckBox* RecordForm::addCheck(const QString& objectName, const QString& caption, int row, int column)
{
    // The box carries its own caption, so the label cell beside it stays empty.
    auto* box = new QCheckBox(caption, this);
    placeWidget(box, objectName, {}, row, column);
    return box;
}

QDate RecordForm::date(const QDateEdit* edit)
{
    return edit && edit->date() != kNoDate ? edit->date() : QDate();
}

void RecordForm::setDate(QDateEdit* edit, const QDate& date)
{
    // Dates up to and including the marker become empty: 1899-12-30 shows blank, 1900-01-02 is
    // kept. The minimum date would not accept an earlier one anyway.
    if (edit)
        edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

QLineEdit* RecordForm::addField(const QString& objectName, const QString& caption, int row, int column, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setMaxLength(maxLength);
    return place(edit, objectName, caption, row, column);
}

LookupBox* RecordForm::addBox(const QString& objectName, const QString& caption, int row, int column)
{
    auto* box = new LookupBox(this);
    place(box, objectName, caption, row, column);
    // Keeps typing out, so text comes from a choice; eventFilter also tests this flag before a
    // double-click empties a field.
    box->setReadOnly(true);
    box->setPlaceholderText(kBoxHint);
    box->setToolTip(kBoxHint);
    return box;
}

LookupBox* RecordForm::addCategoryBox(const QString& objectName, const QString& caption, int row, int column,
                                      const CategoryKind& kind)
{
    LookupBox* box = addBox(objectName, caption, row, column);
    // The form tracks one category box and one tree; a second call would replace both members, and
    // setCategory() would no longer reach the first box.
    categoryBox_ = box;
    categories_ = new CategoryDropDown(kind, this);
    connect(box, &LookupBox::dropDownRequested, this, [this, box] { categories_->dropDown(box); });
    connect(categories_, &CategoryDropDown::chosen, this, [this, box](const CategoryNodeData& node) {
        setCategory(node.id, node.name);
        // The neighbour is looked up when a node is chosen, not here, because the field after this
        // box has not been added yet. If the box is the last one, value() gives null and the focus
        // stays.
        if (QWidget* next = order_.value(order_.indexOf(box) + 1))
            next->setFocus();
    });
    connect(categories_, &CategoryDropDown::cleared, this, [this] { setCategory(0, {}); });
    // Leaving the tree without a choice puts the focus back on the box, with the cursor at the end
    // of its text and nothing selected.
    connect(categories_, &CategoryDropDown::left, this, [box] {
        box->setFocus();
        box->end(false);
    });
    categories_->load();
    return box;
}

LookupBox* RecordForm::addDictionaryBox(const QString& objectName, const QString& caption, int row, int column,
                                        const LookupSource& source)
{
    LookupBox* box = addBox(objectName, caption, row, column);
    // One lookup frame serves every dictionary box; each box's connection holds its own copy of
    // source, so the frame is set up for the right list when it drops down.
    if (!dictionaries_)
        dictionaries_ = new NameLookupFrame(this);
    connect(box, &LookupBox::dropDownRequested, this,
            [this, box, source] { DropDownLookup(*dictionaries_, HeaderLookup(box, source), box); });
    return box;
}

QPlainTextEdit* RecordForm::addRemark(int row, int maxLength)
{
    // Memo and label bypass placeWidget(), so Enter does not stop here on its walk and still
    // starts a new line inside the memo.
    grid_->addWidget(new QLabel(QStringLiteral("备注："), this), row, 0, Qt::AlignRight | Qt::AlignTop);
    remark_ = new QPlainTextEdit(this);
    remark_->setObjectName(QStringLiteral("Memo1"));
    remark_->setMaximumHeight(70);
    remark_->setTabChangesFocus(true);
    grid_->addWidget(remark_, row, 1, 1, 3);
    // setPlainText() raises textChanged again from within this handler. With a limit of 255,
    // pasting 300 characters cuts the text to 255; the nested call then finds 255, not more, and
    // ends. The cursor is moved because setPlainText() puts it at the start.
    connect(remark_, &QPlainTextEdit::textChanged, this, [this, maxLength] {
        if (remark_->toPlainText().size() > maxLength) {
            remark_->setPlainText(remark_->toPlainText().left(maxLength));
            remark_->moveCursor(QTextCursor::End);
        }
    });
    return remark_;
}

QCheckBox* RecordForm::addStatus(int row)
{
    // Like the memo, the status box is not in order_, so Enter passes it by.
    grid_->addWidget(new QLabel(QStringLiteral("停用标志："), this), row, 0, Qt::AlignRight);
    status_ = new QCheckBox(QStringLiteral("停用"), this);
    status_->setObjectName(QStringLiteral("CheckBox1"));
    grid_->addWidget(status_, row, 1);
    addStamp(row);
    return status_;
}

QLabel* RecordForm::addStamp(int row)
{
    stamp_ = new QLabel(this);
    stamp_->setObjectName(QStringLiteral("LB_UpdateLog"));
    stamp_->setStyleSheet(QStringLiteral("color: gray;"));
    grid_->addWidget(stamp_, row, 2, 1, 2, Qt::AlignRight);
    return stamp_;
}

void RecordForm::fillInitialsFrom(QLineEdit* name, QLineEdit* initials, int maxLength)
{
    // Runs on leaving either field, so initials the user empties are filled again at once as long
    // as there is a name. Initials already present are never overwritten, even when the name
    // changes later.
    const auto fill = [name, initials, maxLength] {
        if (initials->text().isEmpty() && !name->text().trimmed().isEmpty())
            initials->setText(NameCode(name->text()).left(maxLength));
    };
    connect(name, &QLineEdit::editingFinished, this, fill);
    connect(initials, &QLineEdit::editingFinished, this, fill);
}

void RecordForm::setCategory(int id, const QString& name)
{
    // Any id below 1 means no category, and the name is then ignored: setCategory(-1, "x") leaves
    // id 0 and a blank box.
    categoryId_ = id > 0 ? id : 0;
    if (categoryBox_) {
        categoryBox_->setText(categoryId_ > 0 ? name : QString());
        categoryBox_->setTag(categoryId_);
    }
}

void RecordForm::clearAll()
{
    for (QLineEdit* edit : std::as_const(fields_))
        edit->clear();
    for (QDateEdit* edit : std::as_const(dates_))
        edit->setDate(kNoDate);
    // Direct children only, so combo boxes inside other controls are left alone. The text is
    // cleared separately because free text typed into an editable box can leave the index at -1,
    // where setting -1 again changes nothing.
    for (QComboBox* box : findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        box->setCurrentIndex(-1);
        box->setEditText({});
    }
    for (QCheckBox* box : findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
        box->setChecked(false);
    categoryId_ = 0;
    if (categoryBox_)
        categoryBox_->setTag(0);
    if (remark_)
        remark_->clear();
    if (stamp_) {
        stamp_->clear();
        stamp_->hide();
    }
}

void RecordForm::showStamp(const QString& operatorName, const QString& time)
{
    if (!stamp_)
        return;
    stamp_->setText(operatorName + QStringLiteral("最后更新于") + time);
    stamp_->show();
}

bool RecordForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only read-only edits, the drop-down boxes, are emptied this way; in an ordinary field a
    // double-click still selects a word. For the category box the id must go with the text, or
    // categoryId() would report a category no longer shown.
    if (edit && event->type() == QEvent::MouseButtonDblClick && edit->isReadOnly()) {
        edit->clear();
        if (auto* box = qobject_cast<LookupBox*>(edit))
            box->setTag(0);
        if (edit == categoryBox_)
            categoryId_ = 0;
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event->type() == QEvent::KeyPress && order_.contains(widget)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int at = int(order_.indexOf(widget));
            if (at >= 0 && at + 1 < order_.size()) {
                order_.at(at + 1)->setFocus();
            } else {
                // After the last field the focus goes to the first enabled button; if none is
                // enabled it stays where it is.
                for (QPushButton* b : std::as_const(buttons_)) {
                    if (b->isEnabled()) {
                        b->setFocus();
                        break;
                    }
                }
            }
            // The key is consumed even when the focus did not move, so it cannot travel on to the
            // dialog and press its default button.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
