#pragma once
// The authority grid of the staff dialog "权限设置": one row per module, one
// column per operation, "√" for a granted cell. A press of a mouse button
// toggles the current cell; the context menu grants or clears everything,
// the current row or the current column.

#include "core/auth/authority_marks.h"

#include <QTableWidget>

class AuthorityGrid : public QTableWidget {
    Q_OBJECT
public:
    // Columns 0 and 1 hold the row number and the module name.
    static constexpr int kFirstOperationColumn = 2;

    explicit AuthorityGrid(QWidget* parent = nullptr);

    AuthorityMarks& marks() { return marks_; }
    // Shows the marks again (after loading or changing them).
    void showMarks();
    // Toggles the cell of module row `row` and grid column `column` (operation columns only).
    void toggleCell(int row, int column);
    QAction* menuAction(const QString& objectName) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    AuthorityMarks marks_;
};
