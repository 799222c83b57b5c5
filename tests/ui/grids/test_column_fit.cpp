#include "ui/grids/column_fit.h"

#include <gtest/gtest.h>
#include <numeric>

// Room is shared so that short columns keep their width and long ones split the rest.
TEST(ColumnFit, RoomIsSharedWithoutCuttingShortColumns)
{
    const struct {
        QVector<int> needed;
        int room;
        QVector<int> widths;
    } cases[] = {
        {{60, 150, 80}, 600, {60, 150, 80}},       // everything fits: each its need
        {{60, 400, 300}, 500, {60, 220, 220}},     // the two long ones split what the short one leaves
        {{60, 400, 100}, 400, {60, 240, 100}},     // only the longest gives way
        {{10, 50}, 400, {24, 50}},                 // never below the minimum
        {{200, 200, 200}, 300, {100, 100, 100}},   // all long: even shares
        {{}, 300, {}},
    };
    for (const auto& c : cases) {
        const QVector<int> widths = ShareColumnWidths(c.needed, c.room);
        EXPECT_EQ(widths, c.widths) << c.room;
        EXPECT_LE(std::accumulate(widths.begin(), widths.end(), 0), std::max(c.room, 48));
    }
}
