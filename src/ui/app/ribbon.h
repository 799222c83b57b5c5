#pragma once
// The ribbon of the main window: the application button "系统" with its menu,
// and the command tabs with their groups of large buttons.

#include <QHash>
#include <QWidget>

class QAction;
class QTabWidget;
class QToolButton;

class Ribbon : public QWidget {
    Q_OBJECT
public:
    // actions: one per command name; the ribbon only shows them.
    Ribbon(const QHash<QString, QAction*>& actions, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }
    QToolButton* applicationButton() const { return appButton_; }

private:
    QTabWidget* tabs_;
    QToolButton* appButton_;
};
