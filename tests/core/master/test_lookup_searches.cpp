// The lookup frames' typed searches find the rows their condition texts found:
// for each frame, table and extra filter, the condition as the frames wrote it
// (quotes doubled, the user's "%" and "_" left as wildcards) against the one
// core now binds, over rows and needles that hold quotes, "%", "_", "\",
// letters of both cases and Chinese.

#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/master/lookup_queries.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// The empty needle stands for a box with nothing typed. The pairs that differ in case alone, such
// as "neil" and "NEIL", have to give the same keys in both searches, whichever way the database
// compares letters.
const QStringList kNeedles{"'",  "%",   "_",  "\\",     "50%",  "a_b", "a%b", "%螺", "_x", "O'N", "o'n",
                           "c:\\t", "x", "X",  "neil",   "NEIL", "螺丝", "五金", " ",  "', 1=1 or '", ""};

// The search condition the frames wrote before.
QString OldLike(const QString& column, const QString& s)
{
    // s must already have its quotes doubled, since it is pasted straight into the literal: O''N
    // gives a.name like '%O''N%'. A "%" or "_" inside s stays a wildcard. The "a." prefix needs a
    // source that carries the alias a.
    return "a." + column + " like '%" + s + "%'";
}

// Picks the searched columns from kind and table; a pair without its own branch, such as TwoList
// with aa_department, falls through to name and namecode.
QString OldSearchCondition(LookupFrameKind kind, const QString& table, const QString& text)
{
    const QString s = SqlQuote(text);
    // An empty text still has to yield a complete condition, because OldLoadFilter appends " and
    // a.useflag=0" directly behind it.
    if (s.isEmpty())
        return QStringLiteral(" 1=1");
    const auto is = [&](const char* name) { return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    const QString nameOrInitials = OldLike("name", s) + " or " + OldLike("namecode", s);
    // The outer parentheses in this and the other branches hold the or-chain together. Since "and"
    // binds tighter than "or", without them the useflag test appended later would apply to the
    // last like alone, and stopped rows would be listed.
    if (kind == LookupFrameKind::TwoList && is("aa_goods"))
        return " (" + OldLike("tablecode", s) + " or  (" + nameOrInitials + ") or " + OldLike("goodsmodal", s)
            + "  or " + OldLike("providerno", s) + " or " + OldLike("texture_name", s) + " or "
            + OldLike("parea_name", s) + " or " + OldLike("unit_name", s) + " or " + OldLike("brand_name", s)
            + " or " + OldLike("color_name", s) + " or " + OldLike("barcode", s) + " or " + OldLike("remark", s) + ")";
    if (kind == LookupFrameKind::TwoList && is("aa_company"))
        return " ((" + nameOrInitials + ") or " + OldLike("tablecode", s) + " or " + OldLike("linkman", s) + " or "
            + OldLike("phone", s) + " or " + OldLike("adr", s) + ")";
    if (kind == LookupFrameKind::TwoList && is("aa_staff"))
        return " ((" + nameOrInitials + ") or " + OldLike("tablecode", s) + " or " + OldLike("phone", s) + " or "
            + OldLike("adr", s) + " or " + OldLike("remark", s) + ")";
    return " (" + OldLike("name", s) + " or " + OldLike("namecode", s) + ")";
}

// search must be a complete condition, as OldSearchCondition returns it. extraFilter is appended
// without parentheses, so one that contains "or" would have to bring its own.
QString OldLoadFilter(const QString& search, const QString& extraFilter)
{
    QString filter = search + QStringLiteral(" and a.useflag=0");
    if (!extraFilter.isEmpty())
        filter += " and " + extraFilter;
    return filter;
}

// The keys of every page of a lookup's list, pages of pageSize rows.
QStringList Keys(const std::function<LoadTotals(const Database&, RowSet&, int)>& load, const QString& key,
                 int pageSize)
{
    const Database db = App().pagedDatabase().withPageSize(pageSize);
    QStringList keys;
    // Page 1 is loaded before pageCount is known, so a search that finds nothing ends after one
    // load. With a pageCount of 3 the pages 1, 2 and 3 are read and their keys joined in that
    // order.
    for (int page = 1;; ++page) {
        RowSet rows;
        const LoadTotals totals = load(db, rows, page);
        EXPECT_TRUE(totals.ok) << totals.error.toStdString();
        for (int r = 0; r < rows.rowCount(); ++r)
            keys << rows.text(r, key);
        if (page >= totals.pageCount)
            break;
    }
    return keys;
}

// One lookup to compare. extraFilter is SQL text used on both sides: pasted into the old filter,
// and wrapped by SqlCondition::fixed for the bound one. An empty string means no extra filter.
struct Lookup {
    LookupFrameKind kind;
    const char* table;
    const char* key;
    const char* extraFilter;
};

// Goods, customers and departments appear under both frame kinds, because the kind can change the
// searched columns. Staff appear with and without zg_flag=1, so that a search is also compared
// when an extra filter narrows it.
const Lookup kLookups[] = {
    {LookupFrameKind::OneList, "aa_unit", "unitid", ""},
    {LookupFrameKind::OneList, "aa_department", "departmentid", ""},
    {LookupFrameKind::OneList, "aa_goods", "goodsid", ""},
    {LookupFrameKind::OneList, "aa_company", "companyid", ""},
    {LookupFrameKind::TwoList, "aa_goods", "goodsid", ""},
    {LookupFrameKind::TwoList, "aa_company", "companyid", ""},
    {LookupFrameKind::TwoList, "aa_staff", "staffid", ""},
    {LookupFrameKind::TwoList, "aa_staff", "staffid", "zg_flag=1"},
    {LookupFrameKind::TwoList, "aa_department", "departmentid", ""},
};

class LookupSearches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows hold near misses for the wildcards and stopped rows that would match. For
        // example, "a_b" in the two-list staff lookup matches 902 (a_b) and 904 (axb); with
        // zg_flag=1 only 904 remains. Among the units it matches 903 and 905, but 905 is stopped
        // and drops out.
        dbs.execData(
            "insert into aa_unit(unitid,name,namecode,useflag) values (901,'螺丝盒','LSH',0),(902,'50% 箱','X',0),"
            " (903,'a_b','AB',0),(904,'O''Neil','on',0),(905,'axb','Ax',1),(906,'c:\\t','CT',0);"
            "insert into aa_department(departmentid,name,namecode,useflag) values (901,'五金部','WJB',0),"
            " (902,'O''Neil 部','ONB',0),(903,'a%b','X',0),(904,'停用 a_b','TY',1);"
            "insert into aa_goods(goodsid,name,namecode,tablecode,goodsmodal,providerno,texture_name,parea_name,"
            "unit_name,brand_name,color_name,barcode,remark,useflag) values"
            " (901,'O''Neil 螺丝','ONLS','G1','M8','P1','钢','北京','个','A','黑','690001','',0),"
            " (902,'ring 50% off','R','G2','a_b','P2','铜','上海','只','B','白','690002','c:\\tmp',0),"
            " (903,'ring 500 off','R','G3','axb','P3','','','','','','690003','50 percent',1),"
            " (904,'plain','P','G4','','','','','','','','','it''s here',0),"
            " (905,'X-ray','XR','G5','x','','','','','','','','',0),"
            " (906,'back\\slash','BS','G6','','','','','','','','','a b',0),"
            " (907,'五金 NEIL','WJ','G_7','','','','','','','','','',0);"
            "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,useflag) values"
            " (901,'O''Neil','ON','K1','张三','139','中山路 50%',0),(902,'a_b 公司','ABGS','K2','李四','136','x',1),"
            " (903,'plain','P','K3','','','c:\\t',0),(904,'北京五金','BJWJ','K%4','neil','010','',0),"
            " (905,'螺丝厂','LSC','K5','','','axb',0);"
            "insert into aa_staff(staffid,name,namecode,tablecode,phone,adr,remark,zg_flag,useflag) values"
            " (901,'O''Neil','ON','YG5','139','50%','',1,0),(902,'a_b','AB','YG6','x','','c:\\t',0,0),"
            " (903,'王五','WW','YG7','','','螺丝',1,0),(904,'axb','X','YG_8','','五金','',1,0),"
            " (905,'停用','TY','YG9','x','','',1,1);");
    }
    // GoogleTest builds a new fixture object for each test, so dbs is constructed before SetUp
    // inserts the rows.
    TestDatabases dbs;
};

} // namespace

