/*
 * Checks the stored grid layouts, and the code that loads, saves and resets them, against the
 * queries of the windows that show them. LoadGridLayoutRows returns raw rows with a flag for the
 * operator's own set, LayoutColumns turns rows into columns, and GridSelectList turns columns into
 * a select list. SaveOperatorLayout stores a row set that stands in for the defaults until
 * ResetOperatorLayout removes it. The GridLayouts tests run on test databases as operator 7, while
 * the plain TEST cases use columns and values built in memory.
 */
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "core/statistics/statistics_queries.h"
#include "core/master/master_sources.h"
#include "support/test_databases.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// What each window reads: its from-expression, its column list and the
// initial select list it puts in front of the layout columns (empty when the
// window reads a fixed column list instead of the layout's select list).
struct WindowSource {
    QString layout;
    QString from;
    QString columns;
    // The first name in the list also sorts the test read, so it must be a column that the
    // from-expression can be ordered by.
    QString initialList;
};

// The first test compares the number of entries here with DeliveredGridLayoutNames, so a newly
// delivered layout needs an entry too.
QVector<WindowSource> WindowSources()
{
    // Price history selects a.* and b.*, so its layout may name columns of the detail table and of
    // the sale table alike.
    const QString detailJoin = QStringLiteral("ss_saledetail a left join ss_sale b on a.saleid=b.saleid");
    // The statistics windows' own statements, split by month so that by_date is returned too.
    const StatisticsStatement detail = DetailStatisticsStatement(StatisticsFilter{});
    const StatisticsStatement summary = SummaryStatisticsStatement(0, true, StatisticsFilter{});
    return {
        {GridLayoutName::Customers, CustomerSource().from, CustomerSource().columns, {}},
        {GridLayoutName::Goods, GoodsSource().from, GoodsSource().columns, {}},
        {GridLayoutName::Staff, QStringLiteral("aa_staff a"), QStringLiteral("*"), QStringLiteral("staffid")},
        {GridLayoutName::BillMaster, QStringLiteral("ss_sale a"), QStringLiteral("*"), QStringLiteral("saleid,billtype")},
        {GridLayoutName::BillLines, QStringLiteral("ss_saledetail a"), QStringLiteral("*"),
         QStringLiteral("saleid,saledetailid")},
        {GridLayoutName::DetailStatistics, detail.from, detail.columns, {}},
        {GridLayoutName::SummaryStatistics, summary.from, summary.columns, {}},
        {GridLayoutName::GoodsPicking, GoodsSource().from, GoodsSource().columns, {}},
        {GridLayoutName::PriceHistory, detailJoin, QStringLiteral("a.*,b.*"), {}},
    };
}

// Keeps the order of the columns, so first() on the result is the caption of the leftmost column.
QStringList Captions(const QVector<GridColumnLayout>& columns)
{
    QStringList out;
    for (const auto& c : columns)
        out << c.caption;
    return out;
}

// Reads the rows stored for one operator and layout straight from the table, bypassing the layout
// code under test. The layout name goes between single quotes as it is, so pass names that hold no
// quote.
int OperatorRowCount(const QString& layout, int staffId)
{
    RowSet rows;
    static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "aa_stafflvcfg", "*", "stafflvcfgid asc", false, {}, 1,
             "staffid=" + QString::number(staffId) + " and gridname='" + layout + "'"));
    return rows.rowCount();
}

// gtest builds a new fixture object for each test and its members before SetUp, so dbs exists by
// the time a test body uses App().
class GridLayouts : public ::testing::Test {
protected:
    // Set anew before each test, because one test switches to operator 8 for a while. The row
    // counts below name 7 as a literal and have to change with it.
    void SetUp() override { App().session.operatorId = 7; }
    TestDatabases dbs;
};

} // namespace

