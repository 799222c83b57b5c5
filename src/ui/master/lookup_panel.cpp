/*
 * Places a popup frame against an anchor widget, keeps it within that widget's screen, and turns
 * Escape into a signal instead of acting on the key itself.
 */
#include "ui/master/lookup_panel.h"

#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

LookupPanel::LookupPanel(QWidget* owner) : QFrame(owner, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    resize(320, 320);
}

void LookupPanel::dropDown(QWidget* anchor)
{
    if (!anchor)
        return;
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // With room.bottom() at 1079, a panel 320 high at y 800 would reach 1120, so its top moves
        // to the anchor's top minus 320.
        if (at.y() + height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - width())));
    }
    move(at);
    show();
    raise();
    if (initialFocus_)
        initialFocus_->setFocus();
}

void LookupPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    QFrame::keyPressEvent(event);
}
