/*
 * Drives the goods list window and its dialogs end to end against seeded test databases. A fixture
 * fills the tables and swaps the message, question, save-file and report prompts for lambdas that
 * record what was said and answer from its own fields, so no prompt waits for a person. The tests
 * then call window commands, wait until the window is no longer busy, and compare the list's rows,
 * its status texts and in places the stored rows. Dialogs are driven from inside callbacks, while
 * the command that opened them is still running. Lists load asynchronously, so reading rows before
 * the wait would see the previous state.
 */
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/sheets/sheet_export.h"
#include "core/sheets/workbook_reader.h"
#include "core/state/app_state.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/grids/grid_view.h"
#include "ui/master/batch_update_dialog.h"
#include "ui/master/failed_rows_report.h"
#include "ui/master/category_windows.h"
#include "ui/master/category_drop_down.h"
#include "ui/master/goods_list.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so databases, recorded prompts and chosen
// answers start afresh; the session and settings reached through App() outlive the object and are
// therefore set again in SetUp.
class GoodsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Full rights and a page size of 30 are the starting point the expected counts rely on.
        // Some tests change these values midway and do not put them back, which is harmless only
        // because they are assigned here before the next test.
        App().session.operatorId = 11;
        App().session.operatorName = QStringLiteral("管理员");
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.pageSize = 30;
        App().settings.amtMinus = false;
        // The level code of a child starts with that of its parent: "001001" lies under "001". The
        // category filter is tested with these codes, so a new category here has to keep the
        // prefix rule.
        QString sql = "insert into aa_goodstype(goodstypeid,name,parentid,levelcode,tablecode) values"
                      " (1,'五金',-1,'001','001'),(2,'螺丝',1,'001001','001001'),(3,'电器',-1,'002','002');";
        // 61 goods: odd keys in use, every fifth stopped; categories spread over the three.
        for (int i = 1; i <= 61; ++i)
            sql += QStringLiteral("insert into aa_goods(goodsid,name,namecode,tablecode,goodstypeid,price,useflag,"
                                  "unit_name,updatetime,updateop) values (%1,'产品%1','CP%1','CP%2',%3,%4,%5,'个',"
                                  "'2026-01-02 03:04:05','管理员');")
                       .arg(i)
                       .arg(i, 5, 10, QChar('0'))
                       .arg(i % 3 + 1)
                       .arg(i * 1.5)
                       .arg(i % 5 == 0 ? 1 : 0);
        // The highest key in use is recorded along with the rows, so that the next goods added
        // gets a key past 61 instead of colliding with a seeded one. It has to follow the loop
        // bound if the number of goods changes.
        sql += "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_goods',61);";
        dbs.execData(sql);
        // The handlers are shared by the whole program and these lambdas capture the fixture, so
        // they must not outlive it; TearDown puts empty ones back.
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        // The answer is read when the question is asked, not when the lambda is made, so a test
        // can flip answerYes between two commands. The same holds for chosenFile and chosenFilter
        // below.
        prompts.ask = [this](const QString& t) {
            questions << t;
            return answerYes;
        };
        prompts.saveFile = [this](const QString& proposal, const QString& filter, QString* selected) {
            proposals << proposal;
            filters << filter;
            if (selected)
                *selected = chosenFilter;
            return chosenFile;
        };
        prompts.report = [this](const QString& t) { reports << t; };
    }
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    static std::unique_ptr<GoodsListWindow> Open() { return OpenMasterList<GoodsListWindow>(); }
    // A failed ASSERT inside a helper returns only from the helper. After a timeout the test is
    // marked as failed but goes on with its next statement.
    static void Wait(GoodsListWindow& list) { ASSERT_TRUE(WaitUntil([&] { return !list.busy(); })); }
    // Names come in list order, not sorted, so comparing them checks the order of the rows as
    // well.
    static QStringList Names(GoodsListWindow& list)
    {
        QStringList names;
        for (int r = 0; r < list.rows().rowCount(); ++r)
            names << list.rows().text(r, "name");
        return names;
    }
    // In these tests mode 0 opens an empty dialog for a new record and mode 1 opens the selected
    // row for a change. The callback works on the dialog while it is still open, so checks on the
    // list placed inside it see the state before closing.
    static void Edit(GoodsListWindow& list, int openMode, const std::function<void(GoodsDialog&)>& drive)
    {
        DriveEditor<GoodsDialog>(list, openMode, drive);
    }
    static void Save(GoodsDialog& dialog, QPushButton* button) { SaveWith(dialog, button); }

    TestDatabases dbs;
    QStringList messages, questions, reports, proposals, filters;
    bool answerYes = true;
    QString chosenFile;
    QString chosenFilter;
};

} // namespace

