#pragma once
// Column widths that follow what a grid shows: each column as wide as its
// heading and its widest text, within the room the view has.

#include <QVector>

class GridTableModel;
class QTableView;

// Shares room among columns that need `needed` pixels each: when everything
// fits each column gets its need; otherwise the columns needing less than an
// even share keep their need and the rest split what is left evenly, so a
// short column is never cut for a long one. No column gets less than minimum.
QVector<int> ShareColumnWidths(const QVector<int>& needed, int room, int minimum = 24);

// Sizes the columns of view (showing model) to their headings and texts,
// within the width of its viewport; the column of the longest texts takes what is left.
void FitColumnsToContent(QTableView* view, const GridTableModel& model);
