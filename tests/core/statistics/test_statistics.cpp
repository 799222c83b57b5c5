#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/master/master_list_logic.h"
#include "ui/state/app.h"
#include "core/grids/grid_layout.h"
#include "core/statistics/statistics_filter.h"
#include "core/statistics/statistics_queries.h"
#include "support/summary_totals.h"
#include "support/test_databases.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stands in for the current day so that the default filter covers December 2026 whenever the tests
// run. It is also the day R003 was voided, which the void date test relies on.
const QDate kToday(2026, 12, 13);

// Five receipts of November and December 2026; R003 was voided on the
// afternoon of the 13th, R005 has no lines, and one line has lost its receipt. Hand-computed totals are in the tests.
class Statistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several values are chosen to expose wrong matching: the remarks a_b and axb differ only
        // where an unescaped underscore would match both, 50% holds a wildcard character, and
        // O'Neil holds a quote. Changing a quantity, amount or date here changes the expected
        // totals below.
        dbs.execData(QStringLiteral(
            "insert into ss_sale(saleid,billcode,billdate,kh_name,linkman,phone,adr,op_name,zg_name,kj_name,skr_name,"
            "ywy_name,department_name,skfs_name,m_remark,billstate,zfdate) values"
            " (1,'R001','2026-12-01','北京五金','张三','13800001111','北京路1号','管理员','张主管','李会计','王出纳',"
            "'赵业务','销售一部','现金','50% 定金',0,NULL),"
            " (2,'R002','2026-12-05','O''Neil','Tom','020-555','广州','管理员','张主管','李会计','王出纳',"
            "'钱业务','销售二部','转账','',0,NULL),"
            " (3,'R003','2026-12-10','北京五金','张三','13800001111','北京路1号','管理员','张主管','李会计','王出纳',"
            "'赵业务','销售一部','现金','',2,'2026-12-13 15:30:00'),"
            " (4,'R004','2026-11-20','上海电器','王五','021-777','上海','管理员','张主管','李会计','王出纳',"
            "'赵业务','销售一部','现金','',0,NULL),"
            " (5,'R005','2026-12-12','上海电器','王五','021-777','上海','管理员','张主管','李会计','王出纳',"
            "'赵业务','销售一部','现金','',0,NULL);"
            "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,amt,d_remark) values"
            " (1,1,'G001','螺丝',10,5.5,'a_b'),(2,1,'G002','电钻',1,300,'axb'),(3,2,'G001','螺丝',4,2.2,''),"
            " (4,3,'G003','锤子',2,40,''),(5,4,'G001','螺丝',100,55,''),"
            // A line whose receipt is gone.
            " (6,99,'G009','钳子',1,9,'');"));
    }

    // by_name -> "qty/amt" of a summary run.
    std::map<QString, QString> summary(const StatisticsFilter& filter, int kind = 0)
    {
        RowSet rows;
        // The kind selects the grouping: 0 is product code, 2 customer and 9 month. False leaves
        // out the additional split by month.
        const Outcome outcome = LoadStatistics(App().database, rows, SummaryStatisticsStatement(kind, false, filter));
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed load is
        // recorded here and the helper carries on.
        EXPECT_TRUE(outcome.isOk()) << outcome.message().toStdString();
        return SummaryTotals(rows);
    }

    // Returns "billcode:tablecode" per line in the order the statement delivers them, so comparing
    // lists checks the sorting too. A line without a receipt has an empty first half, as in
    // ":G009".
    QStringList detailCodes(const StatisticsFilter& filter)
    {
        RowSet rows;
        EXPECT_TRUE(LoadStatistics(App().database, rows, DetailStatisticsStatement(filter)).isOk());
        QStringList codes;
        for (int r = 0; r < rows.rowCount(); ++r)
            codes << rows.text(r, "billcode") + ":" + rows.text(r, "tablecode");
        return codes;
    }

    // GoogleTest constructs a new fixture for every test, so this member is new each time too.
    // SetUp inserts the same fixed ids again, and rows left from an earlier test would spoil the
    // totals.
    TestDatabases dbs;
};

