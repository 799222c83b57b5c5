#include "core/db/load_rows.h"
#include "core/master/lookup_queries.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

SqlCondition Supervisors() { return StaffLookup(StaffRole::Supervisor).extraFilter; }

// The rows a lookup lists: page 1 in key order, rows in use, search and extra filter.
QStringList Listed(LookupFrameKind kind, const QString& table, const QString& key, const QString& search,
                   const SqlCondition& extra = {})
{
    RowSet rows;
    const LoadTotals totals = LoadLookupRows(App().pagedDatabase(), rows, table, "*", key,
                                             LookupLoadFilter(LookupSearch(kind, table, search), extra));
    EXPECT_TRUE(totals.ok) << search.toStdString();
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, "name");
    return names;
}

class LookupQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be smaller than the 40 supervisors below, or the first page would hold them all
        // and the paging checks would show nothing.
        App().settings.pageSize = 30;
        QString sql;
        // 40 supervisors in use with keys 100..139 (listed in key order, not name order),
        // one stopped supervisor and one clerk who is no supervisor.
        for (int i = 0; i < 40; ++i)
            sql += QStringLiteral("insert into aa_staff(staffid,name,namecode,zg_flag,useflag,loginflag) values"
                                  " (%1,'主管%2','ZG',1,0,%3);")
                       .arg(100 + i)
                       .arg(39 - i)
                       .arg(i % 2);
        // Keys 90 and 91 come before 100, so either row would head the first page if the filter
        // let it through.
        sql += "insert into aa_staff(staffid,name,zg_flag,useflag) values (90,'停用主管',1,1),(91,'店员',0,0);";
        sql += "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,useflag) values"
               " (1,'北京五金','BJWJ','K001','张三','010-1234','朝阳路',0),"
               " (2,'O''Neil Ltd','ONL','K002','李四','021-5555','Main St',0),"
               " (3,'上海电器','SHDQ','K003','王五','021-7777','南京路',0),"
               " (4,'停用客户','TYKH','K004','赵六','021-7777','南京路',1);";
        dbs.execData(sql);
    }
    TestDatabases dbs;
};

} // namespace

TEST_F(LookupQueries, SupervisorBoxListsOnePageOfSupervisorsInUseByKey)
{
    const QStringList names = Listed(LookupFrameKind::TwoList, "aa_staff", "staffid", {}, Supervisors());
    ASSERT_EQ(names.size(), 30);
    EXPECT_EQ(names.first(), "主管39"); // staffid 100
    EXPECT_EQ(names.last(), "主管10");  // staffid 129
    EXPECT_FALSE(names.contains("停用主管"));
    EXPECT_FALSE(names.contains("店员"));
    // A search reaches beyond the first page.
    EXPECT_EQ(Listed(LookupFrameKind::TwoList, "aa_staff", "staffid", "主管3", Supervisors()).size(), 11); // 3, 30-39
    // The operator picker sees only operators who may log in: the delivered administrator and every second supervisor.
    const QStringList operators = Listed(LookupFrameKind::TwoList, "aa_staff", "staffid", {}, StaffLookup(StaffRole::Operator).extraFilter);
    EXPECT_EQ(operators.size(), 21);
    EXPECT_TRUE(operators.contains("管理员"));
    EXPECT_FALSE(operators.contains("主管39"));
}

