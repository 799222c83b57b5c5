/*
 * Shows one set of authority marks as a clickable table. The marks_ member holds the state and the
 * cell texts are derived from it, so a change goes to marks_ first and showMarks() then redraws
 * the operation cells. Mouse presses reach marks_ through toggleCell(), the batch entries of the
 * context menu through the lambdas built in the constructor. Code that changes the marks through
 * marks() has to call showMarks() itself.
 */
#include "ui/master/authority_grid.h"

#include "core/auth/authority.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace {
const QString kGranted = QStringLiteral("√");
}

// The 10 columns are the 2 fixed ones plus 8 for operations, columns 2 to 9. showMarks() writes to
// an item for each operation, so kOperations may not exceed 8.
AuthorityGrid::AuthorityGrid(QWidget* parent) : QTableWidget(AuthorityMarks::kModules, 10, parent)
{
    setObjectName(QStringLiteral("StringGrid1"));
    setToolTip(QStringLiteral("单击右键批量处理"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    QStringList headers{QStringLiteral("序"), QStringLiteral("模块名称")};
    for (const AuthOpInfo& op : AuthorityOperations())
        headers << op.name;
    setHorizontalHeaderLabels(headers);
    for (int m = 0; m < AuthorityMarks::kModules; ++m) {
        auto* number = new QTableWidgetItem(QString::number(m + 1));
        auto* name = new QTableWidgetItem(AuthorityModules().at(m).name);
        for (QTableWidgetItem* fixed : {number, name}) {
            fixed->setFlags(Qt::ItemIsEnabled);
            fixed->setBackground(palette().button());
        }
        setItem(m, 0, number);
        setItem(m, 1, name);
        for (int c = kFirstOperationColumn; c < columnCount(); ++c) {
            // Blank cells need an item too, because showMarks() sets texts on existing items and
            // creates none.
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            setItem(m, c, cell);
        }
    }
    setColumnWidth(0, 36);
    setColumnWidth(1, 110);
    for (int c = kFirstOperationColumn; c < columnCount(); ++c)
        setColumnWidth(c, 56);

    // Row and column are read when an entry is triggered, not when the menu is built. With grid
    // column 5 current, the column entries work on operation 5 - 2 = 3.
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
    } actions[] = {
        {"N4", "添加所有权限", [this] { marks_.setAll(true); }},
        {"N5", "清除所有权限", [this] { marks_.setAll(false); }},
        {"N7", "添加本行所有权限", [this] { marks_.setModule(currentRow(), true); }},
        {"N8", "清除本行所有权限", [this] { marks_.setModule(currentRow(), false); }},
        {"N10", "添加本列所有权限", [this] { marks_.setOperation(currentColumn() - kFirstOperationColumn, true); }},
        {"N11", "清除本列所有权限", [this] { marks_.setOperation(currentColumn() - kFirstOperationColumn, false); }},
    };
    auto* menu = new QMenu(this);
    for (const auto& a : actions) {
        QAction* action = menu->addAction(QString::fromUtf8(a.caption));
        action->setObjectName(QString::fromLatin1(a.name));
        // The connection keeps its own copy of run, since the actions array ends with the
        // constructor.
        connect(action, &QAction::triggered, this, [this, run = a.run] {
            run();
            showMarks();
        });
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(viewport()->mapToGlobal(at)); });
}

QAction* AuthorityGrid::menuAction(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void AuthorityGrid::showMarks()
{
    for (int m = 0; m < AuthorityMarks::kModules; ++m)
        for (int o = 0; o < AuthorityMarks::kOperations; ++o)
            item(m, o + kFirstOperationColumn)->setText(marks_.granted(m, o) ? kGranted : QString());
}

void AuthorityGrid::toggleCell(int row, int column)
{
    // Without a current cell, row and column are -1 and nothing happens; the number and name
    // columns are refused as well. Column 4 passes and toggles operation 2.
    if (row < 0 || row >= AuthorityMarks::kModules || column < kFirstOperationColumn || column >= columnCount())
        return;
    marks_.toggle(row, column - kFirstOperationColumn);
    showMarks();
}

void AuthorityGrid::mousePressEvent(QMouseEvent* event)
{
    QTableWidget::mousePressEvent(event);
    // The pressed cell becomes the current one before the toggle, and the row and column entries
    // of the context menu later act on that same cell.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid())
        setCurrentCell(at.row(), at.column());
    toggleCell(currentRow(), currentColumn());
}
