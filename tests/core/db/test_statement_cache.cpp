// A connection keeps its recently run statements prepared: running one again
// must give what a freshly prepared one gives, whatever happened in between.

#include "core/db/connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory and a newly created database, so nothing carries
// over. The three rows have the amounts 1.5, 2.5 and null.
class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        con = DbConnection::open(path(), QStringLiteral("pw"), DbConnection::OpenMode::Create);
        con->execScript(QStringLiteral("create table t(id integer primary key, name text, amount real);"
                                       "insert into t values (1,'甲',1.5),(2,'乙',2.5),(3,'O''Neil',null);"));
    }
    QString path() const { return dir.filePath(QStringLiteral("cache.db")); }

    // Declared before con, hence destroyed after it: the connection closes before the directory
    // holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<DbConnection> con;
};

TEST_F(StatementCacheTest, ARepeatedStatementSeesTheWritesInBetween)
{
    const QString count = QStringLiteral("select count(*) from t where amount>1");
    // 1.5 and 2.5 pass the test; the null of row 3 compares as unknown and is not counted.
    EXPECT_EQ(con->scalar(count).toInt(), 2);
    con->exec(QStringLiteral("insert into t values (4,'丙',9)"));
    EXPECT_EQ(con->scalar(count).toInt(), 3);
    con->inTransactionDo([&] { con->exec(QStringLiteral("delete from t where id=4")); });
    EXPECT_EQ(con->scalar(count).toInt(), 2);
}

TEST_F(StatementCacheTest, BoundValuesSelectTheirRows)
{
    struct Case {
        const char* sql;
        QVariant value;
        QList<int> ids;
    };
    // Neighbouring cases share one text and differ in the value, so a value left bound from the
    // previous run would show: id<3 gives 1 and 2, then id<2 gives 1.
    const Case cases[] = {
        {"select id from t where id<? order by id", 3, {1, 2}},
        {"select id from t where id<? order by id", qint64(2), {1}},
        {"select id from t where amount>? order by id", 2.0, {2}},
        {"select id from t where name=? order by id", QStringLiteral("O'Neil"), {3}},
        {"select id from t where name=? order by id", QStringLiteral("乙"), {2}},
        {"select id from t where name=? order by id", QStringLiteral("'; drop table t; --"), {}},
        {"select id from t where amount is ? order by id", QVariant(), {3}},
    };
    for (const Case& c : cases) {
        RowSet rs;
        con->query(QString::fromUtf8(c.sql), {c.value}, rs);
        QList<int> ids;
        for (int r = 0; r < rs.rowCount(); ++r)
            ids << rs.integer(r, "id");
        EXPECT_EQ(ids, c.ids) << c.sql << " with " << c.value.toString().toStdString();
    }
    // The value that reads like SQL was compared as plain text, so the table still stands with its
    // three rows.
    EXPECT_EQ(con->scalar(QStringLiteral("select count(*) from t")).toInt(), 3);
}

TEST_F(StatementCacheTest, AStatementKeptFromBeforeASchemaChangeReadsTheNewColumns)
{
    const QString all = QStringLiteral("select * from t where id=1");
    EXPECT_EQ(con->query(all).columnCount(), 3);
    // Another connection changes the table, as an upgrade script does.
    DbConnection::open(path(), QStringLiteral("pw"))->execScript(QStringLiteral(
        "alter table t add column remark text default '备注'"));
    // The text is the one that gave three columns before; the kept statement must now report the
    // fourth, filled with the default for the old row.
    const RowSet rs = con->query(all);
    ASSERT_EQ(rs.columnCount(), 4);
    EXPECT_EQ(rs.value(0, "remark").toString(), QStringLiteral("备注"));
    EXPECT_EQ(rs.value(0, "name").toString(), QStringLiteral("甲"));
}

TEST_F(StatementCacheTest, ManyDistinctStatementsThenTheFirstAgain)
{
    // The number is part of the text, not a bound value, so this makes 200 different statements.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(con->scalar(QStringLiteral("select %1+id from t where id=1").arg(i)).toInt(), i + 1);
    // Repeats the text of round 0, which must give 1 whether or not it is still kept after the 199
    // others.
    EXPECT_EQ(con->scalar(QStringLiteral("select 0+id from t where id=1")).toInt(), 1);
}

TEST_F(StatementCacheTest, AFailedRunLeavesTheStatementUsable)
{
    // The text is fine; the run fails on a row (a constraint), then succeeds.
    const QString insert = QStringLiteral("insert into t(id,name) select 5,'丁' from t where id=1");
    // The select finds one row, so one row with id 5 is inserted; the second run hits the primary
    // key.
    EXPECT_EQ(con->exec(insert), 1);
    EXPECT_THROW(con->exec(insert), DbError);
    con->exec(QStringLiteral("delete from t where id=5"));
    EXPECT_EQ(con->exec(insert), 1);
    EXPECT_THROW(con->query(QStringLiteral("select nosuchcolumn from t")), DbError);
    // The three first rows and id 5: neither failure added or removed a row.
    EXPECT_EQ(con->scalar(QStringLiteral("select count(*) from t")).toInt(), 4);
}

} // namespace
