/*
 * Checks the assignment text built for a batch update and the walk that applies one to a list of
 * rows. The first test compares whole strings for a fixed time, without a database. The second
 * hands the walk a lambda that succeeds, refuses or throws depending on the key, and records which
 * calls were made.
 */
#include "core/master/batch_update.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const BatchUpdateKind& GoodsKind(const QString& caption)
{
    for (const BatchUpdateKind& k : GoodsBatchUpdates())
        if (k.caption == caption)
            return k;
    throw std::runtime_error("no such kind");
}

} // namespace

TEST(BatchUpdate, KindsAndTheirAssignments)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 11, 12));
    EXPECT_EQ(GoodsBatchUpdates().size(), 7);
    EXPECT_EQ(GoodsKind("更新产品颜色").label, "更新产品颜色为：");
    EXPECT_EQ(BatchUpdateAssignments(GoodsKind("更新产品材质"), 3, "O'Neil 钢", now, "管理员"),
              "texture_name='O''Neil 钢',updatetime='2026-12-13 10:11:12',updateop='管理员'");
    // The category kind writes the key argument unquoted and ignores the text, whereas the
    // material kind above writes the text and ignores the key 3.
    EXPECT_EQ(BatchUpdateAssignments(GoodsKind("更新产品类别"), 0, "", now, "x"),
              "goodstypeid=0,updatetime='2026-12-13 10:11:12',updateop='x'");
    EXPECT_EQ(BatchUpdateAssignments(CustomerBatchUpdates().at(1), 1, "停用", now, "x"),
              "useflag=1,updatetime='2026-12-13 10:11:12',updateop='x'");
}

TEST(BatchUpdate, WalkReportsRowsAndStopsAtAnUnexpectedFailure)
{
    const QVector<BatchUpdateRow> rows{{0, 10}, {1, 11}, {2, 12}, {3, 13}};
    QStringList conditions;
    QVector<int> updated;
    const QString report = RunBatchUpdateWalk(
        rows, "goodsid",
        [&](const QString& condition) -> Outcome {
            conditions << condition;
            if (condition == "goodsid=12")
                return Outcome::refused("保存失败！该资料不存在！");
            if (condition == "goodsid=11")
                throw std::runtime_error("disk full");
            return Outcome::ok();
        },
        [&](const BatchUpdateRow& row) { updated << row.key; });
    // Rows go from last to first: 13 succeeds, 12 is refused but the walk goes on, 11 throws and
    // ends it, so 10 is not tried.
    EXPECT_EQ(conditions, QStringList({"goodsid=13", "goodsid=12", "goodsid=11"}));
    EXPECT_EQ(updated, QVector<int>({13}));
    EXPECT_EQ(report, "序号：3：保存失败！该资料不存在！\r\n更新失败：disk full！\r\n");
}