// Ties three things together for each layout: its delivered name, its stored rows and the columns
// its window's query returns. A column renamed in a query or misspelt in a layout row shows up
// here.
TEST_F(GridLayouts, EveryDeliveredLayoutHasRowsNamingColumnsItsWindowReads)
{
    const QVector<WindowSource> sources = WindowSources();
    // Equal sizes together with the contains check below mean that no delivered layout is left
    // out, as long as WindowSources names none twice.
    ASSERT_EQ(sources.size(), DeliveredGridLayoutNames().size());
    for (const WindowSource& source : sources) {
        SCOPED_TRACE(source.layout.toStdString());
        ASSERT_TRUE(DeliveredGridLayoutNames().contains(source.layout));
        // The false asks for hidden rows as well, so a column that an operator could switch on
        // later is checked too.
        const LoadedLayout all = LoadGridLayoutRows(App().database, App().session.operatorId, source.layout, false);
        ASSERT_GT(all.rows.rowCount(), 0);
        EXPECT_FALSE(all.operatorOwn);
        const QStringList read = QueryColumnNames(App().database, source.from, source.columns);
        // Stops here on an empty answer, since every column checked below would otherwise be
        // reported as unknown.
        ASSERT_FALSE(read.isEmpty());
        // Both sides are lowered before comparing, so a layout may spell a column in another case
        // than the query does.
        QSet<QString> known;
        for (const QString& name : read)
            known.insert(name.toLower());
        QSet<QString> captions;
        for (const GridColumnLayout& c : LayoutColumns(all.rows)) {
            EXPECT_TRUE(known.contains(c.trueColumn.toLower())) << c.trueColumn.toStdString();
            // The extra column is optional; only a layout row that names one has to find it in the
            // query.
            if (!c.extraColumn.isEmpty()) {
                EXPECT_TRUE(known.contains(c.extraColumn.toLower())) << c.extraColumn.toStdString();
            }
            EXPECT_FALSE(c.caption.isEmpty());
            EXPECT_GT(c.width, 20);
            // Default is what EditorKindOf gives for codes such as 9 or -1, so a delivered row
            // must carry a code with an editor of its own.
            EXPECT_NE(c.editorKind(), EditorKind::Default);
            // System captions identify a column within its layout: label renaming takes the first
            // match, and the operator test below finds columns by them. A second row with the same
            // caption could not be reached that way.
            EXPECT_FALSE(captions.contains(c.systemCaption)) << "caption twice: " << c.systemCaption.toStdString();
            captions.insert(c.systemCaption);
        }
        // The layout's select list reads without error where the window uses it.
        if (!source.initialList.isEmpty()) {
            RowSet rows;
            // The first name of the initial list is cut out for the read: "saleid,billtype" gives
            // "saleid" and the order "saleid asc", while "staffid", having no comma, is used
            // whole. The condition 1=1 lets every row through, so only the select list can make
            // the read fail.
            const QString list = GridSelectList(source.initialList, LoadGridLayout(App().database, App().session.operatorId, source.layout));
            EXPECT_TRUE(LoadRows(App().pagedDatabase(), rows, QueryMode::Paged, source.from, list, source.initialList.section(',', 0, 0) + " asc",
                                 false, source.initialList.section(',', 0, 0), 1, "1=1")
                            .ok)
                << list.toStdString();
        }
    }
}

// Loads the same layout with and without its hidden rows and derives from the two sizes where the
// visible part has to begin.
TEST_F(GridLayouts, VisibleRowsAreOrderedAndHiddenRowsNeitherShownNorSelected)
{
    const QVector<GridColumnLayout> visible = LoadGridLayout(App().database, App().session.operatorId, GridLayoutName::Goods, true);
    const QVector<GridColumnLayout> all = LoadGridLayout(App().database, App().session.operatorId, GridLayoutName::Goods, false);
    ASSERT_FALSE(visible.isEmpty());
    // At least one hidden row is needed, or the checks on hidden rows below would pass without
    // testing anything.
    ASSERT_GT(all.size(), visible.size());
    // Strictly rising, so two visible columns sharing one position fail as well.
    for (int i = 1; i < visible.size(); ++i)
        EXPECT_LT(visible[i - 1].order, visible[i].order);
    for (const auto& c : visible)
        EXPECT_TRUE(c.shown);
    // All rows: the hidden ones first, each part by position.
    const int hidden = int(all.size() - visible.size());
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].shown, i >= hidden) << i;
    // The list is split at its commas so that whole names are compared; a plain text search would
    // find "name" inside "namecode".
    const QString list = GridSelectList(QStringLiteral("goodsid"), visible);
    for (const auto& c : all)
        EXPECT_EQ(list.split(',').contains(c.trueColumn), c.shown) << c.trueColumn.toStdString();
}