TEST_F(GoodsList, PagesThroughSixtyOneGoods)
{
    auto list = Open();
    // The steps run on one window and each starts from the page the previous one left, so they
    // cannot be reordered or run singly. After page 3, for example, previousPage gives page 2.
    struct Step {
        std::function<void()> act;
        int rows;
        int page;
        PagingButtons buttons;
    };
    GoodsListWindow& l = *list;
    const Step steps[] = {
        {[] {}, 30, 1, {false, false, true, true, true}},
        {[&] { l.nextPage(); }, 30, 2, {true, true, true, true, true}},
        {[&] { l.nextPage(); }, 1, 3, {true, true, false, false, true}},
        {[&] { l.previousPage(); }, 30, 2, {true, true, true, true, true}},
        {[&] { l.lastPage(); }, 1, 3, {true, true, false, false, true}},
        {[&] { l.firstPage(); }, 30, 1, {false, false, true, true, true}},
        {[&] { l.allRows(); }, 61, 1, {false, false, false, false, false}},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        s.act();
        Wait(l);
        EXPECT_EQ(l.rows().rowCount(), s.rows);
        // 61 goods at 30 a page make 3 pages, the last with a single row. With everything shown on
        // one page the page count drops to 1 while the record total stays 61.
        EXPECT_EQ(l.statusTexts(), (QStringList{"总记录：61", "总页数：" + QString::number(s.act ? (s.rows == 61 ? 1 : 3) : 3),
                                                "当前页：" + QString::number(s.page)}));
        const PagingButtons b = l.pagingButtons();
        EXPECT_EQ(b.first, s.buttons.first);
        EXPECT_EQ(b.previous, s.buttons.previous);
        EXPECT_EQ(b.next, s.buttons.next);
        EXPECT_EQ(b.last, s.buttons.last);
        // The button for all rows is offered on each numbered page, even the first and last, and
        // is off once all 61 rows are shown.
        EXPECT_EQ(b.all, s.buttons.all);
    }
    // Page 3 holds the last goods item; the grid shows the first row selected after a load.
    l.firstPage();
    Wait(l);
    l.lastPage();
    Wait(l);
    EXPECT_EQ(Names(l), QStringList{"产品61"});
    EXPECT_EQ(l.grid()->view()->currentIndex().row(), 0);
}

