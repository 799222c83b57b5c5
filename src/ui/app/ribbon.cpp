/*
 * Builds the whole ribbon once, in the constructor, from the layouts given by
 * ApplicationMenuLayout() and RibbonLayout(). Each command name in them is looked up in the passed
 * actions, and a name without an action is left out. Menu entries and buttons use the caller's
 * QAction objects directly, so a change to an action's text, icon or enabled state shows here
 * without further code, and a click triggers that action.
 */
#include "ui/app/ribbon.h"

#include "ui/app/command_table.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

Ribbon::Ribbon(const QHash<QString, QAction*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("RibbonTabs"));
    tabs_->setDocumentMode(true);

    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("ApplicationButton"));
    appButton_->setText(QStringLiteral("系统"));
    appButton_->setPopupMode(QToolButton::InstantPopup);
    appButton_->setStyleSheet(QStringLiteral(
        "QToolButton { background: #1E5AA8; color: white; font-weight: bold; padding: 4px 14px; border-radius: 3px; }"
        "QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(appButton_);
    menu->setObjectName(QStringLiteral("ApplicationMenu"));
    // An empty name stands for a separator line. For an unknown name value() returns a null
    // pointer, and the entry is skipped.
    for (const QString& name : ApplicationMenuLayout()) {
        if (name.isEmpty())
            menu->addSeparator();
        else if (QAction* a = actions.value(name))
            menu->addAction(a);
    }
    appButton_->setMenu(menu);
    tabs_->setCornerWidget(appButton_, Qt::TopLeftCorner);

    for (const RibbonTab& tab : RibbonLayout()) {
        auto* page = new QWidget(tabs_);
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(6, 4, 6, 4);
        row->setSpacing(2);
        // Starts anew for each tab, so separators stand only between groups: three groups get two
        // lines.
        bool first = true;
        for (const QStringList& group : tab.groups) {
            if (!first)
                row->addWidget(Separator(page));
            first = false;
            for (const QString& name : group) {
                QAction* a = actions.value(name);
                if (!a)
                    continue;
                auto* button = new QToolButton(page);
                button->setObjectName(name);
                // The button takes text, icon, tooltip and enabled state from the action and
                // follows its later changes.
                button->setDefaultAction(a);
                button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                button->setIconSize(QSize(32, 32));
                button->setAutoRaise(true);
                button->setMinimumWidth(72);
                row->addWidget(button);
            }
        }
        // Takes up the spare width, keeping the buttons together at the left.
        row->addStretch(1);
        tabs_->addTab(page, tab.caption);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    // Must come after the tabs are filled, because the size hint depends on their pages.
    setFixedHeight(tabs_->sizeHint().height() + 6);
}
