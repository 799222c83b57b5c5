#pragma once
// What a list keeps of its grid when the rows on show are read again (the
// stored data changed elsewhere): the focused row, the selected and the
// ticked rows, each found again by its key, and how far the grid was scrolled.

#include <QSet>
#include <QString>
#include <QVariant>

class DataGrid;

class KeptGridPosition {
public:
    // Notes the grid's position over its rows now, keyed by keyColumn.
    KeptGridPosition(const DataGrid& grid, const QString& keyColumn);

    // Puts it back after the grid's rows were replaced and reloaded, without
    // taking the focus: the focused row where its key still is, else the row at
    // its place (the last one when fewer are left). Whether the focused row
    // was found again.
    bool restore(DataGrid& grid) const;

private:
    QString keyColumn_;
    QVariant focusedKey_;
    int focusedRow_ = -1;
    int focusedColumn_ = 0;
    QSet<QString> selectedKeys_;
    QSet<QString> checkedKeys_;
    int verticalScroll_ = 0;
    int horizontalScroll_ = 0;
};
