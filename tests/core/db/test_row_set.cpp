/*
 * Checks RowSet, an in-memory table that keeps each row's stored values beside its current ones,
 * so that edits, added rows and removed rows can be told apart until acceptChanges makes the
 * current state the stored one. The tests start from the same three loaded rows.
 */
#include "core/db/row_set.h"

#include <gtest/gtest.h>

namespace {
RowSet Loaded()
{
    RowSet rs;
    rs.assign({{"goodsid", ColumnType::Integer}, {"Name", ColumnType::Text}},
              {{1, QString("钢笔")}, {2, QString("铅笔")}, {3, QString("橡皮")}});
    return rs;
}
} // namespace

TEST(RowSet, ReadsByColumnNameIgnoringCase)
{
    const RowSet rs = Loaded();
    EXPECT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_EQ(rs.text(1, "name"), QStringLiteral("铅笔"));
    EXPECT_EQ(rs.integer(2, "GOODSID"), 3);
    // Reading an unknown column gives an invalid value, whereas writing to one throws.
    EXPECT_FALSE(rs.value(0, "missing").isValid());
    EXPECT_FALSE(rs.hasChanges());
}

TEST(RowSet, TracksChangesWithStoredValues)
{
    RowSet rs = Loaded();
    rs.setValue(0, "name", QString("毛笔"));
    rs.setValue(0, "name", QString("画笔"));
    rs.setValue(1, "name", QString("铅笔")); // equal value: no change
    // The new row gets index 3; removing row 2 then moves it to 2, hence added - 1 below.
    const int added = rs.appendRow({QVariant(), QString("尺子")});
    rs.removeRow(2);

    EXPECT_EQ(rs.modifiedRows(), QVector<int>{0});
    EXPECT_EQ(rs.insertedRows(), QVector<int>{added - 1});
    EXPECT_EQ(rs.rowState(1), RowState::Unchanged);
    EXPECT_EQ(rs.storedValue(0, "name").toString(), QStringLiteral("钢笔"));
    EXPECT_EQ(rs.text(0, "name"), QStringLiteral("画笔"));
    ASSERT_EQ(rs.removedRows().size(), 1);
    EXPECT_EQ(rs.removedRows()[0][0].toInt(), 3);
    EXPECT_TRUE(rs.hasChanges());

    rs.acceptChanges();
    EXPECT_FALSE(rs.hasChanges());
    EXPECT_EQ(rs.storedValue(0, "name").toString(), QStringLiteral("画笔"));
}

TEST(RowSet, RemovingAChangedRowRemembersItsStoredKeyAndAnAddedRowLeavesNoTrace)
{
    RowSet rs = Loaded();
    // The removed row is remembered by its stored key 2, not the edited 20, because the database
    // still knows it as 2.
    rs.setValue(1, "goodsid", 20);
    rs.removeRow(1);
    ASSERT_EQ(rs.removedRows().size(), 1);
    EXPECT_EQ(rs.removedRows()[0][0].toInt(), 2);

    const int added = rs.appendRow();
    rs.removeRow(added);
    EXPECT_EQ(rs.removedRows().size(), 1);
    EXPECT_TRUE(rs.insertedRows().isEmpty());
}

TEST(RowSet, CloseDropsEverythingAndBadCellsThrow)
{
    RowSet rs = Loaded();
    EXPECT_THROW(rs.setValue(9, 0, 1), std::out_of_range);
    EXPECT_THROW(rs.setValue(0, "nope", 1), std::out_of_range);
    rs.close();
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_EQ(rs.columnCount(), 0);
}