TEST_F(LookupSearches, FindWhatTheirConditionTextsFound)
{
    for (const Lookup& l : kLookups)
        for (const QString& needle : kNeedles) {
            const QString old = OldLoadFilter(OldSearchCondition(l.kind, l.table, needle), l.extraFilter);
            const SqlCondition typed = LookupLoadFilter(LookupSearch(l.kind, l.table, needle),
                                                        SqlCondition::fixed(l.extraFilter));
            // With two rows a page, a search that finds three or more rows runs over several
            // pages, so the page breaks are compared as well. At 30 the rows inserted for a table,
            // seven at most, fit on one page.
            for (int pageSize : {2, 30}) {
                const QStringList expected = Keys(
                    [&](const Database& db, RowSet& rows, int page) {
                        // The alias a is required by the "a." columns in the old text. The
                        // ascending key order has to match that of LoadLookupRows, because the key
                        // lists are compared in order, not as sets.
                        return LoadRows(db, rows, QueryMode::Paged, QLatin1String(l.table) + " a", "*",
                                        QLatin1String(l.key) + " asc", false, l.key, page, old);
                    },
                    l.key, pageSize);
                const QStringList found = Keys(
                    [&](const Database& db, RowSet& rows, int page) {
                        return LoadLookupRows(db, rows, l.table, "*", l.key, typed, page);
                    },
                    l.key, pageSize);
                EXPECT_EQ(found, expected) << l.table << " " << int(l.kind) << " " << l.extraFilter << " needle '"
                                           << needle.toStdString() << "' page size " << pageSize;
            }
        }
}