// Edits the default rows in memory, saves them for operator 7, reloads them, looks at them as
// operator 8 and finally resets. Each stage relies on the state left by the one before.
TEST_F(GridLayouts, OperatorLayoutReplacesTheDefaultsUntilReset)
{
    const QString name = GridLayoutName::Customers;
    LoadedLayout loaded = LoadGridLayoutRows(App().database, App().session.operatorId, name, false);
    ASSERT_FALSE(loaded.operatorOwn);
    RowSet& rows = loaded.rows;
    // Hidden rows come first in the full set, so their number is also the index of the first
    // visible row.
    const int hiddenCount = int(LoadGridLayout(App().database, App().session.operatorId, name, false).size() - LoadGridLayout(App().database, App().session.operatorId, name, true).size());
    // Rename the first visible column with a quote, hide the next one, move the last visible first.
    const int firstVisible = hiddenCount;
    // The quote in the caption must survive being written to the database and read back.
    rows.setValue(firstVisible, "m_colcaption", QStringLiteral("客户's 编号"));
    rows.setValue(firstVisible + 1, "m_showflag", 0);
    // Position -1 puts the last row ahead of the others. The layout needs at least three visible
    // columns here; with two, the row moved would be the one just hidden.
    rows.setValue(rows.rowCount() - 1, "m_colno", -1);
    const QString lastCaption = rows.text(rows.rowCount() - 1, "m_colcaption");
    const QString hiddenCaption = rows.text(firstVisible + 1, "m_colcaption");
    // Until this call the edits exist only in the row set. Hidden rows are saved along with the
    // visible ones, which the row count below confirms.
    ASSERT_TRUE(SaveOperatorLayout(App().database, App().session.operatorId, name, rows).isOk());

    // Loaded with true, so the column hidden above has to be missing from the captions.
    const LoadedLayout own = LoadGridLayoutRows(App().database, App().session.operatorId, name, true);
    EXPECT_TRUE(own.operatorOwn);
    const QStringList captions = Captions(LayoutColumns(own.rows));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), lastCaption);
    EXPECT_TRUE(captions.contains(QStringLiteral("客户's 编号")));
    EXPECT_FALSE(captions.contains(hiddenCaption));
    EXPECT_EQ(OperatorRowCount(name, 7), rows.rowCount());
    // Other settings of the rows are carried along unchanged.
    const auto before = LayoutColumns(rows);
    const auto after = LoadGridLayout(App().database, App().session.operatorId, name, false);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& b : before) {
        // Moving and hiding rows changed their order on reload, so rows are paired by system
        // caption, which the edits left alone, and not by index.
        auto it = std::find_if(after.begin(), after.end(), [&](const auto& a) { return a.systemCaption == b.systemCaption; });
        ASSERT_NE(it, after.end());
        EXPECT_EQ(it->editorCode, b.editorCode);
        EXPECT_EQ(it->extraColumn, b.extraColumn);
        EXPECT_EQ(it->width, b.width);
    }

    // Another operator keeps the defaults.
    App().session.operatorId = 8;
    EXPECT_FALSE(LoadGridLayoutRows(App().database, App().session.operatorId, name, true).operatorOwn);
    // Back to 7 before the reset, as the operator passed in decides whose rows are removed.
    App().session.operatorId = 7;

    EXPECT_TRUE(ResetOperatorLayout(App().database, App().session.operatorId, name).isOk());
    EXPECT_EQ(OperatorRowCount(name, 7), 0);
    EXPECT_FALSE(LoadGridLayoutRows(App().database, App().session.operatorId, name, true).operatorOwn);
    // Shows that both edits are gone: the original first column leads again and carries its
    // default caption.
    EXPECT_EQ(LoadGridLayout(App().database, App().session.operatorId, name, true).first().caption, QStringLiteral("客户编号"));
}