using Totals = std::map<QString, QString>;

// The condition as the statistics windows wrote it before their values were
// bound (literals quoted into the text): kept only as the reference the bound
// condition must find the same rows as.
QString QuotedStatisticsCondition(const StatisticsFilter& filter)
{
    static const struct {
        const char* column;
        bool contains;
    } rules[kStatisticsTextCount] = {
        {"b.billcode", true},  {"b.op_name", false},         {"b.kh_name", false},   {"b.linkman", true},
        {"b.phone", true},     {"b.adr", true},              {"b.zg_name", false},   {"b.kj_name", false},
        {"b.skr_name", false}, {"b.ywy_name", false},        {"b.department_name", false},
        {"b.skfs_name", false}, {"b.m_remark", true},        {"a.tablecode", true},  {"a.name", true},
        {"a.d_remark", true},
    };
    const auto day = [](const QDate& d) { return '#' + d.toString(QStringLiteral("yyyy-MM-dd")) + '#'; };
    const auto range = [&](const QString& column, const StatisticsDateRange& r) {
        return " and " + column + ">=" + day(r.from) + " and " + column + "<" + day(r.to.addDays(1));
    };
    QString condition = QStringLiteral("1=1");
    if (filter.billDate.checked)
        condition += range(QStringLiteral("b.billdate"), filter.billDate);
    if (filter.voidDate.checked)
        condition += range(QStringLiteral("b.zfdate"), filter.voidDate);
    for (int i = 0; i < kStatisticsTextCount; ++i) {
        if (StatisticsText(i) == StatisticsText::Supervisor && filter.stateChecked) {
            if (filter.state == StatisticsState::NotVoided)
                condition += QStringLiteral(" and b.billstate=0");
            else if (filter.state == StatisticsState::Voided)
                condition += QStringLiteral(" and b.billstate=2");
        }
        const StatisticsTextCriterion& c = filter.texts[size_t(i)];
        if (!c.checked || c.text.isEmpty())
            continue;
        const QString column = QString::fromLatin1(rules[i].column);
        condition += rules[i].contains ? " and " + LikeContains(column, c.text)
                                       : " and " + column + "='" + SqlQuote(c.text) + "'";
    }
    return condition;
}

} // namespace

TEST_F(Statistics, OpeningShowsThisMonthsTotalsOfReceiptsNotVoided)
{
    const StatisticsFilter filter = DefaultStatisticsFilter(kToday);
    EXPECT_EQ(filter.billDate.from, QDate(2026, 12, 1));
    EXPECT_FALSE(filter.voidDate.checked);
    // G001 adds R001 and R002: 10 + 4 = 14 and 5.5 + 2.2 = 7.7. R003 is voided and R004 belongs to
    // November, so neither contributes.
    EXPECT_EQ(summary(filter), (Totals{{"G001", "14/7.7"}, {"G002", "1/300"}}));
    // By customer, both lines of R001 add up: 10 + 1 = 11 and 5.5 + 300 = 305.5. 上海电器 is absent
    // because its only December receipt has no lines.
    EXPECT_EQ(summary(filter, 2), (Totals{{"O'Neil", "4/2.2"}, {"北京五金", "11/305.5"}}));
    // Lines by receipt number, then product code; the receipt without lines gives nothing.
    EXPECT_EQ(detailCodes(filter), QStringList({"R001:G001", "R001:G002", "R002:G001"}));
}

