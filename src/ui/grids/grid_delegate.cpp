/*
 * Draws and edits grid cells according to the kind of their column. defOf() leads from an index to
 * the column definition; createEditor(), paint(), editorEvent() and dropDownCurrent() choose by
 * its kind, while setEditorData() and setModelData() choose by the class of the editor widget, so
 * a new editor class has to fit a branch in both. Lookup cells go a way of their own: the button
 * or a drop-down key emits popupRequested, which calls the hook copied when the editor was made.
 * Check boxes and pictures get no editor widget.
 */
#include "ui/grids/grid_delegate.h"

#include "core/common/typed_numbers.h"
#include "ui/state/app.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>

bool IsDropDownKey(const QKeyEvent* key)
{
    // Some keyboards and platforms mark arrow keys as keypad keys; with that flag left in,
    // Alt+Down would not compare equal to AltModifier alone.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
        || (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
}

GridPopupEdit::GridPopupEdit(QWidget* parent) : QLineEdit(parent)
{
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("选择（F4）"));
    connect(drop, &QAction::triggered, this, &GridPopupEdit::popupRequested);
}

void GridPopupEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsDropDownKey(event)) {
        emit popupRequested();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

GridCalcEdit::GridCalcEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setToolTip(QStringLiteral("可输入算式，例如 12*3+4"));
}

GridItemDelegate::GridItemDelegate(GridTableModel* base, QObject* parent) : QStyledItemDelegate(parent), base_(base)
{
    // Without this filter a key pressed while no editor is open would not reach dropDownCurrent().
    // A parent that is no view gets no drop-down keys.
    if (auto* view = qobject_cast<QAbstractItemView*>(parent))
        view->installEventFilter(this);
}

// An editor that is already open is reused, so what was typed in it stays. False lets
// eventFilter() pass the key on to the view.
bool GridItemDelegate::dropDownCurrent(QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    const GridColumnDef* sp = defOf(current);
    if (!sp || sp->kind != EditorKind::Popup || !(current.flags() & Qt::ItemIsEditable))
        return false;
    if (!view->indexWidget(current))
        view->edit(current);
    auto* editor = qobject_cast<GridPopupEdit*>(view->indexWidget(current));
    if (!editor)
        return false;
    emit editor->popupRequested();
    return true;
}