// The pages after the first continue the list in key order, so that every
// supervisor in use is listed once over all pages; a page adds to a list only
// the rows it does not hold yet.
TEST_F(LookupQueries, LaterPagesListTheRestOfTheRowsOnce)
{
    App().settings.pageSize = 7;
    const SqlCondition filter = LookupLoadFilter({}, Supervisors());
    RowSet listed;
    LoadTotals totals = LoadLookupRows(App().pagedDatabase(), listed, "aa_staff", "*", "staffid", filter);
    ASSERT_TRUE(totals.ok);
    EXPECT_EQ(totals.recordCount, 40);
    EXPECT_EQ(totals.pageCount, 6);
    ASSERT_EQ(listed.rowCount(), 7);
    QVector<int> keys;
    for (int r = 0; r < listed.rowCount(); ++r)
        keys << listed.integer(r, "staffid");
    for (int page = 2; page <= totals.pageCount; ++page) {
        RowSet next;
        ASSERT_TRUE(LoadLookupRows(App().pagedDatabase(), next, "aa_staff", "*", "staffid", filter, page).ok);
        const QVector<int> fresh = NewLookupRows(listed, next, "staffid");
        EXPECT_EQ(fresh.size(), next.rowCount()) << page;
        for (int r : fresh)
            keys << next.integer(r, "staffid");
    }
    QVector<int> expected;
    for (int k = 100; k < 140; ++k)
        expected << k;
    EXPECT_EQ(keys, expected);

    // A row the list got meanwhile (a record added through the lookup) is not listed twice.
    RowSet page2;
    static_cast<void>(LoadLookupRows(App().pagedDatabase(), page2, "aa_staff", "*", "staffid", filter, 2));
    listed.appendRow(QVector<QVariant>(listed.columnCount()));
    listed.setValue(listed.rowCount() - 1, "staffid", 109);
    const QVector<int> fresh = NewLookupRows(listed, page2, "staffid");
    ASSERT_EQ(fresh.size(), 6);
    for (int r : fresh)
        EXPECT_NE(page2.integer(r, "staffid"), 109);
}

