// The lists' typed requests find the rows their condition texts found: for
// each search item, filter and date node, the condition as the windows wrote
// it (quoted literals, the like wildcards escaped) against the request core
// now binds, over rows and needles that hold quotes, "%", "_" and "\".

#include "core/admin/operation_log.h"
#include "core/db/load_rows.h"
#include "core/master/customer_record.h"
#include "core/master/goods_record.h"
#include "core/master/master_list_logic.h"
#include "core/master/master_sources.h"
#include "core/master/staff_record.h"
#include "core/receipts/bill_query.h"
#include "core/receipts/receipt_queries.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// The needles every search is tried with.
const QStringList kNeedles{"'", "%", "_", "\\", "50%", "a_b", "O'N", "c:\\t", "x", "X", "螺丝", "', 1=1 or '", ""};

// The condition texts the windows built before.
QString OldLikeAny(const QStringList& columns, const QString& text)
{
    // Joins one like per column with "or". The parentheses matter because callers append " and
    // ..." to the result: without them, in "x or y and z" the z would restrict y alone. The
    // leading blank lets the text follow other SQL directly.
    QStringList parts;
    for (const QString& c : columns)
        parts << LikeContains(c, text);
    return " (" + parts.join(QStringLiteral(" or ")) + ")";
}

QString OldNameOrInitials(const QString& text)
{
    // These are the columns of search item 2 in the goods and staff lists, so the filter test can
    // set this text against the typed condition of that item.
    return OldLikeAny({"a.name", "a.namecode"}, text);
}

// " 1=1" for an empty text, else the item's columns (the name item stands for
// the name and its initials), as the goods, customer and staff lists wrote them.
QString OldSearch(const QVector<QStringList>& itemColumns, int item, const QString& text)
{
    // An empty text must not become a like with an empty needle: a like on a NULL column is never
    // true, so rows with missing values would drop out. The constant condition keeps all rows and
    // still lets " and ..." follow.
    if (text.isEmpty())
        return QStringLiteral(" 1=1");
    // The item is used directly as an index, so it must lie within the column lists; the calling
    // loop runs over exactly these.
    return OldLikeAny(itemColumns[item], text);
}

QString OldRegisterSearch(int item, const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral(" 1=1");
    // Takes bare column names and puts the alias a in front of each, then joins them like the
    // other lists do.
    const auto any = [&](const QStringList& columns) {
        QStringList qualified;
        for (const QString& c : columns)
            qualified << "a." + c;
        return OldLikeAny(qualified, text);
    };
    // Searches the detail lines of a receipt. The subquery asks whether the receipt has a matching
    // line, so a receipt with two matching lines is still found once, where a join would return it
    // twice.
    const auto lines = [&](const char* column) {
        return " a.saleid in (select x.saleid from ss_saledetail x where "
            + LikeContains("x." + QString::fromLatin1(column), text) + ")";
    };
    // Columns for items 5 to 13, reached as item - 5: item 5 reads zg_name at index 0 and item 13
    // reads m_remark at index 8. Adding or moving an entry shifts the items behind it.
    static const char* const singles[] = {"zg_name",   "kj_name", "skr_name", "ywy_name", "department_name",
                                          "skfs_name", "zfdate",  "zf_name",  "m_remark"};
    // Items 0 and 4 look at several columns, 14 to 16 at the detail lines, the others at one
    // column each. Items must stay within 0 to 16, because the default branch does not check its
    // index.
    switch (item) {
    case 0: return any({"billcode", "billdate", "kh_name", "linkman", "phone", "adr", "m_remark"});
    case 1: return " " + LikeContains("a.billcode", text);
    case 2: return " " + LikeContains("a.billdate", text);
    case 3: return " " + LikeContains("a.op_name", text);
    case 4: return any({"kh_name", "linkman", "phone", "adr"});
    case 14: return lines("tablecode");
    case 15: return lines("name");
    case 16: return lines("goodsmodal");
    default: return " " + LikeContains("a." + QString::fromLatin1(singles[item - 5]), text);
    }
}

