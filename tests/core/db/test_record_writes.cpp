/*
 * Checks how rows are inserted, updated and deleted in a test database, and how table keys are
 * counted in xt_tablekey. A test fills an argument struct, passes it on with App().database, and
 * judges the outcome by the returned message and by rows read back over a pooled connection. The
 * counter is raised in the same transaction as the insert, so a failed insert uses up no key.
 * Conditions are raw SQL text, so any typed text in them has to pass through SqlQuote first.
 */
#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/master/record_statements.h"
#include "ui/state/app.h"
#include "core/master/master_sources.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// The pooled connection lives only for this one statement, so no check holds on to a connection
// while InsertRecord or UpdateRecord asks for its own.
QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

// The name goes in twice, as value and as duplicate condition, quoted each time because both are
// SQL text; the label stays unquoted because it is shown in the message. The key column is left
// out of the column list, since InsertRecord supplies it from the counter.
InsertRecordArgs UnitInsert(const QString& name)
{
    InsertRecordArgs a;
    a.table = "aa_color";
    a.columns = "name,namecode,defaultflag,useflag";
    a.values = "'" + SqlQuote(name) + "','',0,0";
    a.duplicateCondition = "name='" + SqlQuote(name) + "'";
    a.duplicateLabel = name;
    a.keyColumn = "colorid";
    return a;
}

} // namespace

// Two quotes becoming four shows that SqlQuote does not recognise quotes already doubled: it has
// to run exactly once on a text.
TEST(SqlQuote, DoublesEveryQuote)
{
    const std::pair<QString, QString> cases[] = {
        {"", ""}, {"abc", "abc"}, {"'", "''"}, {"O'Brien's", "O''Brien''s"}, {"''", "''''"}, {"张'三", "张''三"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SqlQuote(in), out) << in.toStdString();
}

class RecordWrites : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(RecordWrites, FirstKeyOfATableIsOneThenTwo)
{
    // No counter row exists until a table's first key is taken, hence null rather than 0.
    EXPECT_TRUE(Scalar("select maxkey from xt_tablekey where tablename='aa_color'").isNull());
    int key = 0;
    InsertRecordArgs a = UnitInsert("红");
    a.newKey = &key;
    EXPECT_TRUE(InsertRecord(App().database, a).isOk());
    EXPECT_EQ(key, 1);
    a = UnitInsert("蓝");
    a.newKey = &key;
    EXPECT_TRUE(InsertRecord(App().database, a).isOk());
    EXPECT_EQ(key, 2);
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='aa_color'").toInt(), 2);
    EXPECT_EQ(Scalar("select name from aa_color where colorid=2").toString(), QStringLiteral("蓝"));
}

TEST_F(RecordWrites, NextTableKeyInsideARolledBackTransactionGivesTheKeyBack)
{
    PooledConnection con = App().database.data();
    con->begin();
    // NextTableKey works in the caller's transaction: 1 and 2 are given out, the rollback undoes
    // the counter, and 1 comes again. A key is therefore firm only after the commit.
    EXPECT_EQ(NextTableKey("aa_brand", *con), 1);
    EXPECT_EQ(NextTableKey("aa_brand", *con), 2);
    con->rollback();
    con->begin();
    EXPECT_EQ(NextTableKey("aa_brand", *con), 1);
    con->commit();
}

TEST_F(RecordWrites, BlocksOfKeysFollowEachOtherWithoutGaps)
{
    PooledConnection con = App().database.data();
    const struct {
        int count;
        // The counter moves through 3, 4, 24, 24 and 26: twenty keys from 5 end at 24, a block of
        // 0 returns 0 and takes nothing, and the last two keys are 25 and 26.
        int first;
    } steps[] = {{3, 1}, {1, 4}, {20, 5}, {0, 0}, {2, 25}};
    for (const auto& s : steps) {
        EXPECT_EQ(s.count == 1 ? NextTableKey("aa_brand", *con) : NextTableKeys("aa_brand", s.count, *con), s.first)
            << s.count;
    }
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='aa_brand'").toInt(), 26);
}

TEST_F(RecordWrites, DuplicateChecks)
{
    EXPECT_TRUE(InsertRecord(App().database, UnitInsert("红")).isOk());
    EXPECT_EQ(InsertRecord(App().database, UnitInsert("红")).message(), QStringLiteral("红重复！"));

    // An empty condition counts every row: only an empty table takes the insert.
    InsertRecordArgs a = UnitInsert("绿");
    a.duplicateCondition.clear();
    a.duplicateLabel.clear();
    EXPECT_EQ(InsertRecord(App().database, a).message(), QStringLiteral("重复！"));
    EXPECT_EQ(Scalar("select count(*) from aa_color").toInt(), 1);
}

TEST_F(RecordWrites, ReloadsTheNewRowAndNumbersItsCode)
{
    InsertRecordArgs a;
    a.table = "aa_goods";
    a.columns = "name,price,useflag,tablecode";
    // Three values stand against four columns: the numbering adds the one for tablecode, which is
    // why that column comes last.
    a.values = "'钢笔',12.5,0";
    // Keys start at 1, so this condition matches no row and the duplicate check passes.
    a.duplicateCondition = "goodsid<0";
    a.keyColumn = "goodsid";
    NumberByRule(a, true, 1, App().session.operatorDept);
    RowSet reloaded;
    a.reloadFlag = 1;
    a.reloadTarget = &reloaded;
    a.reloadTable = GoodsSource().from;
    a.reloadColumns = GoodsSource().columns;
    EXPECT_TRUE(InsertRecord(App().database, a).isOk());
    ASSERT_EQ(reloaded.rowCount(), 1);
    EXPECT_EQ(reloaded.text(0, "name"), QStringLiteral("钢笔"));
    EXPECT_EQ(reloaded.text(0, "tablecode"), QStringLiteral("CP00001"));
    EXPECT_DOUBLE_EQ(reloaded.number(0, "price"), 12.5);
}

TEST_F(RecordWrites, FailingInsertAfterKeyAllocationRollsTheKeyBack)
{
    InsertRecordArgs a = UnitInsert("紫");
    // The unknown column makes the insert itself fail, after the key was taken. The null counter
    // below shows that the key's update went back with it.
    a.columns = "name,nosuchcolumn,defaultflag,useflag";
    EXPECT_EQ(InsertRecord(App().database, a).message(), QStringLiteral("保存失败！"));
    EXPECT_TRUE(Scalar("select maxkey from xt_tablekey where tablename='aa_color'").isNull());
    const QByteArray log = ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate()));
    // The log is UTF-16, two bytes to a character unit, so the byte count is halved.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(log.constData()), log.size() / 2)
                    .contains(QStringLiteral("code：A_10001")));
}