TEST_F(Statistics, StateChoiceDecidesWhetherVoidedReceiptsCount)
{
    // The last case pairs an unchecked box with Voided and expects the same totals as All, which
    // shows that the state is ignored while its box is off.
    const struct {
        bool checked;
        StatisticsState state;
        Totals totals;
    } cases[] = {
        {true, StatisticsState::NotVoided, {{"G001", "14/7.7"}, {"G002", "1/300"}}},
        {true, StatisticsState::Voided, {{"G003", "2/40"}}},
        {true, StatisticsState::All, {{"G001", "14/7.7"}, {"G002", "1/300"}, {"G003", "2/40"}}},
        {false, StatisticsState::Voided, {{"G001", "14/7.7"}, {"G002", "1/300"}, {"G003", "2/40"}}},
    };
    for (const auto& c : cases) {
        StatisticsFilter filter = DefaultStatisticsFilter(kToday);
        filter.stateChecked = c.checked;
        filter.state = c.state;
        EXPECT_EQ(summary(filter), c.totals) << c.checked << int(c.state);
    }
}

TEST_F(Statistics, VoidDateRangeTakesItsLastDayWhole)
{
    StatisticsFilter filter = DefaultStatisticsFilter(kToday);
    filter.voidDate.checked = true;
    // The default filter leaves voided receipts out, so without this the void date range would
    // have nothing to find.
    filter.state = StatisticsState::Voided;
    // Voided at 15:30 on the last day of the range.
    EXPECT_EQ(detailCodes(filter), QStringList({"R003:G003"}));
    filter.voidDate.to = QDate(2026, 12, 12);
    EXPECT_TRUE(detailCodes(filter).isEmpty());
}

TEST_F(Statistics, RangeEndingBeforeItStartsFindsNothingWithoutError)
{
    StatisticsFilter filter = DefaultStatisticsFilter(kToday);
    filter.billDate.from = QDate(2026, 12, 13);
    filter.billDate.to = QDate(2026, 12, 1);
    // Both helpers also expect the load to succeed, so an empty result caused by a failed
    // statement would not pass.
    EXPECT_TRUE(summary(filter).empty());
    EXPECT_TRUE(detailCodes(filter).isEmpty());
}

TEST_F(Statistics, MonthSplitGivesOneRowPerMonthAndGroup)
{
    StatisticsFilter filter = DefaultStatisticsFilter(kToday);
    // Reaches back to November to bring in R004, giving the result a second month.
    filter.billDate.from = QDate(2026, 11, 1);
    for (const bool byMonthKind : {true, false}) {
        RowSet rows;
        // Kind 9 groups by month itself, so by_name repeats by_date and a month gives a single
        // row: 10 + 1 + 4 = 15 pieces and 5.5 + 300 + 2.2 = 307.7 for December.
        const int kind = byMonthKind ? 9 : 0;
        ASSERT_TRUE(LoadStatistics(App().database, rows, SummaryStatisticsStatement(kind, true, filter)).isOk());
        QStringList got;
        // QString::number keeps six significant digits by default, which hides the rounding tail
        // of a floating-point sum. Rows are compared in order: newest month first, then by group.
        for (int r = 0; r < rows.rowCount(); ++r)
            got << rows.text(r, "by_date") + " " + rows.text(r, "by_name") + " "
                    + QString::number(rows.number(r, "by_totalqty")) + " "
                    + QString::number(rows.number(r, "by_totalamt"));
        if (byMonthKind)
            EXPECT_EQ(got, QStringList({"2026-12 2026-12 15 307.7", "2026-11 2026-11 100 55"}));
        else
            EXPECT_EQ(got, QStringList({"2026-12 G001 14 7.7", "2026-12 G002 1 300", "2026-11 G001 100 55"}));
    }
    EXPECT_EQ(SummaryStatisticsTitle(9, true), "年月统计【按年月分组统计】");
    EXPECT_EQ(SummaryStatisticsTitle(2, false), "客户名称统计");
}