// The keys a load finds, page by page when pageSize > 0 (a paged statement
// holds its condition twice from the second page on).
QStringList Keys(const std::function<LoadTotals(const Database&, RowSet&, QueryMode, int)>& load,
                 const QString& keyColumn, int pageSize)
{
    QStringList keys;
    // A page size of 0 stands for a plain load with the database as it is; a positive size gives a
    // copy with that page size and switches to paged mode.
    const Database db = pageSize > 0 ? App().pagedDatabase().withPageSize(pageSize) : App().pagedDatabase();
    const QueryMode mode = pageSize > 0 ? QueryMode::Paged : QueryMode::Plain;
    // Collects the keys over all pages in the order they arrive. Five rows in pages of two take
    // three rounds, with 2, 2 and 1 keys.
    for (int page = 1;; ++page) {
        RowSet rows;
        const LoadTotals totals = load(db, rows, mode, page);
        EXPECT_TRUE(totals.ok);
        for (int r = 0; r < rows.rowCount(); ++r)
            keys << rows.text(r, keyColumn);
        // A plain load has everything after one round. In paged mode the number of pages comes
        // from the load itself, and "greater or equal" also ends the loop after the first page
        // when the count is 0.
        if (mode == QueryMode::Plain || page >= totals.pageCount)
            break;
    }
    return keys;
}

// Both loads find the same keys, plain and in pages of two.
void ExpectSameRows(const std::function<LoadTotals(const Database&, RowSet&, QueryMode, int)>& old,
                    const std::function<LoadTotals(const Database&, RowSet&, QueryMode, int)>& typed,
                    const QString& keyColumn, const std::string& what)
{
    // A page size of two is small enough for the few seeded rows to spread over several pages, so
    // the statements for later pages are run as well.
    for (int pageSize : {0, 2}) {
        // The lists are compared as they are, so a different order, a repeated key or a row lost
        // between two pages fails just like a wrong match.
        const QStringList expected = Keys(old, keyColumn, pageSize);
        EXPECT_EQ(Keys(typed, keyColumn, pageSize), expected) << what << " page size " << pageSize;
    }
}

// The same over a master source: the old condition text against the typed one.
void ExpectSameMasterRows(const MasterSource& source, const QString& old, const SqlCondition& typed,
                          const std::string& what)
{
    // The two loaders differ in the type of their last argument alone, text against SqlCondition,
    // which selects the overload. They capture by reference, which holds because ExpectSameRows
    // has finished with them when it returns.
    ExpectSameRows(
        [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
            return LoadMasterRows(db, rows, source, mode, {}, page, old);
        },
        [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
            return LoadMasterRows(db, rows, source, mode, {}, page, typed);
        },
        source.keyColumn, what);
}

class ListRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows come in near pairs that expose an unescaped wildcard. Read as a pattern, 50%
        // would also find "500 off", a_b would also find axb, and the level 00_ would also take in
        // 001. Quotes are doubled for SQL, and a double backslash in the C++ text is one backslash
        // in the data.
        dbs.execData(
            "insert into aa_goodstype(goodstypeid,name,parentid,levelcode,tablecode) values"
            " (1,'五金',-1,'001','001'),(2,'螺丝',1,'001001','001001'),(3,'其他',-1,'00_','00_');"
            "insert into aa_goods(goodsid,name,namecode,tablecode,goodsmodal,providerno,texture_name,parea_name,"
            "unit_name,brand_name,color_name,barcode,remark,useflag,goodstypeid) values"
            " (1,'O''Neil 螺丝','ONLS','G1','M8','P1','钢','北京','个','A','黑','690001','',0,2),"
            " (2,'ring 50% off','R','G2','a_b','P2','铜','上海','只','B','白','690002','c:\\tmp',0,1),"
            " (3,'ring 500 off','R','G3','axb','P3','','','','','','690003','50 percent',1,3),"
            " (4,'plain','P','G4','','','','','','','','','it''s here',1,0),"
            " (5,'X-ray','XR','G5','x','','','','','','','','',0,2),"
            " (6,'back\\slash','BS','G6','','','','','','','','','',0,1);"
            "insert into aa_companytype(companytypeid,name,parentid,levelcode,tablecode) values"
            " (1,'批发',-1,'01','01'),(2,'华北',1,'0101','0101');"
            "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,remark,companytypeid,useflag)"
            " values (1,'O''Neil','ON','K1','张三','139','中山路 50%','',2,0),"
            " (2,'a_b 公司','ABGS','K2','李四','136','x','it''s',1,1),(3,'plain','P','K3','','','','c:\\t',0,0);"
            "insert into aa_staff(staffid,name,namecode,tablecode,phone,adr,remark,department_name,useflag) values"
            " (5,'O''Neil','ON','YG5','139','50%','','销售''部',0),(6,'a_b','AB','YG6','x','','c:\\t','',1),"
            " (7,'王五','WW','YG7','','','','销售''部',0);");
        // Dates are counted back from today, so the nodes for today and yesterday have rows on
        // whatever day the tests run. A date 400 days back always lies in an earlier year. Which
        // of the other nodes find rows depends on the day, which does no harm because both ways of
        // asking are compared with each other and not with a fixed list.
        const QDate today = QDate::currentDate();
        const auto day = [&](int daysAgo) { return today.addDays(-daysAgo).toString("yyyy-MM-dd"); };
        dbs.execData(
            QStringLiteral(
                "insert into ss_sale(saleid,billcode,billdate,kh_name,linkman,phone,adr,m_remark,op_name,zg_name,"
                "billstate,zf_name) values"
                " (1,'A1','%1','O''Neil','张三','139','x','50%','管理员','a_b',0,NULL),"
                " (2,'A_2','%2','北京五金','李四','','','c:\\t','张三','',2,'管理员'),"
                " (3,'A3','%3','X 公司','','','','','王五','O''N',0,NULL),"
                " (4,'A%4','%4','老客户','赵六','','a_b','','王五','',1,NULL);"
                "insert into ss_saledetail(saledetailid,saleid,tablecode,name,goodsmodal) values"
                " (1,1,'G1','螺丝','M8'),(2,3,'G2','ring 50% off','a_b'),(3,4,'G1','O''Neil 螺丝','x'),"
                " (4,2,'G_6','back\\slash','');"
                "insert into xt_log(logid,op_name,opdate,opcontent,billcode,logflag,billid) values"
                " (1,'管理员','%1 08:00:00','新增 50%','A1',0,1),(2,'张三','%2 09:00:00','作废','A_2',0,2),"
                " (3,'O''Neil','%3 10:00:00','it''s','A3',0,3),(4,'王五','%4 11:00:00','a_b','A%4',0,4);")
                .arg(day(0), day(1), day(8), day(400)));
    }
    TestDatabases dbs;
};

} // namespace

