/*
 * Checks that searching through the text index finds exactly the rows a plain like finds. Fill
 * puts awkward texts into four tables, ContainsCondition builds the search, and Keys runs it so
 * that its rows can be compared with those of LikeKeys. Since equal rows alone would not show that
 * the index was used, TextIndexNarrowing is asked separately. The tests then change, drop, build
 * and rebuild the index and compare again. They write through the fixture's TestDatabases and read
 * through App().database, so both must stand for the same data.
 */
#include "ui/state/app.h"
#include "core/admin/text_index_upkeep.h"
#include "core/db/connection_pool.h"
#include "core/db/database.h"
#include "core/db/known_schema.h"
#include "core/db/record_writes.h"
#include "core/db/text_search.h"
#include "core/master/master_list_logic.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Characters that make the like's corner cases: letters of both cases, the
// like's wildcards and escape, digits, Chinese, a character outside the BMP.
const QStringList kAlphabet{"a", "A", "b", "B", "%", "_", "\\", "1", "0", "客", "户", QString::fromUcs4(U"\U00020000"),
                            " ", "'"};

// Draws 0 to maxLength entries of the alphabet, both ends included. The character outside the BMP
// is one entry but two QChars, so the text can be longer than maxLength. Taking the remainder of
// mt19937's output, which the standard fixes, gives the same texts on each platform for the same
// seed.
QString RandomText(std::mt19937& rng, int maxLength)
{
    QString text;
    const int length = int(rng() % (maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += kAlphabet[rng() % kAlphabet.size()];
    return text;
}

// Names, codes, phones and addresses of every kind the searches meet; the
// last one is longer than the index has positions and holds its end only there.
QStringList Texts()
{
    // The long text is 1200 times x plus the five characters 尾巴KEY, so a needle such as 尾巴key
    // matches only at its very end, and in another case.
    QStringList texts{"客户12345", "客户1234", "客户123", "ABC公司", "abc", "aBc", "50%折扣店", "a_b", "a\\b", "O'Neil",
                      "13800001111", "CP000777", "产品777", "产品7770", "", QString(1200, u'x') + "尾巴KEY"};
    // A fixed seed, so that a failing needle or text comes back on the next run.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i)
        texts << RandomText(rng, 9);
    return texts;
}

// Fixed needles aim at known corners, such as wildcards meant literally, other case, single
// characters and texts no row holds. The random ones use the same alphabet as the texts, so that
// many of them do match.
QStringList Needles()
{
    QStringList needles{"客户12345", "客户1", "户123", "12345", "abc", "ABC", "Bc", "b", "%", "_", "%折", "a_b", "a%b",
                        "\\", "a\\b", "'", "O'N", "0000", "1380000111", "CP000777", "P0007", "品777", "7770",
                        "尾巴key", "xxxxxxxx尾", "客户123456", "没有", "x"};
    std::mt19937 rng(11);
    // A draw can have length 0, as rng() % 9 may be 0. Those are dropped, so up to 120 needles are
    // added, and the number is the same on each call.
    for (int i = 0; i < 120; ++i)
        if (const QString n = RandomText(rng, 8); !n.isEmpty())
            needles << n;
    return needles;
}

// Without the escaping, O'Neil or a lone quote from the alphabet would end the SQL literal early.
QString Quoted(const QString& text) { return "'" + SqlQuote(text) + "'"; }

// Fills the four searched tables with texts, each text in every searched
// column of one row (NULL in every seventh row's secondary columns).
void Fill(const TestDatabases& dbs, const QStringList& texts)
{
    QStringList sql;
    for (int i = 0; i < texts.size(); ++i) {
        const QString t = Quoted(texts[i]);
        // Columns that hold the next text instead of the row's own let a search in one column be
        // told from a hit in another. The remainder wraps the last row round to the first text.
        // NULL falls on i = 0, 7, 14, that is on keys 1, 8, 15.
        const QString other = i % 7 == 0 ? QStringLiteral("NULL") : Quoted(texts[(i + 1) % texts.size()]);
        // Keys start at 1 and are shared by the four tables; each detail line belongs to the sale
        // of the same number.
        const QString key = QString::number(i + 1);
        sql << "insert into ss_sale(saleid,billcode,kh_name,linkman,phone,adr) values (" + key + ",'B" + key + "'," + t
                + "," + other + "," + other + "," + t + ");"
            << "insert into ss_saledetail(saledetailid,saleid,tablecode,name,goodsmodal) values (" + key + "," + key
                + "," + other + "," + t + "," + other + ");"
            << "insert into aa_goods(goodsid,name,namecode,tablecode,goodsmodal,barcode) values (" + key + "," + t + ","
                + other + ",'G" + key + "'," + t + "," + other + ");"
            << "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr) values (" + key + "," + t
                + "," + other + ",'K" + key + "'," + other + "," + t + "," + other + ");";
    }
    dbs.execData(sql.join(u'\n'));
}

// One search to try: the table, the key that identifies its rows, and the columns looked in. The
// columns carry the alias a, which Keys gives the table.
struct Target {
    const char* table;
    const char* key;
    QStringList columns;
};

// Tests pick entries 0, 3 and 5 by position, so new ones belong at the end. Targets with only some
// of a table's columns show that a hit in a column not asked for does not bring the row in.
const Target kTargets[] = {
    {"ss_sale", "saleid", {"a.kh_name", "a.linkman", "a.phone", "a.adr"}},
    {"ss_sale", "saleid", {"a.phone"}},
    {"ss_saledetail", "saledetailid", {"a.name"}},
    {"ss_saledetail", "saledetailid", {"a.tablecode", "a.goodsmodal"}},
    {"aa_goods", "goodsid", {"a.name", "a.namecode"}},
    {"aa_company", "companyid", {"a.name", "a.namecode", "a.tablecode", "a.linkman", "a.phone", "a.adr"}},
};

// The condition is joined directly to the word "where", so its text must begin with a space.
// Ordering by the key makes two results comparable as lists.
QList<qint64> Keys(DbConnection& con, const Target& t, const BoundCondition& where)
{
    RowSet rows;
    con.query("select " + QLatin1String(t.key) + " from " + QLatin1String(t.table) + " a where" + where.sql
                  + " order by " + QLatin1String(t.key),
              where.values, rows);
    QList<qint64> keys;
    for (int r = 0; r < rows.rowCount(); ++r)
        keys << rows.value(r, 0).toLongLong();
    return keys;
}

// The rows of the plain like, the search as it always was.
QList<qint64> LikeKeys(DbConnection& con, const Target& t, const QString& needle)
{
    QStringList likes;
    for (const QString& column : t.columns)
        likes << LikeContains(column, needle);
    // The needle is already part of the like's text, so there are no values to bind.
    return Keys(con, t, {" (" + likes.join(" or ") + ")", {}});
}

// Every needle over every target finds the rows of the like, through bound
// values and through the filter text; returns how many searches the index narrowed.
int ExpectSameRowsAsTheLike(DbConnection& con)
{
    // Counts the searches the index took part in, because the rows come out the same when it is
    // left aside. Callers demand either all of them or none.
    int narrowed = 0;
    for (const Target& t : kTargets)
        for (const QString& needle : Needles()) {
            const BoundCondition c = ContainsCondition(con, QLatin1String(t.table), t.columns, needle);
            const QList<qint64> expected = LikeKeys(con, t, needle);
            EXPECT_EQ(Keys(con, t, c), expected) << t.table << " " << t.columns.join(",").toStdString() << " needle "
                                                 << needle.toStdString();
            // Runs the same condition with its values written into the text, so quoting mistakes
            // show up as other rows or an SQL error.
            EXPECT_EQ(Keys(con, t, {" " + WithValuesInline(c), {}}), expected) << needle.toStdString();
            if (!TextIndexNarrowing(con, QLatin1String(t.table), t.columns, needle).isEmpty())
                ++narrowed;
        }
    return narrowed;
}

// gtest makes a new fixture for each test, so dbs is set up before SetUp and gone after the test,
// and a dropped or rebuilt index does not carry over.
class TextIndexSearch : public ::testing::Test {
protected:
    void SetUp() override { SKIP_ON_SERVER("the text index (the server's likes over citext answer alone)"); }
    TestDatabases dbs;
};

} // namespace

TEST_F(TextIndexSearch, FindsTheRowsOfTheLikeForEveryNeedle)
{
    Fill(dbs, Texts());
    PooledConnection con = App().database.data();
    // Needles() is built anew on each call, but its fixed seed keeps the size the same, so the
    // expected number is targets times needles.
    const int narrowed = ExpectSameRowsAsTheLike(*con);
    // The index answered the searches, not the like's fallback.
    EXPECT_EQ(narrowed, int(std::size(kTargets)) * Needles().size());
}

TEST_F(TextIndexSearch, FollowsUpdatesOfTheSearchedColumns)
{
    Fill(dbs, {"北京五金", "上海电器"});
    // Changes one searched column in each of three tables, none of them by an insert, so the index
    // has to follow updates too. The first two needles below differ from the new texts in case.
    dbs.execData("update ss_sale set kh_name='天津ABC' where saleid=1; update ss_saledetail set goodsmodal='M6x'"
                 " where saledetailid=2; update aa_company set phone='0755-1' where companyid=2");
    PooledConnection con = App().database.data();
    EXPECT_EQ(Keys(*con, kTargets[0], ContainsCondition(*con, "ss_sale", kTargets[0].columns, "津abc")),
              QList<qint64>{1});
    EXPECT_EQ(Keys(*con, kTargets[3], ContainsCondition(*con, "ss_saledetail", kTargets[3].columns, "m6X")),
              QList<qint64>{2});
    EXPECT_EQ(Keys(*con, kTargets[5], ContainsCondition(*con, "aa_company", kTargets[5].columns, "0755")),
              QList<qint64>{2});
    // Texts no row holds any more are only candidates: the rows decide.
    EXPECT_TRUE(Keys(*con, kTargets[0], ContainsCondition(*con, "ss_sale", {"a.kh_name"}, "北京")).isEmpty());
}

TEST_F(TextIndexSearch, LeavesColumnsAndTablesWithoutTheIndexToTheLike)
{
    PooledConnection con = App().database.data();
    EXPECT_TRUE(TextIndexNarrowing(*con, "ss_sale", {"a.m_remark"}, "x").isEmpty());
    // One column without the index is enough to rule it out for the whole search, since a row
    // matching only in m_remark would otherwise be missed.
    EXPECT_TRUE(TextIndexNarrowing(*con, "ss_sale", {"a.kh_name", "a.m_remark"}, "x").isEmpty());
    EXPECT_TRUE(TextIndexNarrowing(*con, "aa_staff", {"a.name"}, "x").isEmpty());
    // The percent sign must be taken literally, hence the escape clause, and the needle is bound
    // instead of being written into the SQL.
    EXPECT_EQ(ContainsCondition(*con, "aa_staff", {"a.name"}, "5%").sql, " (a.name like ? escape '\\')");
    EXPECT_EQ(ContainsCondition(*con, "ss_sale", {"a.kh_name"}, "").sql, " 1=1");
    // The counter-check: the same table and needle do use the index when the column has it, so the
    // empty results above come from the columns and tables asked.
    EXPECT_FALSE(TextIndexNarrowing(*con, "ss_sale", {"a.kh_name"}, "x").isEmpty());
}

TEST_F(TextIndexSearch, AnOlderFileGetsTheIndexFromItsRowsAndStaysTrusted)
{
    {
        // The braces end the use of this connection before Fill writes and EnsureTextIndex takes
        // the database.
        PooledConnection con = App().database.data();
        DropTextIndex(*con);
        ASSERT_FALSE(HasTextIndex(*con));
    }
    // Filled while there is no index, so the rows exist first and EnsureTextIndex has to gather
    // their texts itself.
    Fill(dbs, Texts());
    {
        // Without the index the searches are the likes.
        PooledConnection con = App().database.data();
        EXPECT_EQ(ExpectSameRowsAsTheLike(*con), 0);
    }
    EXPECT_EQ(EnsureTextIndex(App().database).kind(), Outcome::Kind::Ok);
    // The second call must find the index in place and do nothing, so it can be repeated without
    // harm to the result.
    EXPECT_EQ(EnsureTextIndex(App().database).kind(), Outcome::Kind::NothingToDo);
    PooledConnection con = App().database.data();
    EXPECT_EQ(ExpectSameRowsAsTheLike(*con), int(std::size(kTargets)) * Needles().size());
    // The objects that make up the index must count as the program's own, or the upgraded file
    // would be taken for one that somebody else has altered.
    EXPECT_EQ(ForeignSchemaObjects(*con, DatabaseKind::Data), QStringList());
    // And the upgraded file keeps it in step with new rows.
    dbs.execData("insert into ss_sale(saleid,billcode,kh_name) values (9001,'N1','新客户Zz')");
    EXPECT_EQ(Keys(*con, kTargets[0], ContainsCondition(*con, "ss_sale", kTargets[0].columns, "户zZ")),
              QList<qint64>{9001});
}

TEST_F(TextIndexSearch, LeavesANeedleThatManyTextsHoldToTheLike)
{
    QStringList names;
    // Numbers 1 to 1200 give distinct texts that share 公司, so that needle is in all of them, while
    // 公司11 is in 1 + 10 + 100 = 111 (11, 110 to 119, 1100 to 1199).
    for (int i = 1; i <= 1200; ++i)
        names << QStringLiteral("公司%1").arg(i);
    Fill(dbs, names);
    PooledConnection con = App().database.data();
    const Target& companies = kTargets[5];
    // Every name holds "公司": the like reads fewer rows than the index's texts.
    EXPECT_TRUE(TextIndexNarrowing(*con, "aa_company", companies.columns, "公司").isEmpty());
    EXPECT_FALSE(TextIndexNarrowing(*con, "aa_company", companies.columns, "公司11").isEmpty());
    // Whichever way each needle is answered, the rows must be those of the like. For 司1, which 312
    // names hold, the way taken is left open.
    for (const QString needle : {"公司", "公司11", "司1"})
        EXPECT_EQ(Keys(*con, companies, ContainsCondition(*con, "aa_company", companies.columns, needle)),
                  LikeKeys(*con, companies, needle))
            << needle.toStdString();
}

TEST_F(TextIndexSearch, ARebuildLeavesOutTheTextsNoRowHolds)
{
    Fill(dbs, {"北京五金", "上海电器"});
    // Leaves a single sale, whose linkman and phone are NULL from Fill and whose name and address
    // are overwritten here, so neither of the two original texts is held by a row any more.
    dbs.execData("update ss_sale set kh_name='天津五金',adr='' where saleid=1; delete from ss_saledetail;"
                 " delete from aa_goods; delete from aa_company; delete from ss_sale where saleid=2");
    const auto stored = [] { return DataColumn("select distinct val from tx_gram order by val"); };
    // The old text is still stored after the update, which shows that it is the rebuild that
    // removes it and not the write.
    EXPECT_TRUE(stored().contains("北京五金"));
    PooledConnection con = App().database.data();
    RebuildTextIndex(*con);
    EXPECT_EQ(stored(), QStringList({"天津五金"}));
    // Emptying out old texts must not cost the remaining row its place in the index, so it is
    // searched for once more.
    EXPECT_EQ(Keys(*con, kTargets[0], ContainsCondition(*con, "ss_sale", kTargets[0].columns, "五金")),
              QList<qint64>{1});
}