// A good layout is saved first so that there is something to lose. If a save clears the old rows
// before inserting, that clearing has to be undone when an insert fails.
TEST_F(GridLayouts, FailedSaveKeepsThePreviousLayout)
{
    const QString name = GridLayoutName::Staff;
    LoadedLayout loaded = LoadGridLayoutRows(App().database, App().session.operatorId, name, false);
    loaded.rows.setValue(0, "m_colcaption", QStringLiteral("甲"));
    ASSERT_TRUE(SaveOperatorLayout(App().database, App().session.operatorId, name, loaded.rows).isOk());
    const int saved = OperatorRowCount(name, 7);

    // A row set with a column the table does not have makes every insert fail.
    RowSet broken;
    broken.assign({{"d_colcaption", ColumnType::Text}, {"no_such_column", ColumnType::Text}},
                  {{QStringLiteral("乙"), QStringLiteral("x")}});
    EXPECT_EQ(SaveOperatorLayout(App().database, App().session.operatorId, name, broken).message(), QStringLiteral("保存失败！"));
    EXPECT_EQ(OperatorRowCount(name, 7), saved);
}

// An unknown name, a name with a quote and a database that cannot be opened all end in an empty
// list, so callers need no separate error path.
TEST_F(GridLayouts, UnknownLayoutAndUnreadableDefaultsGiveNoColumns)
{
    EXPECT_TRUE(LoadGridLayout(App().database, App().session.operatorId, QStringLiteral("没有这个表格"), true).isEmpty());
    EXPECT_TRUE(LoadGridLayout(App().database, App().session.operatorId, QStringLiteral("it's odd"), true).isEmpty());
    // Has to come last: from here on nothing in this test can be loaded through App().
    App().database = Database(); // no files: every connection fails
    EXPECT_TRUE(LoadGridLayout(App().database, App().session.operatorId, GridLayoutName::Goods, true).isEmpty());
}

TEST_F(GridLayouts, LabelLayoutUsesVisibleOwnRowsElseAllDefaults)
{
    const QString name = GridLayoutName::Staff;
    const auto defaults = LoadLabelLayout(App().database, App().session.operatorId, name);
    // Without own rows the label layout has as many entries as the full default set, hidden ones
    // included.
    EXPECT_EQ(defaults.size(), LoadGridLayout(App().database, App().session.operatorId, name, false).size());

    LoadedLayout loaded = LoadGridLayoutRows(App().database, App().session.operatorId, name, false);
    // Visible rows stand at the end, so the last two can be used: one is renamed and the one
    // before it hidden.
    const int row = loaded.rows.rowCount() - 1; // a visible row
    const QString system = loaded.rows.text(row, "d_colcaption");
    loaded.rows.setValue(row, "m_colcaption", QStringLiteral("新名"));
    const QString hiddenSystem = loaded.rows.text(row - 1, "d_colcaption");
    loaded.rows.setValue(row - 1, "m_showflag", 0);
    ASSERT_TRUE(SaveOperatorLayout(App().database, App().session.operatorId, name, loaded.rows).isOk());

    const auto own = LoadLabelLayout(App().database, App().session.operatorId, name);
    EXPECT_EQ(RenamedLabelCaption(own, system + "："), QStringLiteral("新名："));
    // The hidden own row must still reach the label layout. A field without any row keeps its
    // label, and only a row marked as not shown turns the label into an empty text.
    EXPECT_EQ(RenamedLabelCaption(own, hiddenSystem + "："), QString());
}