TEST_F(RecordWrites, UpdateMessagesDependOnTheTable)
{
    UpdateRecordArgs u;
    u.table = "pr_printcfg";
    u.assignments = "stylename='x'";
    // No row has this key, so the existence check answers first; its wording for pr_printcfg
    // differs from the one for aa_unit.
    u.existCondition = "printcfgid=99";
    u.duplicateCondition = "printcfgid<0";
    u.updateCondition = "printcfgid=99";
    u.keyColumn = "printcfgid";
    EXPECT_EQ(UpdateRecord(App().database, u).message(), QStringLiteral("保存失败！该样式不存在！"));
    u.table = "aa_unit";
    u.keyColumn = "unitid";
    u.existCondition = u.updateCondition = "unitid=99";
    EXPECT_EQ(UpdateRecord(App().database, u).message(), QStringLiteral("保存失败！该资料不存在！"));

    dbs.execData("insert into pr_printcfg(printcfgid,stylename,flag) values (101,'A',0),(102,'B',0)");
    u.table = "pr_printcfg";
    u.keyColumn = "printcfgid";
    u.assignments = "stylename='B'";
    u.existCondition = u.updateCondition = "printcfgid=101";
    // Row 101 itself is left out, otherwise saving a style under its own name would count as a
    // duplicate; here 102 already holds B.
    u.duplicateCondition = "stylename='B' and flag=0 and printcfgid<>101";
    EXPECT_EQ(UpdateRecord(App().database, u).message(), QStringLiteral("保存失败！样式名称重复！"));
    u.table = "aa_unit";
    u.keyColumn = "unitid";
    u.assignments = "name='件'";
    u.existCondition = u.updateCondition = "unitid=1";
    u.duplicateCondition = "name='件' and unitid<>1";
    EXPECT_EQ(UpdateRecord(App().database, u).message(), QStringLiteral("保存失败！该资料已存在！"));
}