TEST_F(ListRequests, MasterListSearchesFindWhatTheirTextsFound)
{
    // Each entry pairs a list's source and old column sets with the function that builds its typed
    // condition. The position in the column sets is the item number, so the order must match the
    // items. Item 0 searches several columns at once; for customers it leaves out the remark, for
    // goods and staff it includes it.
    const struct {
        const char* list;
        const MasterSource& source;
        QVector<QStringList> columns; // of each item, as the lists wrote them
        std::function<std::optional<SqlCondition>(int, const QString&)> typed;
    } lists[] = {
        {"goods", GoodsSource(),
         {{"a.tablecode", "a.name", "a.namecode", "a.goodsmodal", "a.providerno", "a.texture_name", "a.parea_name",
           "a.unit_name", "a.brand_name", "a.color_name", "a.barcode", "a.remark"},
          {"a.tablecode"}, {"a.name", "a.namecode"}, {"a.goodsmodal"}, {"a.providerno"}, {"a.texture_name"},
          {"a.parea_name"}, {"a.unit_name"}, {"a.brand_name"}, {"a.color_name"}, {"a.barcode"}, {"a.remark"}},
         GoodsSearchCondition},
        {"customers", CustomerSource(),
         {{"a.name", "a.namecode", "a.tablecode", "a.linkman", "a.phone", "a.adr"}, {"a.tablecode"},
          {"a.name", "a.namecode"}, {"a.linkman"}, {"a.phone"}, {"a.adr"}, {"a.remark"}},
         CustomerSearchCondition},
        {"staff", StaffSource(),
         {{"a.name", "a.namecode", "a.tablecode", "a.phone", "a.adr", "a.remark"}, {"a.tablecode"},
          {"a.name", "a.namecode"}, {"a.phone"}, {"a.adr"}, {"a.remark"}},
         StaffSearchCondition},
    };
    for (const auto& list : lists) {
        // Runs over the items that have columns. The customers' item 7, which has no condition,
        // lies just beyond and is not reached. The three lists have 12, 7 and 6 items, which with
        // 13 needles makes 325 comparisons, each done plain and paged.
        for (int item = 0; item < list.columns.size(); ++item) {
            for (const QString& needle : kNeedles) {
                const QString old = OldSearch(list.columns, item, needle);
                const std::optional<SqlCondition> typed = list.typed(item, needle);
                // Ends the test before an empty optional is dereferenced below; an EXPECT would
                // let it run on.
                ASSERT_TRUE(typed.has_value()) << list.list << item;
                // The label carries list, item and needle, because one failing combination among
                // hundreds could not be found from the keys alone.
                ExpectSameMasterRows(list.source, old, *typed,
                                     std::string(list.list) + " item " + std::to_string(item) + " needle "
                                         + needle.toStdString());
            }
        }
    }
}

