/*
 * Checks the rewriting of Jet SQL in two ways. The first tests hand statements to TranslateJetSql
 * and compare the returned text, which needs no database. The later ones send Jet expressions and
 * queries through a pooled connection and compare the values that come back, so translation and
 * evaluation are covered together. A changed rewriting rule usually shows in the text tables, a
 * changed function result in the evaluated ones.
 */
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/jet_sql.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDate>
#include <gtest/gtest.h>

// One statement as Jet takes it and the exact text expected for SQLite. Both are UTF-8.
struct TranslationCase {
    const char* jet;
    const char* sqlite;
};

class JetTranslation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(JetTranslation, RewritesToSqlite)
{
    const auto& c = GetParam();
    // The whole text is compared, so spacing and letter case outside the rewritten parts must
    // survive: "SELECT TOP 5 * FROM t" keeps its capitals and gains a small "limit 5".
    EXPECT_EQ(TranslateJetSql(QString::fromUtf8(c.jet)).toStdString(), std::string(c.sqlite));
}

// Each TOP moves to the end of its own select, inside the bracket that closes it. In the paged
// statement 61 is 2 * 30 + 1: the smallest of the 61 highest ids is the first row of page 3, so
// the inner limit must stay in the subquery and the outer 30 go last. Right and Left are renamed
// only as calls, with or without a space before the bracket, so "left join" stays. A column
// written t.true is no literal and is kept.
INSTANTIATE_TEST_SUITE_P(
    Statements, JetTranslation,
    ::testing::Values(
        // The paged statement of a log list, page 3 of 30 rows.
        TranslationCase{"select top 30 * from xt_log a where 1=1 and (logid <= (select min(logid) from (select top 61 "
                        "logid from xt_log a where 1=1 order by logid desc) as t)) order by logid desc",
                        "select * from xt_log a where 1=1 and (logid <= (select min(logid) from (select logid from "
                        "xt_log a where 1=1 order by logid desc limit 61) as t)) order by logid desc limit 30"},
        TranslationCase{"select top 1 name from aa_chargetype a where defaultflag=1 and useflag=0 order by "
                        "defaultflag asc,name asc",
                        "select name from aa_chargetype a where defaultflag=1 and useflag=0 order by defaultflag "
                        "asc,name asc limit 1"},
        TranslationCase{"SELECT TOP 5 * FROM t", "SELECT * FROM t limit 5"},
        TranslationCase{"select distinct top 2 name from t order by name", "select distinct name from t order by name limit 2"},
        TranslationCase{"select * from t where (a=1) and b in (select top 3 id from u order by id) order by x",
                        "select * from t where (a=1) and b in (select id from u order by id limit 3) order by x"},
        // Quoted text is never touched.
        TranslationCase{"select * from t where name='select top 1 #2024-01-01# true'",
                        "select * from t where name='select top 1 #2024-01-01# true'"},
        TranslationCase{"select * from t where name='it''s top 2' and x=true",
                        "select * from t where name='it''s top 2' and x=1"},
        TranslationCase{"select recid,content from detaildb where flag=false and versionno=2 order by recid asc",
                        "select recid,content from detaildb where flag=0 and versionno=2 order by recid asc"},
        TranslationCase{"select * from ss_sale b where b.billdate>=#2024-1-5# and b.billdate<=#2024-01-31#",
                        "select * from ss_sale b where b.billdate>='2024-01-05' and b.billdate<='2024-01-31'"},
        TranslationCase{"select * from t where d<#2024-01-05 8:05:00#",
                        "select * from t where d<'2024-01-05 08:05:00'"},
        TranslationCase{"select a & 'x' from t", "select a || 'x' from t"},
        TranslationCase{"select t.true from t", "select t.true from t"},
        TranslationCase{"update xt_tablekey set maxkey=maxkey+1 where tablename='aa_goods'",
                        "update xt_tablekey set maxkey=maxkey+1 where tablename='aa_goods'"},
        TranslationCase{"select * from t where name like '%北京%'", "select * from t where name like '%北京%'"},
        TranslationCase{"select max(Right(billcode,Len(billcode)-12)) from ss_sale",
                        "select max(jet_right(billcode,Len(billcode)-12)) from ss_sale"},
        TranslationCase{"select * from (a left join b on a.x=b.x) where Left (a.n,1)='A'",
                        "select * from (a left join b on a.x=b.x) where jet_left (a.n,1)='A'"}));

