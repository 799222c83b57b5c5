/*
 * A line edit that asks for its list by a signal, from the arrow or the keyboard, and leaves
 * showing it to the receiver.
 */
#include "ui/master/lookup_box.h"

#include "ui/grids/grid_delegate.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

LookupBox::LookupBox(QWidget* parent) : QLineEdit(parent)
{
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("dropDown"));
    connect(drop, &QAction::triggered, this, &LookupBox::dropDownRequested);
}

void LookupBox::keyPressEvent(QKeyEvent* event)
{
    // Returning here keeps the line edit from also handling the key.
    if ((event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) || IsDropDownKey(event)) {
        emit dropDownRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