TEST_F(Statistics, TextCriteriaMatchLiterally)
{
    // The expected lines are those left after the default filter as well, so R00 does not bring in
    // the voided R003 or November's R004. A lone % taken as a wildcard would also match the empty
    // remark of R002.
    const struct {
        StatisticsText which;
        QString text;
        QStringList lines;
    } cases[] = {
        {StatisticsText::Customer, "O'Neil", {"R002:G001"}},
        {StatisticsText::Customer, "北京", {}}, // the customer name must be equal
        {StatisticsText::BillCode, "R00", {"R001:G001", "R001:G002", "R002:G001"}},
        {StatisticsText::ReceiptRemark, "50%", {"R001:G001", "R001:G002"}},
        {StatisticsText::ReceiptRemark, "%", {"R001:G001", "R001:G002"}},
        {StatisticsText::LineRemark, "a_b", {"R001:G001"}},
        {StatisticsText::GoodsName, "电", {"R001:G002"}},
        {StatisticsText::Phone, "555", {"R002:G001"}},
        {StatisticsText::Salesman, "钱业务", {"R002:G001"}},
        {StatisticsText::PaymentMethod, "现金", {"R001:G001", "R001:G002"}},
        // An empty text adds nothing even when checked.
        {StatisticsText::Linkman, "", {"R001:G001", "R001:G002", "R002:G001"}},
    };
    for (const auto& c : cases) {
        StatisticsFilter filter = DefaultStatisticsFilter(kToday);
        filter.text(c.which) = {true, c.text};
        EXPECT_EQ(detailCodes(filter), c.lines) << int(c.which) << " " << c.text.toStdString();
        // The same text while its box is unchecked changes nothing.
        filter.text(c.which).checked = false;
        // Three is the number of lines the default filter gives by itself: two of R001 and one of
        // R002.
        EXPECT_EQ(detailCodes(filter).size(), 3);
    }
    // Quotes and wildcards in every box at once are just text that matches nothing.
    StatisticsFilter all = DefaultStatisticsFilter(kToday);
    // An unescaped quote would end the SQL literal early and make the load fail, which the helpers
    // report.
    for (auto& t : all.texts)
        t = {true, "'%_\\"};
    EXPECT_TRUE(detailCodes(all).isEmpty());
    EXPECT_TRUE(summary(all).empty());
}

TEST_F(Statistics, ConditionFollowsThePanelOrder)
{
    StatisticsFilter filter = DefaultStatisticsFilter(kToday);
    filter.voidDate.checked = true;
    for (int i = 0; i < kStatisticsTextCount; ++i)
        filter.texts[size_t(i)] = {true, "x"};
    const SqlCondition bound = StatisticsCondition(filter);
    const QString condition = bound.text();
    const QStringList order{"b.billdate >=", "b.zfdate >=", "b.billcode", "b.op_name", "b.kh_name", "b.linkman",
                            "b.phone",      "b.adr",      "b.billstate=0", "b.zg_name", "b.kj_name", "b.skr_name",
                            "b.ywy_name",   "b.department_name", "b.skfs_name", "b.m_remark", "a.tablecode",
                            "a.name",       "a.d_remark"};
    // The values in the same order: the two ranges' days, then the texts,
    // as patterns where they are contained.
    QVariantList values{"2026-12-01", "2026-12-14", "2026-12-01", "2026-12-14"};
    for (const char* pattern : {"%x%", "x", "x", "%x%", "%x%", "%x%", "x", "x", "x", "x", "x", "x", "%x%", "%x%",
                                "%x%", "%x%"})
        values << QString::fromLatin1(pattern);
    EXPECT_EQ(bound.values(), values);
    qsizetype at = 0;
    for (const QString& piece : order) {
        const qsizetype next = condition.indexOf(piece, at);
        EXPECT_GE(next, at) << piece.toStdString() << " in " << condition.toStdString();
        at = std::max(at, next);
    }
}