// Date literals in the forms statements carry become the stored texts; anything
// that is no valid date stays as it was written, as a text.
TEST(JetDateLiterals, BecomeStoredTexts)
{
    // A leading four-digit year reads as year, month, day; a leading short number reads as month,
    // day, year, so 1/5/2024 is 5 January. Parts are padded to two digits and missing seconds
    // become 00: "2024/1/5 8:5" gives "2024-01-05 08:05:00". Blanks inside the marks are dropped.
    // Text that is kept as written still has its quotes doubled, or the literal would end early.
    const std::pair<const char*, const char*> cases[] = {
        {"#2024-01-05#", "'2024-01-05'"},
        {"#2024-1-5#", "'2024-01-05'"},
        {"# 2024/1/5 #", "'2024-01-05'"},
        {"#1/5/2024#", "'2024-01-05'"},
        {"#12/31/2024#", "'2024-12-31'"},
        {"#2024-02-29#", "'2024-02-29'"},
        {"#2024-01-05 8:05:00#", "'2024-01-05 08:05:00'"},
        {"#2024/1/5 8:5#", "'2024-01-05 08:05:00'"},
        {"#2024-01-05 23:59:59#", "'2024-01-05 23:59:59'"},
        {"#2023-02-29#", "'2023-02-29'"},          // no such day
        {"#2024-13-01#", "'2024-13-01'"},          // no such month
        {"#2024-01-05 24:00:00#", "'2024-01-05 24:00:00'"},
        {"#24-01-05#", "'24-01-05'"},              // a year has four digits
        {"#1/5/2024 8:05#", "'1/5/2024 8:05'"},    // month first takes no time
        {"#2024-01-05T08:05:00#", "'2024-01-05T08:05:00'"},
        {"#2024-01-05 8:05:00:00#", "'2024-01-05 8:05:00:00'"},
        {"#2024-1-5x#", "'2024-1-5x'"},
        {"#it's#", "'it''s'"},
        {"#２０２４-01-05#", "'２０２４-01-05'"},     // full-width digits are no digits here
    };
    for (const auto& [literal, expected] : cases)
        EXPECT_EQ(TranslateJetSql("select " + QString::fromUtf8(literal)).toStdString(),
                  "select " + std::string(expected))
            << literal;
}

// Jet functions and literals evaluated by a real connection.
class JetFunctions : public ::testing::Test {
protected:
    TestDatabases dbs;
    // Goes through the connection's own scalar(), so an expression is written in Jet's form and
    // meets the same path as the program's statements.
    QVariant eval(const QString& expression)
    {
        PooledConnection con = App().database.data();
        return con->scalar("select " + expression);
    }
};