// The search without wildcards goes through the text index where it holds the
// columns (customers); "%" and "_" the user typed keep it to the likes.
TEST_F(LookupSearches, TextIndexNarrowsOnlySearchesWithoutWildcards)
{
    const Database db = App().pagedDatabase();
    const SqlCondition customers = LookupSearch(LookupFrameKind::TwoList, "aa_company", "Neil");
    ASSERT_EQ(customers.textSearches().size(), 1);
    EXPECT_EQ(customers.textSearches().first().needle, "Neil");
    // Answering the text search with an empty condition leaves the likes by themselves, which is
    // the baseline for the two comparisons below.
    const SqlCondition likesAlone = customers.resolved([](const TextSearch&) { return SqlCondition(); });
    if (TestsRunOnServer())
        EXPECT_EQ(WithTextIndex(db, customers).text(), likesAlone.text()); // no text index: the likes answer alone
    else
        EXPECT_NE(WithTextIndex(db, customers).text(), likesAlone.text()); // the index narrowed it

    for (const char* wildcard : {"50%", "a_b", "%", "_"})
        for (const Lookup& l : kLookups)
            EXPECT_TRUE(LookupSearch(l.kind, l.table, wildcard).textSearches().isEmpty())
                << l.table << " " << wildcard;
    // A quote is no wildcard, so "O'N" still carries a text search. An empty needle gives an empty
    // condition, where the old text had 1=1.
    EXPECT_EQ(LookupSearch(LookupFrameKind::OneList, "aa_goods", "O'N").textSearches().size(), 1);
    EXPECT_TRUE(LookupSearch(LookupFrameKind::TwoList, "aa_goods", "").isEmpty());
}