TEST_F(GoodsList, SearchStatusAndCategoryFilters)
{
    // One row carries the characters that matter to SQL: an apostrophe in the name and a percent
    // sign in the remark. No seeded name, code or remark holds an underscore, which is why that
    // search must find 0; taken as a wildcard it would match rows.
    dbs.execData("update aa_goods set name='O''Brien 扳手', remark='50% off' where goodsid=7;");
    auto list = Open();
    GoodsListWindow& l = *list;
    // The counts follow from the seed. Multiples of 5 are stopped, giving 12 of 61 and leaving 49.
    // Categories 1, 2 and 3 hold 20, 21 and 20 goods, so category 1 with its child has 41. Of the
    // 12 stopped ones, 5, 20, 35 and 50 fall in category 3, which leaves 8 under category 1.
    const struct {
        int item;          // chooser item
        QString text;      // search text
        StatusFilter status;
        int category;      // 0 all, else key (1 takes its child 2 with it)
        int records;
    } cases[] = {
        {0, "", StatusFilter::All, 0, 61},
        {0, "", StatusFilter::InUse, 0, 49},
        {0, "", StatusFilter::Stopped, 0, 12},
        {2, "产品1", StatusFilter::All, 0, 11},   // 产品1, 产品10..19
        {2, "cp6", StatusFilter::All, 0, 3},      // initials CP6, CP60, CP61
        {1, "P0006", StatusFilter::All, 0, 2},    // CP00060, CP00061
        {0, "'", StatusFilter::All, 0, 1},        // the apostrophe is found, not an error
        {11, "50%", StatusFilter::All, 0, 1},     // "%" is a literal character
        {0, "%", StatusFilter::All, 0, 1},
        {0, "_", StatusFilter::All, 0, 0},
        {0, "", StatusFilter::All, 3, 20},        // key % 3 + 1 == 3
        {0, "", StatusFilter::All, 1, 41},        // category 1 and its child 2
        {0, "", StatusFilter::Stopped, 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.text.toStdString() << " " << c.category);
        // Indexed by category key, with an empty code at 0 for no category. Key 2 has the longer
        // code because it is the child of 1.
        const QString levels[] = {"", "001", "001001", "002"};
        l.setCategory(c.category, levels[c.category], "x");
        Wait(l);
        // Category, status and search stay in force on the window from one case to the next, so
        // each case sets all three. Waiting after each change keeps an earlier load from supplying
        // the count that is read at the end.
        l.setStatusFilter(c.status);
        Wait(l);
        l.searchField()->setCurrentIndex(c.item);
        l.searchText()->setText(c.text);
        l.search();
        Wait(l);
        EXPECT_EQ(l.totalRecords(), c.records);
        EXPECT_EQ(l.statusTexts().first(), "总记录：" + QString::number(c.records));
    }
    EXPECT_TRUE(messages.isEmpty());

    // A click on a node of the tree filters by that category and those below it.
    QTreeWidget* tree = l.categoryTree();
    ASSERT_NE(tree, nullptr);
    // The search has to be recursive because the categories hang below the root item "全部". Exactly
    // one match also shows that the tree holds no duplicate node.
    const QList<QTreeWidgetItem*> hardware = tree->findItems(QStringLiteral("五金"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(hardware.size(), 1);
    EXPECT_EQ(hardware[0]->child(0)->text(0), QStringLiteral("螺丝"));
    // The last case of the table left the status on stopped; without this reset the click would
    // give 8 records instead of 41.
    l.setStatusFilter(StatusFilter::All);
    Wait(l);
    // The signal is emitted directly, so the window's handler runs without the window being shown
    // or a mouse position being worked out.
    emit tree->itemClicked(hardware[0], 0);
    Wait(l);
    EXPECT_EQ(l.categoryId(), 1);
    EXPECT_EQ(l.totalRecords(), 41);
    emit tree->itemClicked(tree->topLevelItem(0), 0); // the root "全部"
    Wait(l);
    EXPECT_EQ(l.categoryId(), 0);
    EXPECT_EQ(l.totalRecords(), 61);
    // Set on purpose before the reset below, to show that resetting the search leaves the status
    // filter alone: 12 records remain, not 61.
    l.setStatusFilter(StatusFilter::Stopped);
    Wait(l);

    // "显示全部" resets the search condition.
    l.setCategory(0, "", "");
    Wait(l);
    // The reset entry is the last of the configured search items, so it is found by position from
    // the end. An entry added after it would break this step.
    l.searchItemChosen(l.config().searchItems.size() - 1);
    Wait(l);
    // A condition that is true for each row stands for "no search", so further conditions can be
    // joined to it without a special case for an empty one.
    EXPECT_EQ(l.baseCondition(), "1=1");
    EXPECT_EQ(l.totalRecords(), 12); // the status filter "停用" is still chosen
}

TEST_F(GoodsList, TotalsFollowEachRecordSavedWhileTheDialogStaysOpen)
{
    // The added goods matches neither search text, so a total that rises by one cannot come from
    // running the search again; it must be counted on from the old total. For the same reason the
    // row left behind by one case does not disturb the next, and "产品1" still finds 11.
    struct Case {
        const char* search;   // searched in 产品名称
        int pageSize;
        QStringList before;   // status texts before the dialog
        QStringList afterOne; // after one "保存新增", the dialog still open
        bool nextPageAfterOne; // 下一页 and 尾页 offered then
    } cases[] = {
        {"没有这个", 30, {"总记录：0", "总页数：0", "当前页：1"}, {"总记录：1", "总页数：1", "当前页：1"}, false},
        {"产品1", 11, {"总记录：11", "总页数：1", "当前页：1"}, {"总记录：12", "总页数：2", "当前页：1"}, true},
        {"产品1", 4, {"总记录：11", "总页数：3", "当前页：1"}, {"总记录：12", "总页数：3", "当前页：1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        SCOPED_TRACE(c.pageSize);
        App().settings.pageSize = c.pageSize;
        auto list = Open();
        GoodsListWindow& l = *list;
        l.searchField()->setCurrentIndex(2);
        l.searchText()->setText(QString::fromUtf8(c.search));
        l.search();
        Wait(l);
        EXPECT_EQ(l.statusTexts(), c.before);
        Edit(l, 0, [&](GoodsDialog& d) {
            d.field("Edit1")->setText(QStringLiteral("新来的"));
            Save(d, d.saveNewButton());
            ASSERT_TRUE(d.lastAnswer().isOk());
            // Checked while the dialog is open and again after it has closed: the total must move
            // at the moment of saving and must not be counted a second time on closing.
            EXPECT_EQ(l.statusTexts(), c.afterOne);
        });
        EXPECT_EQ(l.statusTexts(), c.afterOne);
        // Page 1 stays current, so only the forward buttons depend on the new page count. In the
        // second case they come on because the twelfth record opens a second page.
        EXPECT_EQ(l.pagingButtons().next, c.nextPageAfterOne);
        EXPECT_EQ(l.pagingButtons().last, c.nextPageAfterOne);
        EXPECT_FALSE(l.pagingButtons().previous);
    }
}

TEST_F(GoodsList, AddChangeAndTheirMessages)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    // Category 2 holds 21 goods, which fit on one page, so the rows added below can be found by
    // index right after the existing ones.
    l.setCategory(2, "001001", QStringLiteral("螺丝"));
    Wait(l);
    const int before = l.rows().rowCount();
    const int recordsBefore = l.totalRecords();

    // Refused input stays in the dialog; a good one is added with the next code.
    Edit(l, 0, [&](GoodsDialog& d) {
        EXPECT_EQ(d.field("Edit10")->text(), "0");
        EXPECT_EQ(d.field("Box_Goodstype")->text(), QStringLiteral("螺丝"));
        EXPECT_TRUE(d.updateStamp()->isHidden());
        d.field("Edit1")->setText("   ");
        Save(d, d.saveExitButton());
        // Messages pile up across both dialogs of this test, so the indexes run on from 0 to 3.
        // value() gives an empty text when a message is absent, so a missing one fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(messages.value(0), QStringLiteral("产品名称不能为空！"));
        d.field("Edit1")->setText(QStringLiteral("新'产品"));
        d.field("Edit3")->setText("cp00005"); // codes compare without case
        Save(d, d.saveNewButton());
        EXPECT_EQ(messages.value(1), QStringLiteral("产品编号重复！"));
        // An empty code is accepted for a new record and the next one is generated: 61 is the
        // highest key, so the two records saved here get CP00062 and CP00063. In a change dialog
        // an empty code is refused, as checked further down.
        d.field("Edit3")->clear();
        d.field("Edit10")->setText("-5");
        Save(d, d.saveNewButton()); // saved, dialog stays and is cleared
        EXPECT_TRUE(d.lastAnswer().isOk());
        EXPECT_EQ(d.field("Edit1")->text(), QString());
        d.field("Edit1")->setText(QStringLiteral("第二个"));
        // Neither "-5" nor "abc" is refused; both are stored as a price of 0, as the checks after
        // the dialog show. The fixture has amtMinus switched off.
        d.field("Edit10")->setText("abc");
        Save(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(messages.size(), 2);
    ASSERT_EQ(l.rows().rowCount(), before + 2);
    // 总记录 counts them at once, without a refresh.
    EXPECT_EQ(l.totalRecords(), recordsBefore + 2);
    const int first = before;
    EXPECT_EQ(l.rows().text(first, "name"), QStringLiteral("新'产品"));
    EXPECT_EQ(l.rows().text(first, "tablecode"), "CP00062");
    EXPECT_EQ(l.rows().text(first, "by_goodstype"), QStringLiteral("螺丝"));
    EXPECT_EQ(l.rows().text(first, "namecode"), QString()); // no focus change, so no initials filled
    EXPECT_EQ(l.rows().number(first, "price"), 0.0);
    EXPECT_EQ(l.rows().text(first + 1, "tablecode"), "CP00063");
    EXPECT_EQ(l.rows().number(first + 1, "price"), 0.0);
    EXPECT_GT(l.rows().integer(first + 1, "goodsid"), 61);

    // Change the first listed row: emptied code refused, duplicate code refused, then saved.
    l.grid()->view()->selectRow(0);
    const int key = l.rows().integer(0, "goodsid");
    Edit(l, 1, [&](GoodsDialog& d) {
        EXPECT_EQ(d.recordKey(), key);
        EXPECT_FALSE(d.updateStamp()->isHidden());
        EXPECT_EQ(d.updateStamp()->text(), QStringLiteral("管理员最后更新于2026-01-02 03:04:05"));
        d.field("Edit3")->clear();
        Save(d, d.saveExitButton());
        EXPECT_EQ(messages.value(2), QStringLiteral("产品编号不能为空！"));
        // The code belongs to goods 10 while the record being changed is goods 1. The clash is
        // reported with a different text from the one for a duplicate code on adding.
        d.field("Edit3")->setText("CP00010");
        Save(d, d.saveExitButton());
        EXPECT_EQ(messages.value(3), QStringLiteral("保存失败！该资料已存在！"));
        d.field("Edit3")->setText("G999");
        d.field("Edit1")->setText(QStringLiteral("改名"));
        d.setCategory(0, {});
        d.stoppedBox()->setChecked(true);
        Save(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(messages.size(), 4);
    // The record has just left category 2, yet it keeps its place at row 0 of a list filtered by
    // that category. The saved values are written into the existing row and the list is not loaded
    // again.
    EXPECT_EQ(l.rows().integer(0, "goodsid"), key);
    EXPECT_EQ(l.rows().text(0, "name"), QStringLiteral("改名"));
    EXPECT_EQ(l.rows().text(0, "tablecode"), "G999");
    EXPECT_EQ(l.rows().integer(0, "goodstypeid"), 0);
    EXPECT_EQ(l.rows().integer(0, "useflag"), 1);
    EXPECT_EQ(l.rows().text(0, "updateop"), QStringLiteral("管理员"));
    EXPECT_NE(l.rows().text(0, "updatetime"), "2026-01-02 03:04:05");

    // "保存新增" from a change dialog adds a copy and leaves the record alone.
    const int rowsNow = l.rows().rowCount();
    Edit(l, 1, [&](GoodsDialog& d) {
        // Clearing the code matters: the copy would otherwise carry G999, which the original still
        // holds. With it empty the copy gets a generated code.
        d.field("Edit3")->clear();
        Save(d, d.saveNewButton());
    });
    ASSERT_EQ(l.rows().rowCount(), rowsNow + 1);
    EXPECT_EQ(l.rows().text(rowsNow, "name"), QStringLiteral("改名"));
    EXPECT_EQ(l.rows().text(0, "tablecode"), "G999");

    // The list shows what the database holds.
    l.setCategory(0, {}, {});
    Wait(l);
    l.allRows();
    Wait(l);
    // 61 seeded goods, two added in the first dialog and one copy make 64; the changed record adds
    // none. The fresh load counts stored rows, not those kept in the list.
    EXPECT_EQ(l.totalRecords(), 64);
}

TEST_F(GoodsList, RefusalsWithoutAuthority)
{
    // The window is opened with full rights and the rights are lowered afterwards, so the refusals
    // come from the check made by each command, not from the opening of the window.
    auto list = Open();
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = QStringLiteral("0100802");
    const struct {
        std::function<void(GoodsListWindow&)> command;
        AuthOp op;
    } cases[] = {
        {[](GoodsListWindow& l) { l.addRecord(); }, AuthOp::Add},
        {[](GoodsListWindow& l) { l.editRecord(); }, AuthOp::Change},
        {[](GoodsListWindow& l) { l.deleteRecords(); }, AuthOp::Delete},
        {[](GoodsListWindow& l) { l.exportRows(); }, AuthOp::Export},
        {[](GoodsListWindow& l) { l.batchUpdate(QStringLiteral("更新产品单位")); }, AuthOp::Change},
    };
    bool opened = false;
    // The hook gets the dialog before it is run, and returning false keeps it from being run. The
    // assignment inside the negation notes the call and yields that false in one expression.
    list->beforeEdit = [&](MasterEditDialog&) { return !(opened = true); };
    for (const auto& c : cases) {
        messages.clear();
        c.command(*list);
        EXPECT_EQ(messages, QStringList{AuthorityRefusalText(RefusalPath::MasterData, AuthModule::Goods, c.op)});
    }
    EXPECT_FALSE(opened);
    // A refused delete must stop before its confirmation, so no question may have been asked.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(list->rows().rowCount(), 30);

    // With the change right only, the dialog offers "保存退出" but not "保存新增".
    App().session.authorityCodes = QStringLiteral("0100802-0100804");
    list->beforeEdit = [&](MasterEditDialog& d) {
        // The button states are read only after the dialog has finished loading.
        EXPECT_TRUE(WaitUntil([&] { return !d.busy(); }));
        EXPECT_FALSE(d.saveNewButton()->isEnabled());
        EXPECT_TRUE(d.saveExitButton()->isEnabled());
        opened = true;
        return false;
    };
    list->editRecord();
    EXPECT_TRUE(opened);
}

TEST_F(GoodsList, DeleteWalkRemovesRowsAndReportsFailures)
{
    // The database refuses to delete goods 2.
    dbs.execData("create trigger keep_two before delete on aa_goods when old.goodsid=2 "
                 "begin select raise(abort,'kept'); end;");
    auto list = Open();
    GoodsListWindow& l = *list;
    QItemSelectionModel* selection = l.grid()->view()->selectionModel();
    // The list selects its first row after a load, so a test that needs particular rows clears the
    // selection first and then adds them one at a time. The Rows flag extends each single cell to
    // its full row.
    selection->clearSelection();
    for (int row = 0; row < 5; ++row)
        selection->select(l.grid()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    answerYes = false;
    l.deleteRecords();
    Wait(l);
    EXPECT_EQ(questions, QStringList{"是否确定删除？"});
    EXPECT_EQ(l.rows().rowCount(), 30);

    // The refused delete leaves the selection as it was, so the second call works on the same five
    // rows without selecting them again.
    answerYes = true;
    l.deleteRecords();
    Wait(l);
    // Goods 1, 3, 4 and 5 are gone and goods 2 stays at the top. One failure does not stop the
    // walk: the rows after it are still deleted.
    EXPECT_EQ(Names(l).mid(0, 3), (QStringList{"产品2", "产品6", "产品7"}));
    // 30 less 4 leaves 26, because deleted rows are taken out of the grid without refilling the
    // page. Only the refresh below counts the stored goods again, 61 less 4.
    EXPECT_EQ(l.rows().rowCount(), 26);
    EXPECT_EQ(reports, QStringList{QStringLiteral("序号2：删除失败！\r\n")});
    l.refresh();
    Wait(l);
    EXPECT_EQ(l.totalRecords(), 57);

    // The report window shows the lines.
    FailedRowsReport window(reports.value(0));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("提示"));
    // The window gives its text back with plain line feeds, although the report was built with
    // carriage returns as well.
    EXPECT_EQ(window.reportText(), QStringLiteral("序号2：删除失败！\n"));
}

TEST_F(GoodsList, NothingChangedClosesWithoutMessage)
{
    // A dialog whose save finds nothing to write answers "no": it closes, says
    // nothing and leaves the list row as it was.
    class Unchanged : public MasterEditDialog {
    public:
        using MasterEditDialog::MasterEditDialog;
        QLineEdit* edit = new QLineEdit(this);
        int saves = 0;

    protected:
        bool validate() override { return true; }
        // Nothing is saved here: the method hands back a function, and the dialog takes its answer
        // from running that function. Counting the calls proves that the save path was really
        // entered and that the dialog did not just close.
        std::function<Outcome()> prepareSave(int, RowSet*) override
        {
            ++saves;
            return [] { return Outcome::nothingToDo(); };
        }
        void showRecord() override { edit->setText(record().text(0, "name")); }
        void clearForNew() override { edit->clear(); }
        QWidget* firstField() const override { return edit; }
    };
    auto list = Open();
    list->grid()->view()->selectRow(3);
    // Mode 1 with the grid makes the dialog load the selected row, index 3, which is goods 4.
    Unchanged dialog(GoodsEditConfig(), 1, list->grid());
    dialog.start();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("产品4"));
    dialog.saveAndClose();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    EXPECT_EQ(dialog.saves, 1);
    EXPECT_EQ(dialog.lastAnswer().kind(), Outcome::Kind::NothingToDo);
    // An answer of "nothing to do" closes the dialog with the same result as a successful save, so
    // the result alone does not tell a caller that something was written.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(list->rows().rowCount(), 30);
    EXPECT_EQ(list->rows().text(3, "name"), QStringLiteral("产品4"));
}

TEST_F(GoodsList, ExportsTheGridAndReportsOnlyRealSuccess)
{
    auto list = Open();
    QTemporaryDir out;
    // The name is given without an extension; the one that belongs to the chosen filter is added,
    // which is why the file is looked for as goods.xlsx.
    chosenFile = out.filePath("goods");
    chosenFilter = ExportFilterEntries().first();
    list->grid()->view()->selectRow(0);
    list->exportRows();
    const QString path = out.filePath("goods.xlsx");
    ASSERT_EQ(messages, QStringList{ExportSucceededText(path)});
    ASSERT_EQ(proposals.size(), 1);
    // The proposed name ends in 14 digits that differ from run to run, so only its form is
    // checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^产品目录_\\d{14}$")).match(proposals[0]).hasMatch());
    EXPECT_EQ(filters.value(0), ExportFileFilter());

    Workbook book;
    // Comparing the message instead of a plain success flag puts the reader's error text into the
    // test output when opening fails.
    ASSERT_EQ(book.open(path).message(), QString());
    SheetData sheet;
    ASSERT_EQ(book.readSheet(book.sheetNames().value(0), sheet).message(), QString());
    ASSERT_EQ(sheet.rows.size(), 30); // one row selected: the whole page goes
    GridTableModel* model = list->grid()->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(sheet.columnNames, captions);
    const int nameColumn = int(captions.indexOf(QStringLiteral("产品名称")));
    ASSERT_GE(nameColumn, 0);
    // The captions are returned apart from the rows, so index 29 is the thirtieth goods and not
    // the twenty-ninth.
    EXPECT_EQ(SheetValueText(sheet.rows[29][nameColumn]), QStringLiteral("产品30"));

    // Exporting again over the file asks first; No leaves it.
    messages.clear();
    answerYes = false;
    list->exportRows();
    // The chosen name is still "goods" while the existing file is goods.xlsx, so the overwrite
    // check must look at the name after the extension is added. A single question in the list also
    // shows that the first export asked nothing.
    EXPECT_EQ(questions, QStringList{kExportOverwriteQuestion});
    EXPECT_TRUE(messages.isEmpty());

    // A folder that cannot be written: a message, never the success text.
    messages.clear();
    chosenFile = out.filePath("missing/folder/goods.xlsx");
    list->exportRows();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].startsWith(QStringLiteral("导出成功")));
    EXPECT_FALSE(QFileInfo::exists(chosenFile));

    // Several selected rows: only those go, as text.
    messages.clear();
    chosenFile = out.filePath("two.txt");
    chosenFilter = ExportFilterEntries().at(2);
    QItemSelectionModel* selection = list->grid()->view()->selectionModel();
    // Row 0 is still selected from the first export and would go along as a third row.
    selection->clearSelection();
    for (int row : {4, 9})
        selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->exportRows();
    const QString txt = out.filePath("two.txt");
    ASSERT_EQ(messages, QStringList{ExportSucceededText(txt)});
    const QString text = QString::fromUtf8(ReadFileBytes(txt));
    // One line for the captions and one for each of the two rows, each closed by a line end.
    EXPECT_EQ(text.count("\r\n"), 3);
    // The character after the name matters: without it 产品5 would also be found inside names such
    // as 产品50.
    EXPECT_TRUE(text.contains(QStringLiteral("产品5\t")) || text.contains(QStringLiteral("产品5\r")));
    EXPECT_TRUE(text.contains(QStringLiteral("产品10")));
}

TEST_F(GoodsList, Screenshots)
{
    auto list = Open();
    list->show();
    ASSERT_TRUE(WaitUntil([&] { return !list->busy(); }));
    // Pending layout and paint events are worked off first, so that the picture shows the finished
    // window.
    QApplication::processEvents();
    const QString dir = QDir::temp().filePath("master_shots");
    QDir().mkpath(dir);
    // Only the writing of the pictures is checked, not what they show. They are left in the
    // temporary folder to be looked at, and the next run overwrites them.
    EXPECT_TRUE(list->grab().save(dir + "/goods_list.png"));
    list->grid()->view()->selectRow(2);
    Edit(*list, 1, [&](GoodsDialog& d) {
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(dir + "/goods_edit.png"));
    });
}

TEST_F(GoodsList, DialogBoxesDropDownTheirDictionaryAndCategoryTree)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    Edit(l, 0, [&](GoodsDialog& d) {
        // Qt reports a child as visible only if its parents are shown, so the visibility checks on
        // the drop-downs need the dialog itself on screen.
        d.show();
        d.field("Edit1")->setText(QStringLiteral("箱装螺丝"));

        // The unit box lists the unit dictionary; a search and a pick fill the box.
        auto* unit = qobject_cast<LookupBox*>(d.field("Box_Unit"));
        ASSERT_NE(unit, nullptr);
        emit unit->dropDownRequested();
        NameLookupFrame* lookup = d.dictionaryLookup();
        ASSERT_TRUE(WaitUntil([&] { return !lookup->busy(); }));
        EXPECT_TRUE(lookup->panel()->isVisible());
        EXPECT_EQ(lookup->rows().rowCount(), 5);
        lookup->searchField()->setText(QStringLiteral("箱"));
        lookup->search();
        ASSERT_TRUE(WaitUntil([&] { return !lookup->busy(); }));
        lookup->pick();
        EXPECT_EQ(unit->text(), QStringLiteral("箱"));
        // The box keeps the key of the picked entry in its tag beside the text, here 5 for 箱.
        EXPECT_EQ(unit->tag(), 5);
        EXPECT_FALSE(lookup->panel()->isVisible());

        // The category box drops down the tree with the root; Enter on a node chooses it.
        CategoryDropDown* tree = d.categoryDropDown();
        ASSERT_TRUE(WaitUntil([&] { return !tree->busy(); }));
        emit qobject_cast<LookupBox*>(d.field("Box_Goodstype"))->dropDownRequested();
        EXPECT_TRUE(tree->isVisible());
        ASSERT_EQ(tree->tree()->topLevelItemCount(), 1);
        EXPECT_EQ(tree->tree()->topLevelItem(0)->text(0), QStringLiteral("全部"));
        tree->grab().save(QDir::tempPath() + "/goods_category_drop_down.png");
        const auto found = tree->tree()->findItems(QStringLiteral("电器"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        tree->tree()->setCurrentItem(found.first());
        // The key press is sent straight to the tree, so the test does not depend on which window
        // has the keyboard focus.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tree->tree(), &enter);
        EXPECT_FALSE(tree->isVisible());
        EXPECT_EQ(d.categoryId(), 3);
        EXPECT_EQ(d.field("Box_Goodstype")->text(), QStringLiteral("电器"));
        d.grab().save(QDir::tempPath() + "/goods_edit_dialog.png");

        // Choosing the root clears the category again; so does "清空数据".
        tree->tree()->setCurrentItem(tree->tree()->topLevelItem(0));
        tree->choose();
        EXPECT_EQ(d.categoryId(), 0);
        d.setCategory(3, QStringLiteral("电器"));
        tree->findChild<QPushButton*>("SpBtClear")->click();
        EXPECT_EQ(d.categoryId(), 0);
        EXPECT_EQ(d.field("Box_Goodstype")->text(), QString());
        // The category was cleared twice above; it is set once more so that the saved record has
        // one to check, key 3 at the end of this test.
        d.setCategory(3, QStringLiteral("电器"));

        Save(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    const int last = l.rows().rowCount() - 1;
    EXPECT_EQ(l.rows().text(last, "name"), QStringLiteral("箱装螺丝"));
    EXPECT_EQ(l.rows().text(last, "unit_name"), QStringLiteral("箱"));
    EXPECT_EQ(l.rows().integer(last, "goodstypeid"), 3);
}

TEST_F(GoodsList, BatchUpdatesSetOneFieldOfTheSelectedRows)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    QTableView* view = l.grid()->view();
    view->clearSelection();
    for (int r : {0, 2, 4})
        view->selectionModel()->select(l.grid()->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QVector<int> keys{l.rows().integer(0, "goodsid"), l.rows().integer(2, "goodsid"),
                            l.rows().integer(4, "goodsid")};
    const int untouched = l.rows().integer(1, "goodsid");
    // Two units are added: one in use whose name holds an apostrophe, to test quoting in the
    // update, and one stopped, which must not be offered. The key counter is raised to 7 to match.
    dbs.execData("insert into aa_unit(unitid,name,namecode,useflag) values (6,'O''箱','X',0),(7,'停用单位','T',1);"
                 "update xt_tablekey set maxkey=7 where tablename='aa_unit';");

    // A dictionary value: the dialog lists the entries in use after an empty one.
    QStringList offered;
    // The hook stands in for the user. It fills in the dialog and accepts it, and returning false
    // skips the normal run; the accepted choice is still carried out. The cast to a reference
    // throws if a dialog of another class arrives.
    l.beforeChoose = [&](QDialog& dialog) {
        auto& patch = dynamic_cast<BatchUpdateDialog&>(dialog);
        EXPECT_TRUE(WaitUntil([&] { return !patch.busy(); }));
        for (int i = 0; i < patch.choices()->count(); ++i)
            offered << patch.choices()->itemText(i);
        patch.choices()->setCurrentText("O'箱");
        patch.accept();
        return false;
    };
    l.batchUpdate("更新产品单位");
    Wait(l);
    EXPECT_EQ(offered.first(), "");
    EXPECT_TRUE(offered.contains("O'箱"));
    EXPECT_FALSE(offered.contains("停用单位"));
    RowSet stored;
    // The rows are read back from the database, so the checks do not rest on what the list
    // believes it has written.
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_goods", "goodsid,unit_name,updatetime,goodstypeid,useflag", "goodsid asc");
    QStringList stamps;
    for (int r = 0; r < stored.rowCount(); ++r) {
        const int key = stored.integer(r, "goodsid");
        if (keys.contains(key)) {
            EXPECT_EQ(stored.text(r, "unit_name"), "O'箱");
            stamps << stored.text(r, "updatetime");
        } else if (key == untouched) {
            EXPECT_EQ(stored.text(r, "unit_name"), "个");
        }
    }
    EXPECT_EQ(stamps.size(), 3);
    EXPECT_EQ(stamps.count(stamps.first()), 3); // one stamp for the whole run
    EXPECT_EQ(l.rows().text(2, "unit_name"), "O'箱"); // patched in the list without a reload

    // The category root writes 0; the status dialog preselects "停用".
    l.beforeChoose = [&](QDialog& dialog) {
        auto& tree = dynamic_cast<CategoryWindow&>(dialog);
        tree.show();
        EXPECT_TRUE(WaitUntil([&] { return !tree.busy(); }));
        tree.tree()->setCurrentItem(tree.tree()->topLevelItem(0));
        tree.pick();
        return false;
    };
    l.batchUpdate("更新产品类别");
    Wait(l);
    l.beforeChoose = [&](QDialog& dialog) {
        auto& patch = dynamic_cast<BatchUpdateDialog&>(dialog);
        EXPECT_EQ(patch.text(), "停用");
        patch.accept();
        return false;
    };
    l.batchUpdate("更新产品标志");
    Wait(l);
    // The second key is goods 3, which started in category 1 and in use, so both new values are
    // real changes. Goods 5 would prove nothing about the status, being stopped from the start.
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_goods", "goodsid,goodstypeid,useflag", "goodsid asc", false, {}, 1,
             "goodsid=" + QString::number(keys[1]));
    EXPECT_EQ(stored.value(0, "goodstypeid"), 0);
    EXPECT_EQ(stored.integer(0, "useflag"), 1);
    EXPECT_EQ(l.rows().integer(2, "useflag"), 1);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(GoodsList, BatchUpdateWithAListThatFailedToLoadIsRefused)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    QTableView* view = l.grid()->view();
    view->clearSelection();
    for (int r : {0, 1})
        view->selectionModel()->select(l.grid()->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The unit dictionary cannot be read.
    dbs.execData("alter table aa_unit rename to aa_unit_gone;");

    // Starts as true so that the check below also fails if the hook is never called.
    bool okEnabled = true;
    l.beforeChoose = [&](QDialog& dialog) {
        auto& patch = dynamic_cast<BatchUpdateDialog&>(dialog);
        EXPECT_TRUE(WaitUntil([&] { return !patch.busy(); }));
        EXPECT_TRUE(patch.loadFailed());
        okEnabled = patch.okButton()->isEnabled();
        // Calling accept() directly goes round the disabled button, so the refusal has to sit in
        // accept() itself and not only in the button's state.
        patch.accept(); // 确定 by Enter or by a click that got through: still refused
        return false;
    };
    l.batchUpdate("更新产品单位");
    Wait(l);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(messages, QStringList{kBatchListFailedText});
    RowSet stored;
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_goods", "goodsid,unit_name", "goodsid asc");
    // All stored goods are checked, not just the two selected: a refused update must not write an
    // empty unit anywhere.
    for (int r = 0; r < stored.rowCount(); ++r)
        EXPECT_EQ(stored.text(r, "unit_name"), "个") << stored.integer(r, "goodsid");
}

// Deleting goods that receipts use asks with the number of those receipts.
TEST_F(GoodsList, DeletingGoodsUsedOnReceiptsSaysHowMany)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    const QString first = l.rows().text(0, "tablecode"), second = l.rows().text(1, "tablecode");
    // Goods are tied to receipts by their code. The first goods stands twice on receipt 1 and the
    // second once on receipt 2, so three lines give a count of 2: receipts are counted, not lines.
    // Receipt 3 holds another code and stays out.
    dbs.execData("insert into ss_saledetail(saledetailid,saleid,tablecode,name) values (1,1,'" + first + "','a'),(2,1,'"
                 + first + "','a'),(3,2,'" + second + "','b'),(4,3,'OTHER','c')");
    QItemSelectionModel* selection = l.grid()->view()->selectionModel();
    selection->clearSelection();
    for (int row = 0; row < 2; ++row)
        selection->select(l.grid()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    answerYes = false;
    l.deleteRecords();
    Wait(l);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], DeleteRecordsQuestion(2));
    EXPECT_TRUE(questions[0].contains(QStringLiteral("2 张收据"))) << questions[0].toStdString();
    EXPECT_EQ(l.rows().rowCount(), 30);
}

// "批量更新" and its items are in the grid's right-click menu too, and the
// list's controls carry their names.
TEST_F(GoodsList, BatchUpdatesSitInTheGridsMenuAndControlsHaveTheirNames)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    auto* gridMenu = l.findChild<QMenu*>("GridPop1");
    // The submenu is looked up below the grid's menu and not below the window, which proves that
    // it hangs there.
    ASSERT_NE(gridMenu, nullptr);
    auto* batch = gridMenu->findChild<QMenu*>("N_Patch");
    ASSERT_NE(batch, nullptr);
    QStringList items;
    for (QAction* action : batch->actions())
        items << action->text();
    EXPECT_TRUE(items.contains("更新产品单位")) << items.join('|').toStdString();
    int asked = 0;
    // Returning false without accepting leaves the choice unmade, so this counts openings and
    // changes no goods.
    l.beforeChoose = [&](QDialog&) {
        ++asked;
        return false;
    };
    l.grid()->view()->selectRow(0);
    batch->actions().first()->trigger();
    Wait(l);
    EXPECT_EQ(asked, 1);
    for (const char* name : {"ComboBox1", "Edit1", "SpeedButton3", "SpBtAdd", "SpBtEdit", "SpBtDelete", "AID_Tree"})
        EXPECT_NE(l.findChild<QWidget*>(name), nullptr) << name;
}

// A price no receipt could hold is refused in the dialog with the receipts'
// own message, and nothing is stored; the largest one that fits is kept.
TEST_F(GoodsList, APriceBeyondWhatAReceiptHoldsIsRefused)
{
    auto list = Open();
    GoodsListWindow& l = *list;
    Wait(l);
    const int before = l.rows().rowCount();
    Edit(l, 0, [&](GoodsDialog& d) {
        d.field("Edit1")->setText(QStringLiteral("天价产品"));
        // The refused prices include the first whole number past the limit, 1000000000000, and one
        // in exponent form, which must be read as a number and not slip past the range check. A
        // refusal keeps the dialog open, so the loop can try the next price.
        for (const char* price : {"3456789012345678", "1000000000000", "1e13"}) {
            d.field("Edit10")->setText(QString::fromLatin1(price));
            Save(d, d.saveNewButton());
            EXPECT_TRUE(messages.value(messages.size() - 1).startsWith(QStringLiteral("金额超出范围：单价")))
                << price << " " << messages.value(messages.size() - 1).toStdString();
        }
        d.field("Edit10")->setText("999999999999.99");
        Save(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    // One message for each refused price and none for the last one, which was saved.
    EXPECT_EQ(messages.size(), 3);
    ASSERT_EQ(l.rows().rowCount(), before + 1);
    // The price is compared exactly: a double still holds cents at this size, so nothing may be
    // rounded on the way to the database and back into the list.
    EXPECT_EQ(l.rows().number(before, "price"), 999999999999.99);
}