bool GridItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The delegate filters two kinds of object: the view itself, and the editors, on which Qt
    // installs it. Events of the view must end here, because the base filter would take the view
    // for an editor and act on Tab, Enter or a lost focus.
    if (auto* view = qobject_cast<QAbstractItemView*>(object); view && view == parent()) {
        if (event->type() == QEvent::KeyPress && IsDropDownKey(static_cast<QKeyEvent*>(event))
            && view->itemDelegate() == this && dropDownCurrent(view))
            return true;
        return false;
    }
    // The base filter may commit and close an editor that loses the focus, which would take away
    // the line edit a lookup is about to fill.
    if (event->type() == QEvent::FocusOut && QApplication::activePopupWidget())
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// DefRole gives a position in base_'s definitions, so this works whether index belongs to base_ or
// to a model in front of it that passes the role on. Null means no definition: the cell is then
// drawn and edited as the base class does it. Callers use the pointer within the call and do not
// keep it.
const GridColumnDef* GridItemDelegate::defOf(const QModelIndex& index) const
{
    const QVariant s = index.data(GridTableModel::DefRole);
    if (!s.isValid() || !base_)
        return nullptr;
    const int i = s.toInt();
    if (i < 0 || i >= base_->defs().size())
        return nullptr;
    return &base_->defs()[i];
}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const GridColumnDef* sp = defOf(index);
    if (!sp)
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (sp->kind) {
    case EditorKind::Text:
        return new QLineEdit(parent);
    case EditorKind::Picture:
    case EditorKind::CheckBox:
        return nullptr; // pictures are shown only; check boxes toggle in place
    case EditorKind::ValueList: {
        auto* box = new QComboBox(parent);
        for (const ValueListEntry& e : sp->valueList)
            box->addItem(e.icon, e.description, e.value);
        return box;
    }
    case EditorKind::Money: {
        // The editor keeps what is typed (prices such as 3.337); the cell's
        // display and the stored amount follow the layout's format.
        auto* spin = new GridNumberEdit(parent);
        spin->setDecimals(std::max(kEditorDecimals, sp->layout.decimals));
        // Wider than any receipt may hold: a number typed too large reaches
        // the row whole and the save refuses it with its reason, instead of
        // the editor cutting digits off.
        spin->setRange(-1e18, 1e18);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        spin->setGroupSeparatorShown(sp->layout.displayFormat.contains(QLatin1Char(',')));
        return spin;
    }
    case EditorKind::Popup: {
        auto* edit = new GridPopupEdit(parent);
        // The rows can change while the editor is open, so the cell is held as a persistent index,
        // and column, panel and hook are copied instead of keeping sp. A hook set later reaches
        // only editors made after it.
        const QPersistentModelIndex cell(index);
        const QString column = sp->layout.trueColumn;
        const int panel = sp->layout.popupFlag;
        const GridPopupHook hook = popupHook_;
        connect(edit, &GridPopupEdit::popupRequested, edit, [hook, cell, column, panel, edit] {
            if (hook)
                hook(GridPopupRequest{cell, column, panel, edit});
        });
        return edit;
    }
    case EditorKind::Date: {
        auto* date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return date;
    }
    case EditorKind::Calculator:
        return new GridCalcEdit(parent);
    case EditorKind::Combo: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // Looked up in lower case because setProposals() stores its keys that way; a column
        // without proposals gets an empty list.
        box->addItems(proposals_.value(sp->layout.trueColumn.toLower()));
        return box;
    }
    case EditorKind::Default:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

// With six decimals 3.5 comes as "3.500000" and is cut to "3.5"; 12 comes as "12.000000", is cut
// to "12." and then loses the point too.
QString GridNumberEdit::textFromValue(double value) const
{
    QString text = locale().toString(value, 'f', decimals());
    if (!isGroupSeparatorShown())
        text.remove(locale().groupSeparator());
    const QString point = locale().decimalPoint();
    // Zeros are cut only behind a decimal point, or 100 shown without decimals would shrink to 1.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QValidator::State GridNumberEdit::validate(QString& input, int& pos) const
{
    // The folded text replaces what was typed in the editor.
    input = FoldTypedNumber(input);
    return QDoubleSpinBox::validate(input, pos);
}

double GridNumberEdit::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(FoldTypedNumber(text));
}

void GridItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->setValue(v.toDouble());
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // Only the first ten characters count, so a time behind the date is dropped. An empty or
        // unreadable value opens on today.
        QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        date->setDate(d.isValid() ? d : QDate::currentDate());
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->isEditable()) {
            box->setCurrentText(v.toString());
        } else {
            // Values are compared as text, so a number 1 finds an entry "1". Among equal entries
            // the last wins; without a match the box shows none, and setModelData() then leaves
            // the cell alone unless one is chosen.
            int found = -1;
            for (int i = 0; i < box->count(); ++i)
                if (box->itemData(i).toString() == v.toString())
                    found = i;
            box->setCurrentIndex(found);
        }
    } else if (auto* calc = qobject_cast<GridCalcEdit*>(editor)) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is offered as 0.3. Null opens
        // empty and not as 0, matching the empty text that setModelData() stores as null.
        calc->setText(v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(v.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

// The editors derived from QLineEdit must be tested before it, or a sum would be stored as its
// text and the typed hook would not run.
void GridItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        model->setData(index, date->date().toString(QStringLiteral("yyyy-MM-dd")), Qt::EditRole);
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->isEditable())
            model->setData(index, box->currentText(), Qt::EditRole);
        else if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), Qt::EditRole);
    } else if (auto* calc = qobject_cast<GridCalcEdit*>(editor)) {
        if (calc->text().trimmed().isEmpty()) {
            model->setData(index, QVariant(), Qt::EditRole);
        } else if (const auto v = EvaluateArithmetic(calc->text())) {
            model->setData(index, *v, Qt::EditRole);
        } // a malformed sum keeps the previous value
    } else if (auto* popup = qobject_cast<GridPopupEdit*>(editor)) {
        // Compared before setData(), since afterwards the cell may already hold the new text. The
        // hook runs after the store, and not at all when the text is unchanged.
        const bool typed = popup->text() != index.data(Qt::EditRole).toString();
        model->setData(index, popup->text(), Qt::EditRole);
        if (typed && typedHook_)
            typedHook_(index, popup->text());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void GridItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected)
        option->font.setBold(true);
    const GridColumnDef* sp = defOf(index);
    if (sp && sp->kind == EditorKind::CheckBox) {
        // Drawn by paint() centred in the cell.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
}