TEST_F(ListRequests, MasterListFiltersFindWhatTheirTextsFound)
{
    // Status and category (goods) or department (staff) with and without a search.
    for (const QString& needle : {QString(), QStringLiteral("o'n"), QStringLiteral("50%"), QStringLiteral("_")}) {
        for (StatusFilter status : {StatusFilter::All, StatusFilter::InUse, StatusFilter::Stopped}) {
            // The empty level stands for no category. The level 001 has the child 001001, so goods
            // of the lower level take part too, and 00_ is a level code that is itself a pattern
            // unless it is escaped.
            for (const QString& level : {QString(), QStringLiteral("001"), QStringLiteral("001001"),
                                         QStringLiteral("00_")}) {
                // The old condition is put together by appending parts to the search. It begins
                // with 1=1 when there is no needle, so the parts that follow always have something
                // to attach to.
                const QString old = (needle.isEmpty() ? QStringLiteral(" 1=1") : OldNameOrInitials(needle))
                    + StatusCondition(status) + CategoryCondition(level);
                MasterListFilter filter;
                // Item 2 searches name and initials, the same columns as OldNameOrInitials. The
                // dereference relies on this item giving a condition for an empty needle as well.
                filter.search = *GoodsSearchCondition(2, needle);
                filter.status = status;
                filter.categoryLevel = level;
                const SqlCondition typed = MasterListCondition(filter);
                ExpectSameMasterRows(GoodsSource(), old, typed,
                                     "goods " + needle.toStdString() + " level " + level.toStdString());
            }
            // No value and an empty value mean different things: without a value the department is
            // not restricted, while an empty name asks for staff whose department is empty, such
            // as staff 6. Treating the two alike would fail here.
            for (const std::optional<QString>& department :
                 {std::optional<QString>(), std::optional<QString>("销售'部"), std::optional<QString>("")}) {
                // The department is compared for equality, so its wildcards need no escaping, but
                // the quote in the name has to be doubled by SqlQuote.
                const QString old = (needle.isEmpty() ? QStringLiteral(" 1=1") : OldNameOrInitials(needle))
                    + StatusCondition(status)
                    + (department ? " and a.department_name='" + SqlQuote(*department) + "'" : QString());
                MasterListFilter filter;
                filter.search = *StaffSearchCondition(2, needle);
                filter.status = status;
                filter.departmentName = department;
                const SqlCondition typed = MasterListCondition(filter);
                ExpectSameMasterRows(StaffSource(), old, typed, "staff " + needle.toStdString());
            }
        }
    }
}

TEST_F(ListRequests, GoodsPickingFindsWhatItsTextFound)
{
    for (const QString& needle : kNeedles) {
        for (const QString& level : {QString(), QStringLiteral("001"), QStringLiteral("00_")}) {
            // Picking searches seven columns: code, name, initials, model, provider number,
            // barcode and remark. The name part brings its own parentheses, and the outer pair
            // keeps the category and useflag parts below from binding to the last "or" alone.
            const QString search = needle.isEmpty()
                ? QStringLiteral(" 1=1")
                : " (" + LikeContains("a.tablecode", needle) + " or " + OldNameOrInitials(needle) + " or "
                    + LikeContains("a.goodsmodal", needle) + "  or " + LikeContains("a.providerno", needle) + " or "
                    + LikeContains("a.barcode", needle) + " or " + LikeContains("a.remark", needle) + ")";
            // Goods 3 and 4 have useflag 1 and must not be offered, whatever the needle finds.
            const QString old = search + CategoryCondition(level) + QStringLiteral(" and a.useflag=0");
            // The typed side is given just needle and level, so it has to add the restriction to
            // useflag 0 by itself for the rows to agree.
            const SqlCondition typed = GoodsPickingCondition(needle, level);
            ExpectSameMasterRows(GoodsSource(), old, typed,
                                 "picking " + needle.toStdString() + " level " + level.toStdString());
        }
    }
}

