/*
 * Builds the menu as a child of the view, which thereby deletes it, and maps the clicked point
 * from the viewport, since scroll areas report it in viewport coordinates.
 */
#include "ui/grids/popup_menu.h"

#include <QAbstractScrollArea>
#include <QMenu>

QMenu* AttachPopupMenu(QAbstractScrollArea* view, const QString& objectName, const PopupEntries& entries)
{
    auto* menu = new QMenu(view);
    menu->setObjectName(objectName);
    for (const auto& [caption, run] : entries)
        menu->addAction(caption, view, run);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
    return menu;
}
