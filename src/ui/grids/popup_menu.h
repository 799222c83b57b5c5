#pragma once
// The right-click menu of a list or tree: built once with its entries, owned
// by the view, shown where the view was clicked. Tests find it by its name.

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QAbstractScrollArea;
class QMenu;

using PopupEntries = QList<QPair<QString, std::function<void()>>>;

QMenu* AttachPopupMenu(QAbstractScrollArea* view, const QString& objectName, const PopupEntries& entries);