TEST_F(ListRequests, RegisterFindsWhatItsTextFound)
{
    // The captions are handed unchanged to both the old date condition and the typed filter, so
    // they must be spelled as those functions expect. The empty one stands for no node.
    const QStringList nodes{"", "今日", "昨日", "本周", "上周", "本月", "上月", "今年", "去年", "已作废"};
    // The last search item is left out; the others must give a condition for each needle, because
    // the result is dereferenced below without a check.
    for (int item = 0; item < BillQuerySearchItems().size() - 1; ++item) {
        for (const QString& needle : kNeedles) {
            for (const QString& node : nodes) {
                // The node's condition is appended with "and", which restricts the whole search
                // because the searches over several columns come in parentheses.
                const QString old = OldRegisterSearch(item, needle)
                    + (node.isEmpty() ? QString() : " and " + DateRangeCondition(node, "billdate"));
                const ReceiptRegisterFilter typed{*BillQuerySearchCondition(item, needle), node};
                ExpectSameRows(
                    [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
                        // The column list has to contain saleid, since Keys reads the key from the
                        // loaded rows by that name.
                        return LoadReceiptRegister(db, rows, mode, "saleid,billcode", page, old);
                    },
                    [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
                        return LoadReceiptRegister(db, rows, mode, "saleid,billcode", page, typed);
                    },
                    "saleid",
                    "register item " + std::to_string(item) + " needle " + needle.toStdString() + " node "
                        + node.toStdString());
            }
        }
    }
}

TEST_F(ListRequests, OperationLogFindsWhatItsTextFound)
{
    for (const QString& needle : kNeedles) {
        for (const QString& node : QStringList{"", "今日", "昨日", "本周", "上周", "本月", "今年", "去年"}) {
            // The empty needle becomes a constant condition here as well, so that entries with a
            // NULL column are not lost when nothing is searched for.
            QString old = needle.isEmpty() ? QStringLiteral("1=1")
                                           : "(" + OldLikeAny({"billcode", "opdate", "opcontent", "op_name"}, needle)
                    + ")";
            if (!node.isEmpty())
                old += " and " + DateRangeCondition(node, QStringLiteral("opdate"));
            const MasterSource& log = OperationLogSource();
            const OperationLogFilter typed{needle, node};
            ExpectSameRows(
                [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
                    // The old side is loaded straight from the parts of the log's source, with its
                    // own order. LoadOperationLog has to use the same order, because the key lists
                    // are compared position by position.
                    return LoadRows(db, rows, mode, log.from, log.columns, log.order, true, log.keyColumn, page, old);
                },
                [&](const Database& db, RowSet& rows, QueryMode mode, int page) {
                    // The typed side receives needle and node as they were entered and builds the
                    // condition itself, so this covers the choice of columns as well as the
                    // binding.
                    return LoadOperationLog(db, rows, mode, page, typed);
                },
                "logid", "log needle " + needle.toStdString() + " node " + node.toStdString());
        }
    }
}

TEST(SqlConditionText, NumbersItsValuesInOrderAndKeepsThemOutOfTheText)
{
    // Needs no database: it looks at the text and values a condition would hand over. The
    // condition nests an "or" inside an "and" to show how parts with values of their own are
    // joined.
    const SqlCondition c = SqlCondition::compare("a.name", "=", "O'Neil")
        && SqlCondition::anyOf({SqlCondition::like("a.remark", "%50\\%%"), SqlCondition::in("a.id", {1, 2})});
    // The numbers run on through the joined parts: the name takes ?1, the like ?2 and the two list
    // entries ?3 and ?4. The values stand in the same order, so ?3 is bound to the third value, 1.
    // A part that kept its own count would bind the wrong value.
    EXPECT_EQ(c.text(), "(a.name = ?1) and (((a.remark like ?2 escape '\\') or (a.id in (?3,?4))))");
    EXPECT_EQ(c.values(), (QVariantList{"O'Neil", "%50\\%%", 1, 2}));
    EXPECT_FALSE(c.text().contains("Neil"));
    // No condition holds for every row; an empty part of "or" makes the whole hold.
    EXPECT_TRUE((SqlCondition{} && SqlCondition{}).isEmpty());
    // Something that holds for all rows, joined by "or" with a.x=1, still holds for all rows, so
    // the result is the empty condition and a.x=1 disappears.
    EXPECT_TRUE(SqlCondition::anyOf({SqlCondition::fixed("a.x=1"), SqlCondition{}}).isEmpty());
    // Nothing can be in an empty list, so this must match no row. It must not become the empty
    // condition, which would match all of them.
    EXPECT_EQ(SqlCondition::in("a.id", {}).text(), "1=0");
    // The same text with other values is another filter for what is kept about it.
    EXPECT_NE(SqlCondition::compare("a", "=", "x").cacheKey(), SqlCondition::compare("a", "=", "y").cacheKey());
}