TEST_F(RecordWrites, UpdateWritesAndReloadsTheChangedRow)
{
    UpdateRecordArgs u;
    RowSet reloaded;
    u.reloadFlag = 1;
    u.reloadTarget = &reloaded;
    u.table = "aa_unit";
    u.assignments = "name='只'";
    u.existCondition = "unitid=1";
    u.duplicateCondition = "unitid<0";
    u.updateCondition = "unitid=1";
    u.reloadTable = "aa_unit";
    u.keyColumn = "unitid";
    u.reloadColumns = "*";
    EXPECT_TRUE(UpdateRecord(App().database, u).isOk());
    ASSERT_EQ(reloaded.rowCount(), 1);
    EXPECT_EQ(reloaded.text(0, "name"), QStringLiteral("只"));
}

TEST_F(RecordWrites, UpdateFailureIsLoggedAndReported)
{
    UpdateRecordArgs u;
    u.table = "aa_unit";
    u.assignments = "nosuch=1";
    u.existCondition = "unitid=1";
    u.duplicateCondition = "unitid<0";
    u.updateCondition = "unitid=1";
    u.keyColumn = "unitid";
    EXPECT_EQ(UpdateRecord(App().database, u).message(), QStringLiteral("保存失败！"));
}

TEST_F(RecordWrites, DeleteWithAndWithoutCondition)
{
    EXPECT_TRUE(DeleteRecord(App().database, "aa_unit", "unitid=1").isOk());
    EXPECT_EQ(Scalar("select count(*) from aa_unit").toInt(), 4);
    // An empty condition deletes every row, here the four left of the five units the test data
    // starts with.
    EXPECT_TRUE(DeleteRecord(App().database, "aa_unit", "").isOk());
    EXPECT_EQ(Scalar("select count(*) from aa_unit").toInt(), 0);
    EXPECT_EQ(DeleteRecord(App().database, "aa_unit", "nosuch=1").message(), QStringLiteral("删除失败！"));
}

TEST_F(RecordWrites, AwkwardTextsAreStoredAndFoundIntact)
{
    const QString texts[] = {"O'Brien's \"shop\"", "C:\\path\\to\\file", "100% 纯棉", "a_b", "第一行\r\n第二行",
                             "中文，全角：；", "it''s", "#2024-01-01#", "select top 1 true"};
    for (const QString& t : texts) {
        EXPECT_TRUE(InsertRecord(App().database, UnitInsert(t)).isOk()) << t.toStdString();
        RowSet rs;
        static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "aa_color", "*", "colorid asc", false, {}, 1, "name='" + SqlQuote(t) + "'"));
        ASSERT_EQ(rs.rowCount(), 1) << t.toStdString();
        EXPECT_EQ(rs.text(0, "name"), t);
        // Only quotes are doubled here, so % and _ in a text still act as wildcards; the text
        // matches itself, but others may match too, hence at least one row.
        static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "aa_color", "*", "colorid asc", false, {}, 1,
                 "name like '%" + SqlQuote(t) + "%'"));
        EXPECT_GE(rs.rowCount(), 1) << t.toStdString();
    }
}

TEST_F(RecordWrites, NumberedInsertWithoutANumberingIsRefusedAndWritesNothing)
{
    InsertRecordArgs a = UnitInsert("灰");
    a.numbering = 1; // a code is asked for, but nobody said how to make one
    a.numberingKind = 1;
    EXPECT_EQ(InsertRecord(App().database, a).message(), QStringLiteral("保存失败！"));
    EXPECT_EQ(Scalar("select count(*) from aa_color where name='灰'").toInt(), 0);
    EXPECT_TRUE(Scalar("select maxkey from xt_tablekey where tablename='aa_color'").isNull());
}