TEST_F(Statistics, ResultLackingAGridColumnIsLoggedAndLeftEmpty)
{
    RowSet rows;
    const Outcome outcome = LoadStatistics(App().database, 
        rows, SummaryStatisticsStatement(0, false, DefaultStatisticsFilter(kToday)),
        {"by_name", "by_date"});
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(outcome.message().contains("by_date"));
    EXPECT_FALSE(rows.isOpen());
    QFile log(App().database.errorLog().pathOf(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains("统计结果缺少表格列：by_date"));

    // A statement the engine refuses fails the same way.
    StatisticsStatement broken = DetailStatisticsStatement(StatisticsFilter{});
    broken.filter = broken.filter && SqlCondition::fixed("no_such_column=1");
    EXPECT_EQ(LoadStatistics(App().database, rows, broken).kind(), Outcome::Kind::Failed);
}

TEST_F(Statistics, LineWithoutReceiptCountsOnlyWhileNothingNarrowsTheReceipts)
{
    // Unlike DefaultStatisticsFilter, a plain StatisticsFilter has no criterion switched on.
    StatisticsFilter none;
    EXPECT_EQ(summary(none).count("G009"), 1u);
    EXPECT_TRUE(detailCodes(none).contains(":G009"));
    // A criterion on the lines alone keeps it.
    none.text(StatisticsText::GoodsCode) = {true, "G009"};
    EXPECT_EQ(detailCodes(none), QStringList({":G009"}));
    // Any criterion on the receipts leaves it out, as the outer join's where part did.
    const struct {
        const char* what;
        std::function<void(StatisticsFilter&)> narrow;
    } cases[] = {
        {"bill dates", [](StatisticsFilter& f) { f.billDate = {true, QDate(2000, 1, 1), kToday}; }},
        {"state", [](StatisticsFilter& f) { f = StatisticsFilter{}; f.stateChecked = true; f.state = StatisticsState::NotVoided; }},
        {"customer", [](StatisticsFilter& f) { f.text(StatisticsText::Customer) = {true, "上海电器"}; }},
    };
    for (const auto& c : cases) {
        StatisticsFilter filter;
        c.narrow(filter);
        EXPECT_EQ(summary(filter).count("G009"), 0u) << c.what;
        EXPECT_TRUE(StatisticsLinesJoin(filter).contains("inner join")) << c.what;
    }
    // "全部" narrows nothing.
    StatisticsFilter all;
    // Only the box is checked and the state keeps its initial value, so a checked box alone must
    // not drop the line.
    all.stateChecked = true;
    EXPECT_EQ(summary(all).count("G009"), 1u);
}

// The detail rows read only the grid's columns, each from the table that has
// it (the line's own before its receipt's), and hold what every column would.
TEST_F(Statistics, DetailRowsReadOnlyTheShownColumnsWithTheSameValues)
{
    const StatisticsFilter filter; // every line, the one without a receipt too
    RowSet all;
    ASSERT_TRUE(LoadStatistics(App().database, all, DetailStatisticsStatement(filter)).isOk());
    const QStringList shown{"tablecode", "Name", "qty", "amt", "billcode", "kh_name", "billstate", "f1", "saleid", "qty"};
    RowSet narrow;
    ASSERT_TRUE(LoadStatistics(App().database, narrow, DetailStatisticsStatement(filter, shown), shown).isOk());
    EXPECT_EQ(narrow.columnCount(), 9); // qty once
    ASSERT_EQ(narrow.rowCount(), all.rowCount());
    for (int r = 0; r < all.rowCount(); ++r)
        for (const QString& column : shown)
            EXPECT_EQ(narrow.value(r, column), all.value(r, column)) << column.toStdString() << " row " << r;
    // The line without a receipt keeps its own key, not the missing receipt's.
    EXPECT_EQ(narrow.value(0, "saleid").toInt(), 99);

    // A column in neither table reads every column, and the check names what is missing.
    const QStringList unknown{"tablecode", "by_nothing"};
    RowSet rows;
    const Outcome outcome = LoadStatistics(App().database, rows, DetailStatisticsStatement(filter, unknown), unknown);
    EXPECT_EQ(outcome.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(outcome.message().contains("by_nothing"));
}

TEST_F(Statistics, BoundConditionFindsTheRowsTheQuotedOneFound)
{
    // Texts with quotes, wildcards, backslashes, Chinese and letters in both cases.
    dbs.execData(QStringLiteral(
        "insert into ss_sale(saleid,billcode,billdate,kh_name,linkman,phone,adr,op_name,m_remark,billstate) values"
        " (6,'r006','2026-12-02','abc','李_四','100%','C:\\dir','O''Neil','it''s 100%',0),"
        " (7,'R007','2026-12-03','ABC','李x四','1000','c:\\DIR','管理员','a\\b',0);"
        "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,amt,d_remark) values"
        " (7,6,'g001','Screw',1,1,'A_B'),(8,7,'G00_','screw',2,2,'a%b'),(9,7,'g\\1','螺丝刀',3,3,'x''y');"));
    const QStringList texts{"'", "%", "_", "\\", "O'Neil", "o'neil", "it's", "C:\\", "c:\\dir", "100%", "a_b",
                            "A_B", "李_四", "螺丝", "北京五金", "abc", "ABC", "r00", "G00_", "screw", "x'y", "a\\b"};
    std::vector<StatisticsFilter> filters;
    for (const StatisticsFilter& base : {DefaultStatisticsFilter(kToday), StatisticsFilter{}})
        for (int which = 0; which < kStatisticsTextCount; ++which)
            for (const QString& text : texts) {
                StatisticsFilter f = base;
                f.text(StatisticsText(which)) = {true, text};
                filters.push_back(f);
            }
    StatisticsFilter dated = DefaultStatisticsFilter(kToday);
    dated.voidDate.checked = true;
    dated.state = StatisticsState::Voided;
    filters.push_back(dated);
    StatisticsFilter every = DefaultStatisticsFilter(kToday);
    for (auto& t : every.texts)
        t = {true, "'%_\\"};
    filters.push_back(every);

    PooledConnection con = App().database.data();
    const auto ids = [&](const QString& sql, const QVariantList& values) {
        RowSet rows;
        con->query(sql, values, rows);
        QStringList found;
        for (int r = 0; r < rows.rowCount(); ++r)
            found << rows.value(r, 0).toString();
        return found;
    };
    int matching = 0;
    int empty = 0;
    for (const StatisticsFilter& f : filters) {
        const QString quoted = QuotedStatisticsCondition(f);
        const SqlCondition bound = StatisticsCondition(f);
        const StatisticsStatement detail = DetailStatisticsStatement(f);
        const QString head = "select a.saledetailid from " + detail.from + " where ";
        const QStringList expected = ids(head + quoted + " order by a.saledetailid", {});
        EXPECT_EQ(ids(head + detail.filter.textOrAll() + " order by a.saledetailid", detail.filter.values()), expected)
            << quoted.toStdString();
        (expected.isEmpty() ? empty : matching)++;

        // The load of the detail statement finds those lines.
        RowSet loaded;
        ASSERT_TRUE(LoadStatistics(App().database, loaded, detail).isOk()) << quoted.toStdString();
        QStringList loadedIds;
        for (int r = 0; r < loaded.rowCount(); ++r)
            loadedIds << loaded.text(r, "saledetailid");
        loadedIds.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        EXPECT_EQ(loadedIds, sortedExpected) << quoted.toStdString();

        // The summary statement is the quoted one's with the condition bound.
        const StatisticsStatement summary = SummaryStatisticsStatement(2, false, f);
        QString quotedFrom = summary.from;
        const qsizetype at = quotedFrom.indexOf(bound.textOrAll());
        ASSERT_TRUE(at >= 0 && at == quotedFrom.lastIndexOf(bound.textOrAll())) << summary.from.toStdString();
        quotedFrom.replace(bound.textOrAll(), quoted);
        RowSet reference;
        ASSERT_TRUE(LoadRows(App().database, reference, QueryMode::PlainUncounted, quotedFrom, summary.columns,
                             summary.order)
                        .ok);
        EXPECT_EQ(SummaryTotals(reference), this->summary(f, 2)) << quoted.toStdString();
    }
    // Both kinds of answer were compared.
    EXPECT_GT(matching, 50);
    EXPECT_GT(empty, 50);
}