TEST_F(JetFunctions, EvaluateLikeJet)
{
    // Worked out at run time because date() answers with the current day; yesterday gives the
    // one-day difference a fixed result.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        QString expression;
        QVariant expected;
    };
    // datediff counts the boundaries crossed, not the time elapsed: two minutes over midnight make
    // 1 day, and 31 December to 1 January makes 1 month and also 1 year. In format, mm is the
    // month in a date pattern but the minutes after hh. The nested Right takes 16 - 12 = 4
    // characters, the running number at the end of the bill code.
    const Case cases[] = {
        {"IIF(1=1,'yes','no')", "yes"},
        {"IIF(null is null,0,5)", 0},
        {"iif(2>3,'yes','no')", "no"},
        {"format('2022-03-14','yyyy')", "2022"},
        {"format('2022-03-14','mm')", "03"},
        {"format('2022-03-14 08:09:10','dd')", "14"},
        {"format('2022-03-14','yyyy-mm')", "2022-03"},
        {"format('2022-03-14 08:09:10','hh:mm:ss')", "08:09:10"},
        {"format(3.14159,'0.00')", "3.14"},
        {"Right('SK-20240315-0002',4)", "0002"},
        {"Len('SK-2024')", 7},
        {"Right('SK-20240315-0002',Len('SK-20240315-0002')-12)", "0002"},
        {"Left('abcdef',2)", "ab"},
        {"Mid('abcdef',2,3)", "bcd"},
        {"UCase('abc')", "ABC"},
        {"datediff('d','2024-03-01','2024-03-15')", 14},
        {"datediff('d','2024-03-15 23:59:00','2024-03-16 00:01:00')", 1},
        {"datediff('m','2023-12-31','2024-01-01')", 1},
        {"datediff('yyyy','2023-12-31','2024-01-01')", 1},
        {"datediff('q','2024-03-31','2024-04-01')", 1},
        // Calendar weeks start on Sunday: Saturday to Sunday crosses one.
        {"datediff('ww','2024-03-16','2024-03-17')", 1},
        {"datediff('ww','2024-03-17','2024-03-23')", 0},
        {"datediff('d','" + yesterday + "',date())", 1},
        {"date()", today},
        {"#2024-1-5# = '2024-01-05'", 1},
        {"true", 1},
        {"false", 0},
        {"Val('12.5kg')", 12.5},
    };
    for (const Case& c : cases) {
        const QVariant v = eval(c.expression);
        // Compared as text because the number type a connection returns may differ from the one in
        // the table. Null would read as empty text, so it can't pass for 0.
        EXPECT_EQ(v.toString().toStdString(), c.expected.toString().toStdString()) << c.expression.toStdString();
    }
}

TEST_F(JetFunctions, FlagsAndDateLiteralsFilterStoredRows)
{
    // Rows 1 and 2 fall in January, the second on its last day, and row 3 lies one day beyond. The
    // range below must therefore count 2, which also shows that both ends are included.
    dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,billtype) values "
                 "(1,'A','2024-01-05','x',0,0),(2,'B','2024-01-31','y',2,0),(3,'C','2024-02-01','z',0,1)");
    PooledConnection con = App().database.data();
    EXPECT_EQ(con->scalar("select count(*) from ss_sale where billdate>=#2024-01-01# and billdate<=#2024-01-31#").toInt(), 2);
    EXPECT_EQ(con->scalar("select count(*) from ss_sale where billstate=2").toInt(), 1);
    EXPECT_EQ(con->scalar("select count(*) from ss_sale where billtype=1").toInt(), 1);
    // TOP 1 must apply after the sorting: the highest saleid is 3, so the answer is "C".
    EXPECT_EQ(con->scalar("select top 1 billcode from ss_sale order by saleid desc").toString(), QStringLiteral("C"));
}

TEST_F(JetFunctions, ColumnsFromADerivedTableKeepTheirBareNames)
{
    // Both rows share one customer name, so the grouping leaves a single row with a count of 2.
    dbs.execData("insert into ss_sale(saleid,billcode,kh_name) values (1,'A','甲'),(2,'B','甲')");
    PooledConnection con = App().database.data();
    const RowSet rs = con->query("select x.by_name,x.n as cnt from (select kh_name as by_name,count(*) as n from "
                                 "ss_sale b group by kh_name) x");
    ASSERT_EQ(rs.columnCount(), 2);
    // Rows are read by column name, as integer(0, "cnt") does below, so x.by_name has to come back
    // as "by_name" without its table prefix.
    EXPECT_EQ(rs.columns()[0].name, QStringLiteral("by_name"));
    EXPECT_EQ(rs.columns()[1].name, QStringLiteral("cnt"));
    EXPECT_EQ(rs.integer(0, "cnt"), 2);
}
