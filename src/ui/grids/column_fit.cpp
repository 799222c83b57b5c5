#include "ui/grids/column_fit.h"

#include "ui/grids/grid_model.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <numeric>

QVector<int> ShareColumnWidths(const QVector<int>& needed, int room, int minimum)
{
    QVector<int> widths(needed.size());
    for (int i = 0; i < needed.size(); ++i)
        widths[i] = std::max(minimum, needed[i]);
    if (std::accumulate(widths.begin(), widths.end(), 0) <= room)
        return widths;
    // The narrowest first: each keeps its need while it is below the even
    // share of what the wider ones leave.
    QVector<int> order(needed.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return widths[a] < widths[b]; });
    int left = room;
    for (int i = 0; i < order.size(); ++i) {
        const int share = left / int(order.size() - i);
        if (widths[order[i]] <= share) {
            left -= widths[order[i]];
            continue;
        }
        for (int j = i; j < order.size(); ++j)
            widths[order[j]] = std::max(minimum, left / int(order.size() - i));
        break;
    }
    return widths;
}

void FitColumnsToContent(QTableView* view, const GridTableModel& model)
{
    QHeaderView* header = view->horizontalHeader();
    // Selected rows are drawn in bold: measure with it so the current row is not cut.
    QFont bold = view->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 6;
    QVector<int> columns;
    QVector<int> needed;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        int width = header->sectionSizeHint(column);
        for (int row = 0; row < model.rowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(model.displayText(row, column)) + margin);
        columns.append(column);
        needed.append(width);
    }
    if (columns.isEmpty())
        return;
    const int room = view->viewport()->width();
    QVector<int> widths = ShareColumnWidths(needed, room);
    // Room left over goes to the column of the longest texts (a name, an
    // address), not to a short one that happens to come last (a price).
    const qsizetype widest = std::max_element(needed.begin(), needed.end()) - needed.begin();
    const int used = std::accumulate(widths.begin(), widths.end(), 0);
    widths[widest] += std::max(0, room - used);
    for (int i = 0; i < columns.size(); ++i)
        header->resizeSection(columns[i], widths[i]);
}