TEST_F(LookupQueries, CustomerSearchLooksAtNameInitialsCodeContactPhoneAndAddress)
{
    // Expected names are in key order. Customer 4 shares phone and address with customer 3, so its
    // absence shows that the in-use filter still holds beside a search.
    const struct {
        QString text;
        QStringList names;
    } cases[] = {
        {"五金", {"北京五金"}},
        {"shdq", {"上海电器"}},         // initials, any case
        {"K00", {"北京五金", "O'Neil Ltd", "上海电器"}},
        {"李四", {"O'Neil Ltd"}},
        {"021-7777", {"上海电器"}},    // the stopped customer with the same phone is not listed
        {"南京路", {"上海电器"}},
        {"O'N", {"O'Neil Ltd"}},       // a quote in the search text
        {"", {"北京五金", "O'Neil Ltd", "上海电器"}},
        {"没有", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Listed(LookupFrameKind::TwoList, "aa_company", "companyid", c.text), c.names) << c.text.toStdString();
}

// Which columns a search looks at depends on the frame and the table.
TEST_F(LookupQueries, SearchesLookAtTheColumnsOfTheirFrameAndTable)
{
    dbs.execData("insert into aa_unit(unitid,name,namecode,useflag) values (901,'纸箱','ZX',0),(902,'包','XB',0);"
                 "insert into aa_goods(goodsid,name,namecode,tablecode,barcode,useflag) values"
                 " (901,'螺丝','LS','G901','箱690',0);"
                 "insert into aa_staff(staffid,name,namecode,remark,useflag) values (901,'钱七','QQ','箱管',0);");
    // The one-list lookup: name and initials.
    EXPECT_EQ(Listed(LookupFrameKind::OneList, "aa_unit", "unitid", "纸箱"), QStringList{"纸箱"});
    EXPECT_EQ(Listed(LookupFrameKind::OneList, "aa_unit", "unitid", "xb"), QStringList{"包"});
    // Name and initials only, whatever the table: the goods' barcode and the staff's remark are not searched.
    EXPECT_EQ(Listed(LookupFrameKind::OneList, "aa_goods", "goodsid", "箱"), QStringList{});
    EXPECT_EQ(Listed(LookupFrameKind::OneList, "aa_staff", "staffid", "箱"), QStringList{});
    EXPECT_EQ(Listed(LookupFrameKind::OneList, "aa_goods", "goodsid", "ls"), QStringList{"螺丝"});
    EXPECT_EQ(Listed(LookupFrameKind::TwoList, "aa_department", "departmentid", "x"),
              Listed(LookupFrameKind::OneList, "aa_department", "departmentid", "x"));
    // The two-list lookup of goods looks at the barcode too, that of staff at the remark.
    EXPECT_EQ(Listed(LookupFrameKind::TwoList, "aa_goods", "goodsid", "箱"), QStringList{"螺丝"});
    EXPECT_EQ(Listed(LookupFrameKind::TwoList, "aa_staff", "staffid", "箱"), QStringList{"钱七"});
}

TEST(LookupQueryText, ColumnsWidthsAndAddRules)
{
    EXPECT_EQ(TwoListColumns("aa_goods").size(), 5);
    EXPECT_EQ(TwoListColumns("aa_company").at(4).caption, "地址");
    EXPECT_EQ(TwoListColumns("aa_staff").at(2).field, "namecode");
    EXPECT_EQ(TwoListColumns("aa_other").at(0).caption, "名称");

    EXPECT_EQ(TwoListPanelWidth(LookupMode::Header, "aa_staff"), 400);
    EXPECT_EQ(TwoListPanelWidth(LookupMode::Header, "aa_company"), 600);
    EXPECT_EQ(TwoListPanelWidth(LookupMode::Line, "aa_staff"), 600);

    const struct {
        LookupFrameKind kind;
        QString table;
        std::optional<AuthModule> module;
    } rules[] = {
        {LookupFrameKind::OneList, "aa_department", AuthModule::Departments},
        {LookupFrameKind::OneList, "aa_color", AuthModule::Dictionaries},
        {LookupFrameKind::OneList, "aa_chargetype", AuthModule::Dictionaries},
        {LookupFrameKind::OneList, "aa_goods", std::nullopt},
        {LookupFrameKind::TwoList, "aa_staff", AuthModule::Staff},
        {LookupFrameKind::TwoList, "aa_company", AuthModule::Customers},
        {LookupFrameKind::TwoList, "aa_goods", AuthModule::Goods},
        {LookupFrameKind::TwoList, "aa_unit", std::nullopt},
    };
    for (const auto& r : rules) {
        const auto rule = LookupAddRuleFor(r.kind, r.table);
        EXPECT_EQ(rule.has_value(), r.module.has_value()) << r.table.toStdString();
        if (rule && r.module) {
            EXPECT_EQ(rule->module, *r.module) << r.table.toStdString();
        }
    }
    EXPECT_EQ(CheckAuthority(OperatorRights{kOtherRights, {}}, RefusalPath::MasterData, AuthModule::Departments,
                             AuthOp::Add).message(),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->部门目录中添加【新增】权限！"));
    EXPECT_FALSE(LookupShowsAdd(StaffLookup(StaffRole::Operator).extraFilter));
    EXPECT_TRUE(LookupShowsAdd(Supervisors()));
    EXPECT_TRUE(LookupShowsAdd(CustomerLookup().extraFilter));
    EXPECT_EQ(DictionaryKindOf("AA_UNIT")->listCaption, "计量单位");
    EXPECT_EQ(DictionaryKindOf("aa_department"), nullptr);
}

TEST(LookupQueryText, GoodsPickCopiesTheLineColumns)
{
    RowSet goods;
    goods.assign({{"tablecode", ColumnType::Text}, {"name", ColumnType::Text}, {"price", ColumnType::Float},
                  {"pdays", ColumnType::Text}, {"suserdef3", ColumnType::Text}},
                 {{"G1", "螺丝", 2.5, "30", "蓝"}});
    const auto header = GoodsLineValues(goods, 0, LookupMode::Header);
    const auto line = GoodsLineValues(goods, 0, LookupMode::Line);
    // Both returns have to be a QVariant, since the return type of the lambda is deduced. The
    // marker text tells a column that was not copied from one copied with an empty value.
    const auto valueOf = [](const QVector<QPair<QString, QVariant>>& values, const QString& column) {
        for (const auto& [c, v] : values)
            if (c == column)
                return v;
        return QVariant(QStringLiteral("<absent>"));
    };
    // The goods row has no qty column; the quantity 1 is supplied by GoodsLineValues.
    EXPECT_EQ(valueOf(header, "qty").toString(), "1");
    EXPECT_EQ(valueOf(header, "price").toDouble(), 2.5);
    // The goods row does hold pdays, but the value is copied for a line and not for a header.
    EXPECT_EQ(valueOf(header, "pdays").toString(), "<absent>");
    EXPECT_EQ(valueOf(line, "pdays").toString(), "30");
    EXPECT_EQ(valueOf(line, "suserdef3").toString(), "蓝");
    EXPECT_EQ(valueOf(line, "name").toString(), "螺丝");
}