TEST(GridLabels, RenamingFollowsTheFirstMatchingRow)
{
    // Rows 0 and 1 share a system caption, so the result tells which of them wins: "客户名称：" must
    // become "付款单位：" from row 0. Rows 0 to 2 leave shown at its default, which must be true for
    // their labels to remain.
    QVector<GridColumnLayout> rows(4);
    rows[0].systemCaption = QStringLiteral("客户名称");
    rows[0].caption = QStringLiteral("付款单位");
    rows[1].systemCaption = QStringLiteral("客户名称");
    rows[1].caption = QStringLiteral("第二个");
    rows[2].systemCaption = QStringLiteral("主管");
    rows[2].caption = QStringLiteral("主管");
    rows[3].systemCaption = QStringLiteral("微信");
    rows[3].caption = QStringLiteral("微信号");
    rows[3].shown = false;
    struct Case {
        const char* caption;
        const char* expected;
    } cases[] = {
        {"客户名称：", "付款单位："},
        {"主管：", "主管："},
        {"客户名称", "客户名称"}, // the full-width colon is part of the match
        {"会计：", "会计："},     // no row names the field: the label keeps its text
        {"微信：", ""},           // the field is hidden: so is its label
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenamedLabelCaption(rows, QString::fromUtf8(c.caption)), QString::fromUtf8(c.expected)) << c.caption;

    // "LB_Fixed" counts with text before or after it, as in "xLB_Fixed" and "LB_Fixed3", whereas
    // "LB_Bill" alone is not enough to pass for "LB_BillTitle".
    struct Keep {
        const char* name;
        bool keeps;
    } keeps[] = {{"LB_BillTitle", true}, {"LB_UpdateLog", true}, {"LB_GoodsItem", true}, {"LB_RightMsg", true},
                 {"LB_Fixed3", true},    {"xLB_Fixed", true},    {"Label12", false},     {"LB_Bill", false}};
    for (const Keep& k : keeps)
        EXPECT_EQ(LabelKeepsCaption(QString::fromLatin1(k.name)), k.keeps) << k.name;
}

// Each extra column follows directly after its own column. An empty list of available columns
// means no filtering; otherwise names are compared without regard to case and written as the
// layout spells them, so "NAME" lets "name" through. The initial list is not filtered:
// "saleid,billtype" stays although neither is listed as available.
TEST(GridSelectLists, AppendColumnsAndExtraColumnsSkippingUnknownOnes)
{
    QVector<GridColumnLayout> columns(3);
    columns[0].trueColumn = QStringLiteral("name");
    columns[1].trueColumn = QStringLiteral("by_goodstype");
    columns[1].extraColumn = QStringLiteral("goodstypeid");
    columns[2].trueColumn = QStringLiteral("gone");
    struct Case {
        const char* initial;
        QStringList available;
        const char* expected;
    } cases[] = {
        {"goodsid", {}, "goodsid,name,by_goodstype,goodstypeid,gone"},
        {"", {}, "name,by_goodstype,goodstypeid,gone"},
        {"saleid,billtype", {"NAME", "by_goodstype", "goodstypeid"}, "saleid,billtype,name,by_goodstype,goodstypeid"},
        {"goodsid", {"name", "by_goodstype"}, "goodsid,name,by_goodstype"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridSelectList(QString::fromLatin1(c.initial), columns, c.available), QString::fromLatin1(c.expected));
    // Without columns the initial list comes back alone, with no trailing comma.
    EXPECT_EQ(GridSelectList(QStringLiteral("staffid"), {}), QStringLiteral("staffid"));
}

// Both functions start from the same stored code and must agree on it. Codes just outside the
// range at either end, -1 and 9, fall back to Default and an empty class name.
TEST(GridEditors, KindsAndClassNames)
{
    struct Case {
        int code;
        EditorKind kind;
        const char* className;
    } cases[] = {
        {0, EditorKind::Text, "TcxTextEditProperties"},
        {1, EditorKind::Picture, "TcxImageProperties"},
        {2, EditorKind::CheckBox, "TcxCheckBoxProperties"},
        {3, EditorKind::ValueList, "TcxImageComboBoxProperties"},
        {4, EditorKind::Money, "TcxCurrencyEditProperties"},
        {5, EditorKind::Popup, "TcxPopupEditProperties"},
        {6, EditorKind::Date, "TcxDateEditProperties"},
        {7, EditorKind::Calculator, "TcxCalcEditProperties"},
        {8, EditorKind::Combo, "TcxComboBoxProperties"},
        {9, EditorKind::Default, ""},
        {-1, EditorKind::Default, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorKindOf(c.code), c.kind) << c.code;
        EXPECT_EQ(EditorClassName(c.code), QString::fromLatin1(c.className)) << c.code;
    }
}