namespace {

// A byte array is decoded as an image, anything else is read as a file path. Empty or unreadable
// values give a null pixmap, for which paint() draws no picture.
QPixmap PictureOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        QPixmap p;
        p.loadFromData(value.toByteArray());
        return p;
    }
    QString path = value.toString();
    if (path.isEmpty())
        return {};
    if (QDir::isRelativePath(path) && !App().facts.appDir.isEmpty())
        path = QDir(App().facts.appDir).filePath(path);
    QPixmap p;
    // Only a successful load is cached; a missing file is tried again at each paint and appears
    // once it exists.
    if (!QPixmapCache::find(path, &p) && p.load(path))
        QPixmapCache::insert(path, p);
    return p;
}

// paint() and editorEvent() both use this rectangle, so the box reacts exactly where it is drawn.
// A 13 by 13 indicator in a 70 by 22 cell sits 29 pixels from the left and 5 from the top.
QRect CheckRect(const QStyleOptionViewItem& option)
{
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    QStyleOptionButton button;
    const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, w);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, r.size(), option.rect);
}

} // namespace

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumnDef* sp = defOf(index);
    if (sp && (sp->kind == EditorKind::CheckBox || sp->kind == EditorKind::Picture)) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (sp->kind == EditorKind::CheckBox) {
            QStyleOptionButton box;
            box.rect = CheckRect(option);
            box.state = QStyle::State_Enabled
                | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
        } else {
            const QPixmap p = PictureOf(index.data(Qt::EditRole));
            if (!p.isNull()) {
                // Leaves about one pixel on each side and keeps the proportions: a 100 by 50
                // picture in a 62 by 22 cell has 60 by 20 to fill and becomes 40 by 20.
                const QPixmap scaled =
                    p.scaled(option.rect.size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                const QRect target = QStyle::alignedRect(option.direction, Qt::AlignCenter, scaled.size(), option.rect);
                painter->drawPixmap(target, scaled);
            }
        }
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool GridItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    const GridColumnDef* sp = defOf(index);
    if (sp && sp->kind == EditorKind::CheckBox) {
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The release toggles, not the press, and only inside the box; a click elsewhere in
            // the cell returns false and changes nothing.
            toggle = me->button() == Qt::LeftButton && CheckRect(option).contains(me->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return true; // no editor for check boxes
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QIcon VoidedStatusIcon()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0xD0, 0x20, 0x20));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(1, 1, 14, 14));
    g.setPen(QPen(Qt::white, 2));
    g.drawLine(QPointF(5, 5), QPointF(11, 11));
    g.drawLine(QPointF(11, 5), QPointF(5, 11));
    return QIcon(p);
}

QIcon NotPrintedStatusIcon()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(4.5, 1.5, 7, 5));       // paper
    g.setBrush(QColor(0xE0, 0x80, 0x10));
    g.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5); // printer body
    // Painted after the body, whose bottom two pixels the tray covers: the body ends at 12.5, the
    // tray starts at 10.5.
    g.setBrush(Qt::white);
    g.drawRect(QRectF(4.5, 10.5, 7, 4));      // output tray
    return QIcon(p);
}
