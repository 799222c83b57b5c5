/*
 * Drives the lookup drop-downs from outside, the way an operator would: open a lookup on a table,
 * wait for its query, search or move through the rows, then pick, clear or add. A header lookup
 * writes the choice to a box and its detail fields, while a line lookup writes to the current row
 * of an entry grid and moves the editor on. Queries finish asynchronously, so a test must wait
 * after each opening or search before it reads rows. Session rights, page size and prompt handlers
 * are shared state, which the fixture sets again for each test.
 */
#include "core/auth/authority.h"
#include "ui/state/app.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/grids/grid_view.h"
#include "ui/master/customer_list.h"
#include "ui/master/dictionary_windows.h"
#include "ui/master/goods_list.h"
#include "ui/master/staff_list.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a row set that has columns but no rows. It holds more columns than the grid shows,
// because a goods pick also fills hidden ones such as pdays and suserdef1. The quantity and price
// are Float so that they can be read back as numbers.
RowSet EmptyLines()
{
    QVector<RowSetColumn> columns;
    for (const char* name : {"tablecode", "name", "goodsmodal", "texture_name", "parea_name", "unit_name",
                             "brand_name", "color_name", "barcode", "pdays", "suserdef1", "suserdef2", "suserdef3",
                             "suserdef4", "suserdef5", "suserdef6", "remark"})
        columns.append({QString::fromLatin1(name), ColumnType::Text});
    columns.append({"qty", ColumnType::Float});
    columns.append({"price", ColumnType::Float});
    RowSet lines;
    lines.assign(columns, {});
    return lines;
}

// A line grid as an entry screen shows it: code, name, unit, quantity, price.
QVector<GridColumnLayout> LineLayout()
{
    // The sequence matters to the tests: unit_name is followed by qty, and remark is last, so a
    // pick there has no next column and must go to the next row.
    const struct {
        const char* column;
        const char* caption;
        int kind;
        int popup;
    } columns[] = {{"tablecode", "产品编号", 5, 1}, {"name", "产品名称", 0, 0}, {"unit_name", "单位", 5, 0},
                   {"qty", "数量", 7, 0},          {"price", "单价", 7, 0},    {"remark", "备注", 5, 0}};
    QVector<GridColumnLayout> layout;
    for (const auto& c : columns) {
        GridColumnLayout column;
        column.trueColumn = c.column;
        column.caption = QString::fromUtf8(c.caption);
        column.width = 90;
        // The size before the append is the column's own position: 0 for tablecode, 2 for
        // unit_name, 5 for remark.
        column.order = int(layout.size());
        column.editorCode = c.kind;
        column.popupFlag = c.popup;
        layout.append(column);
    }
    return layout;
}

// Shared setup for the lookup tests: its own databases, a visible owner window, a lookup box and
// three detail fields. The box and the fields are children of the owner, which deletes them.
// Frames and grids are locals of a test, so they are destroyed before the owner and detach from it
// first.
class LookupFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests below change these values, for example to a page size of 3 or to restricted
        // rights, so each test has to start by setting them again.
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.pageSize = 30;
        QString sql;
        // Makes staff 100 to 139, all with zg_flag=1. Only the first gets useflag 1, so 39 can be
        // listed, which is more than the page size of 30. The key is also part of the name, so
        // searching for "主管13" matches exactly 130 to 139.
        for (int i = 0; i < 40; ++i)
            sql += QStringLiteral("insert into aa_staff(staffid,name,namecode,tablecode,zg_flag,useflag) values"
                                  " (%1,'主管%1','ZG%1','S%1',1,%2);")
                       .arg(100 + i)
                       .arg(i == 0 ? 1 : 0);
        // The rows are inserted with fixed keys 1 and 2, so the key table is set to 2 as well. The
        // next goods item added through a dialog then gets key 3, which the add test checks. The
        // doubled quote in O''Neil is SQL escaping for a single one.
        sql += "insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,useflag) values"
               " (1,'北京五金','BJWJ','K001','张三','010-1234','朝阳路',0),"
               " (2,'O''Neil Ltd','ONL','K002','李四','021-5555','Main St',0);"
               "insert into aa_goods(goodsid,name,namecode,tablecode,goodsmodal,unit_name,price,barcode,pdays,"
               "suserdef1,useflag) values (1,'螺丝','LS','G001','M6','个',0.5,'690001','30','蓝',0),"
               " (2,'电钻','DZ','G002','X1','台',199,'690002','','',0);"
               "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_goods',2),('aa_company',2);";
        dbs.execData(sql);
        owner.resize(700, 400);
        // A child widget counts as visible only while its window is shown, so the visibility
        // checks need the owner on screen.
        owner.show();
        box = new LookupBox(&owner);
        box->setGeometry(10, 10, 200, 24);
        for (auto& field : details) {
            field = new QLineEdit(&owner);
            // A starting text that no record contains tells a field that was left alone from one
            // that was emptied or filled.
            field->setText("old");
        }
        MasterPrompts& prompts = MasterPromptHandlers();
        // Info prompts are collected here, so a test can compare their exact text or check that
        // there were none.
        prompts.info = [this](const QString& t) { messages << t; };
    }
    // The info handler captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    // The lines of an entry screen in their grid, with `count` empty lines.
    struct LineGrid {
        explicit LineGrid(QWidget* parent, int count = 0) : grid(parent)
        {
            grid.setRows(&lines);
            static_cast<void>(grid.build(LineLayout()));
            for (int i = 0; i < count; ++i)
                grid.model()->appendRow();
        }
        // Declared before the grid, because the grid is given a pointer to these rows. Members are
        // destroyed in reverse order, so the grid goes first and does not outlive its data.
        RowSet lines = EmptyLines();
        DataGrid grid;
    };

    // Runs until the frame has no query under way. A timeout marks the test as failed, but the
    // ASSERT returns from this helper alone, so the calling test still runs its next statements.
    static void Wait(LookupFrame& frame) { ASSERT_TRUE(WaitUntil([&] { return !frame.busy(); })); }
    // Returns the names in list order, so comparing the result checks the sorting as well as the
    // matches.
    static QStringList Names(LookupFrame& frame)
    {
        QStringList names;
        for (int r = 0; r < frame.rows().rowCount(); ++r)
            names << frame.rows().text(r, "name");
        return names;
    }
    static void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(widget, Qt::Key(key), modifiers);
    }

    // Declared first and therefore destroyed last, after the owner and its child widgets.
    TestDatabases dbs;
    QWidget owner;
    LookupBox* box = nullptr;
    std::array<QLineEdit*, 3> details{};
    QStringList messages;
};

} // namespace

TEST_F(LookupFrames, SupervisorBoxListsOnePageSearchesAndPicks)
{
    RecordLookupFrame frame(&owner);
    // A leftover key that belongs to no record here. The pick further down must replace it with
    // 131.
    box->setTag(77);
    DropDownLookup(frame, HeaderLookup(box, {"aa_staff", "staffid", "staffid,tablecode,name,namecode,department_name",
                                       SqlCondition::fixed("zg_flag=1")}),
                   box);
    EXPECT_TRUE(frame.panel()->isVisible());
    Wait(frame);
    // 39 staff are in use, but one page holds 30.
    EXPECT_EQ(frame.rows().rowCount(), 30);
    EXPECT_EQ(Names(frame).first(), "主管101"); // 100 is stopped
    EXPECT_EQ(frame.panel()->width(), 400);
    // isVisibleTo asks whether the button would show if the frame were shown, so the answer does
    // not depend on the frame being on screen.
    EXPECT_TRUE(frame.button("SpBtAdd")->isVisibleTo(&frame));
    EXPECT_FALSE(frame.activity()->isVisibleTo(&frame));
    EXPECT_FALSE(frame.searchField()->isReadOnly());
    // The picture is for looking at; nothing compares it, and a failed save does not fail the
    // test.
    frame.panel()->grab().save(QDir::tempPath() + "/lookup_staff.png");

    frame.searchField()->setText("主管13");
    Key(frame.searchField(), Qt::Key_Return);
    Wait(frame);
    EXPECT_EQ(Names(frame), QStringList({"主管130", "主管131", "主管132", "主管133", "主管134", "主管135", "主管136",
                                         "主管137", "主管138", "主管139"}));
    // The arrow keys move the selection in the list while the focus stays in the search field. The
    // first row is current after a search, so down, down, up goes 0, 1, 2, 1 and ends on 主管131.
    Key(frame.searchField(), Qt::Key_Down);
    Key(frame.searchField(), Qt::Key_Down);
    Key(frame.searchField(), Qt::Key_Up);
    EXPECT_EQ(frame.list()->view()->currentIndex().row(), 1);
    // Return alone searches from this field, so picking from it takes Ctrl+Return.
    Key(frame.searchField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "主管131");
    EXPECT_EQ(box->tag(), 131);
    EXPECT_FALSE(frame.panel()->isVisible());

    // An empty search lists the first page again.
    OpenLookup(frame, HeaderLookup(box, {"aa_staff", "staffid", "*", SqlCondition::fixed("zg_flag=1")}));
    Wait(frame);
    frame.search();
    Wait(frame);
    EXPECT_EQ(frame.rows().rowCount(), 30);
    // A double-click in the search field empties it without searching.
    frame.searchField()->setText("abc");
    QTest::mouseDClick(frame.searchField(), Qt::LeftButton);
    EXPECT_EQ(frame.searchField()->text(), "");
    EXPECT_FALSE(frame.busy());
}

// The Add button depends on the source's condition and is set again at each opening: one frame
// hides it for loginflag=1 and shows it for kj_flag=1.
TEST_F(LookupFrames, OperatorPickerHasNoAddButton)
{
    RecordLookupFrame frame(&owner);
    OpenLookup(frame, HeaderLookup(box, {"aa_staff", "staffid", "*", SqlCondition::fixed("loginflag=1")}));
    Wait(frame);
    EXPECT_FALSE(frame.button("SpBtAdd")->isVisibleTo(&frame));
    // The fixture's own staff rows do not set loginflag, so this one operator comes with the test
    // databases.
    EXPECT_EQ(Names(frame), QStringList({"管理员"}));
    OpenLookup(frame, HeaderLookup(box, {"aa_staff", "staffid", "*", SqlCondition::fixed("kj_flag=1")}));
    Wait(frame);
    EXPECT_TRUE(frame.button("SpBtAdd")->isVisibleTo(&frame));
    EXPECT_TRUE(Names(frame).isEmpty());
}

TEST_F(LookupFrames, CustomerPickFillsTheDetailsAndClearingLeavesThem)
{
    RecordLookupFrame frame(&owner);
    LookupParams params = HeaderLookup(box, {"aa_company", "companyid", "companyid,tablecode,name,linkman,phone,adr"});
    // The detail fields are filled by position: contact, phone, address.
    params.details = {details[0], details[1], details[2]};
    DropDownLookup(frame, params, box);
    Wait(frame);
    EXPECT_EQ(frame.panel()->width(), 600);
    // The quote in the search text must reach the query as data. If it were pasted in unescaped,
    // it would end the SQL string early.
    frame.searchField()->setText("O'N");
    frame.search();
    Wait(frame);
    ASSERT_EQ(Names(frame), QStringList({"O'Neil Ltd"}));
    // Inside the list a plain Return picks, unlike in the search field.
    Key(frame.list()->view(), Qt::Key_Return);
    EXPECT_EQ(box->text(), "O'Neil Ltd");
    EXPECT_EQ(box->tag(), 2);
    EXPECT_EQ(details[0]->text(), "李四");
    EXPECT_EQ(details[1]->text(), "021-5555");
    EXPECT_EQ(details[2]->text(), "Main St");

    DropDownLookup(frame, params, box);
    Wait(frame);
    // Clearing empties the box's text and sets its key to 0, but the contact details from the
    // earlier pick stay.
    frame.button("SpBtClear")->click();
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(box->tag(), 0);
    EXPECT_EQ(details[0]->text(), "李四");
    EXPECT_FALSE(frame.panel()->isVisible());

    // Picking from an empty list empties the box.
    box->setText("北京五金");
    box->setTag(1);
    DropDownLookup(frame, params, box);
    Wait(frame);
    frame.searchField()->setText("没有这个客户");
    frame.search();
    Wait(frame);
    // With no row to take, the pick has the same result as clearing: no old customer stays behind
    // in the box.
    frame.pick();
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(box->tag(), 0);
}

TEST_F(LookupFrames, GoodsPickInTheCodeColumnFillsTheLine)
{
    RecordLookupFrame frame(&owner);
    LineGrid lineGrid(&owner);
    RowSet& lines = lineGrid.lines;
    DataGrid& grid = lineGrid.grid;
    // Counts the signal for a line being filled; each pick into the grid must send it once.
    QSignalSpy posted(&frame, &LookupFrame::linePosted);

    OpenLookup(frame, LineLookup(&grid, &lines, "tablecode", nullptr, {"aa_goods", "goodsid"}));
    Wait(frame);
    EXPECT_EQ(frame.panel()->width(), 600);
    // The row set is still empty here, so the pick has to append the line itself. It then takes
    // the goods values and starts the quantity at 1.
    frame.pick();
    ASSERT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(lines.text(0, "tablecode"), "G001");
    EXPECT_EQ(lines.text(0, "name"), "螺丝");
    EXPECT_EQ(lines.number(0, "qty"), 1);
    EXPECT_EQ(lines.number(0, "price"), 0.5);
    EXPECT_EQ(lines.text(0, "pdays"), "30");
    EXPECT_EQ(lines.text(0, "suserdef1"), "蓝");
    EXPECT_EQ(posted.count(), 1);
    // The editor moves on to the column after the code.
    EXPECT_EQ(grid.view()->currentIndex().column(), grid.model()->columnOf("name"));

    // Another goods item on the same line replaces its goods columns and resets the quantity.
    grid.view()->setCurrentIndex(grid.model()->index(0, 0));
    // A quantity other than 1 is needed to see that the second pick resets it. The row count must
    // stay 1, because the current line is reused.
    lines.setValue(0, "qty", 5);
    OpenLookup(frame, LineLookup(&grid, &lines, "tablecode", nullptr, {"aa_goods", "goodsid"}));
    Wait(frame);
    frame.list()->view()->setCurrentIndex(frame.list()->model()->index(1, 0));
    frame.pick();
    ASSERT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(lines.text(0, "name"), "电钻");
    EXPECT_EQ(lines.number(0, "qty"), 1);
    EXPECT_EQ(lines.number(0, "price"), 199);
    EXPECT_EQ(posted.count(), 2);
}

TEST_F(LookupFrames, GoodsBoxFillsPriceAndLines)
{
    RecordLookupFrame frame(&owner);
    RowSet lines = EmptyLines();
    LookupParams params = HeaderLookup(box, {"aa_goods", "goodsid"});
    // A header lookup that is also given line rows does two jobs in one pick: it fills the box and
    // appends a goods line.
    params.lineRows = &lines;
    params.details = {details[0], details[1], details[2]};
    OpenLookup(frame, params);
    Wait(frame);
    frame.list()->view()->setCurrentIndex(frame.list()->model()->index(1, 0));
    frame.pick();
    EXPECT_EQ(box->text(), "电钻");
    EXPECT_EQ(box->tag(), 2);
    // For goods the first detail field receives the price, and the second keeps its starting text.
    EXPECT_EQ(details[0]->text(), "199");
    EXPECT_EQ(details[1]->text(), "old");
    ASSERT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(lines.text(0, "tablecode"), "G002");
    EXPECT_EQ(lines.text(0, "pdays"), ""); // only a line pick copies the shelf life
}

TEST_F(LookupFrames, UnitPickMovesTheEditorToTheNextColumnOrRow)
{
    NameLookupFrame frame(&owner);
    LineGrid lineGrid(&owner);
    RowSet& lines = lineGrid.lines;
    DataGrid& grid = lineGrid.grid;
    // Two rows are needed, so that leaving the last column of row 0 has a row 1 to go to.
    grid.model()->appendRow();
    grid.model()->appendRow();

    const int unitColumn = grid.model()->columnOf("unit_name");
    grid.view()->setCurrentIndex(grid.model()->index(0, unitColumn));
    OpenLookup(frame, LineLookup(&grid, &lines, "unit_name", nullptr, {"aa_unit", "unitid"}));
    Wait(frame);
    EXPECT_EQ(Names(frame), QStringList({"个", "件", "台", "套", "箱"}));
    EXPECT_EQ(frame.addCaption(), "单位");
    EXPECT_EQ(frame.addListCaption(), "计量单位");
    // The name 箱 holds no Latin letter, so this match has to come from another column than the
    // name.
    frame.searchField()->setText("x");
    frame.search();
    Wait(frame);
    ASSERT_EQ(Names(frame), QStringList({"箱"}));
    frame.pick();
    EXPECT_EQ(lines.text(0, "unit_name"), "箱");
    EXPECT_EQ(grid.view()->currentIndex(), grid.model()->index(0, grid.model()->columnOf("qty")));

    // The last column moves to the next row instead.
    const int remarkColumn = grid.model()->columnOf("remark");
    grid.view()->setCurrentIndex(grid.model()->index(0, remarkColumn));
    OpenLookup(frame, LineLookup(&grid, &lines, "remark", nullptr, {"aa_unit", "unitid"}));
    Wait(frame);
    // The lookup writes to whichever column it was opened for, so the first unit in the list, 个,
    // lands in the remark. Remark is the last column, and the editor therefore goes to row 1.
    frame.pick();
    EXPECT_EQ(lines.text(0, "remark"), "个");
    EXPECT_EQ(grid.view()->currentIndex().row(), 1);

    // "清空数据" empties the line column.
    grid.view()->setCurrentIndex(grid.model()->index(0, unitColumn));
    OpenLookup(frame, LineLookup(&grid, &lines, "unit_name", nullptr, {"aa_unit", "unitid"}));
    Wait(frame);
    frame.clearChoice();
    EXPECT_EQ(lines.text(0, "unit_name"), "");
}

TEST_F(LookupFrames, PopupColumnOfAGridDropsTheLookupAndKeepsThePick)
{
    NameLookupFrame frame(&owner);
    LineGrid lineGrid(&owner);
    RowSet& lines = lineGrid.lines;
    DataGrid& grid = lineGrid.grid;
    grid.setGeometry(0, 40, 650, 300);
    // The owner is already on screen, and Qt does not show a child that is added to a visible
    // parent until it is told to.
    grid.show();
    grid.model()->appendRow();
    // The hook connects the grid to the lookup: it passes the column being edited and its editor,
    // and the drop-down is anchored to that editor. It refers to the frame, which is declared
    // before the grid and so outlives it.
    grid.delegate()->setPopupHook([&](const GridPopupRequest& request) {
        DropDownLookup(frame,
                       LineLookup(&grid, &lines, request.column, request.editor, {"aa_unit", "unitid"}),
                       request.editor);
    });
    const QModelIndex cell = grid.model()->index(0, grid.model()->columnOf("unit_name"));
    grid.view()->setCurrentIndex(cell);
    grid.view()->edit(cell);
    // The cell editor exists only after edit() has opened it, so it must be looked up here and not
    // earlier.
    auto* editor = grid.view()->findChild<GridPopupEdit*>();
    ASSERT_NE(editor, nullptr);
    emit editor->popupRequested();
    Wait(frame);
    EXPECT_TRUE(frame.panel()->isVisible());
    // Index 2 is the third unit in the order 个, 件, 台, 套, 箱.
    frame.list()->view()->setCurrentIndex(frame.list()->model()->index(2, 0));
    frame.pick();
    EXPECT_FALSE(frame.panel()->isVisible());
    // Closing the editor may leave events pending. They run before the cell is read, so a late
    // write of the editor's old text over the pick would be noticed.
    QApplication::processEvents();
    EXPECT_EQ(lines.text(0, "unit_name"), "台");
    EXPECT_EQ(grid.view()->currentIndex().column(), grid.model()->columnOf("qty"));
}

TEST_F(LookupFrames, AddNeedsItsAuthorityAndAddsGoodsToTheList)
{
    RecordLookupFrame two(&owner);
    NameLookupFrame one(&owner);
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = "0100802";
    const QString head = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->";
    // Each lookup must name its own area in the refusal. Departments have one of their own, while
    // colours fall under the general dictionary area 系统字典.
    const struct {
        LookupFrame* frame;
        QString table, key, refusalArea;
    } cases[] = {
        {&one, "aa_department", "departmentid", "部门目录"}, {&one, "aa_color", "colorid", "系统字典"},
        {&two, "aa_staff", "staffid", "员工目录"},           {&two, "aa_company", "companyid", "客户目录"},
        {&two, "aa_goods", "goodsid", "产品目录"},
    };
    for (const auto& c : cases) {
        // Emptied for each table, so the comparison below also proves that one click gives exactly
        // one prompt.
        messages.clear();
        OpenLookup(*c.frame, HeaderLookup(box, {c.table, c.key}));
        Wait(*c.frame);
        c.frame->button("SpBtAdd")->click();
        EXPECT_EQ(messages, QStringList({head + c.refusalArea + "中添加【新增】权限！"})) << c.table.toStdString();
    }

    // With the authority the goods dialog opens on the lookup's list; its new item can be picked at once.
    App().session.authorityCodes = "0100802-0100803-0100804";
    messages.clear();
    OpenLookup(two, HeaderLookup(box, {"aa_goods", "goodsid"}));
    Wait(two);
    bool opened = false;
    // The hook receives the dialog that Add has created and does the whole entry in it, from
    // waiting for its data to saving, before it returns false.
    two.beforeAdd = [&](QDialog& dialog) {
        // A cast to a reference throws if the dialog is of another class, so this line also checks
        // that the goods lookup opens the goods dialog.
        auto& goods = dynamic_cast<GoodsDialog&>(dialog);
        EXPECT_TRUE(WaitUntil([&] { return !goods.busy(); }));
        goods.field("Edit1")->setText("扳手");
        goods.saveExitButton()->click();
        EXPECT_TRUE(WaitUntil([&] { return !goods.busy(); }));
        opened = true;
        return false;
    };
    two.button("SpBtAdd")->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // There is no Wait after the click: the new row must already be in the list when click()
    // returns. Two goods from the setup and the new one make 3.
    ASSERT_EQ(two.rows().rowCount(), 3);
    EXPECT_EQ(two.rows().text(2, "name"), "扳手");
    two.list()->view()->setCurrentIndex(two.list()->model()->index(2, 0));
    two.pick();
    EXPECT_EQ(box->text(), "扳手");
    // The key table was set to 2, so the new item's key is 3.
    EXPECT_EQ(box->tag(), 3);

    // The customer lookup adds through the customer dialog the same way.
    OpenLookup(two, HeaderLookup(box, {"aa_company", "companyid", "companyid,tablecode,name,linkman,phone,adr"}));
    Wait(two);
    App().session.rightsClass = kAdministratorRights;
    // The hook stays on the frame between openings, so it must be replaced here; the goods one
    // would throw on a customer dialog.
    two.beforeAdd = [&](QDialog& dialog) {
        auto& customer = dynamic_cast<CustomerDialog&>(dialog);
        EXPECT_TRUE(WaitUntil([&] { return !customer.busy(); }));
        customer.field("Edit1")->setText("新客户");
        customer.field("Edit5")->setText("赵六");
        customer.saveExitButton()->click();
        EXPECT_TRUE(WaitUntil([&] { return !customer.busy(); }));
        return false;
    };
    two.button("SpBtAdd")->click();
    ASSERT_EQ(two.rows().rowCount(), 3) << messages.join("|").toStdString();
    EXPECT_EQ(two.rows().text(2, "name"), "新客户");
    EXPECT_EQ(two.rows().text(2, "linkman"), "赵六");

    // A dictionary lookup adds through the dictionary entry dialog of its kind.
    OpenLookup(one, HeaderLookup(box, {"aa_unit", "unitid"}));
    Wait(one);
    one.beforeAdd = [&](QDialog& dialog) {
        auto& entry = dynamic_cast<DictionaryEntryDialog&>(dialog);
        EXPECT_EQ(entry.windowTitle(), "单位");
        EXPECT_TRUE(WaitUntil([&] { return !entry.busy(); }));
        entry.nameField()->setText("打");
        entry.saveExitButton()->click();
        EXPECT_TRUE(WaitUntil([&] { return !entry.busy(); }));
        return false;
    };
    one.button("SpBtAdd")->click();
    // Five units come with the databases, and the new one is the sixth, at index 5.
    ASSERT_EQ(one.rows().rowCount(), 6);
    EXPECT_EQ(one.rows().text(5, "name"), "打");

    // The staff lookup adds through the staff dialog.
    OpenLookup(two, HeaderLookup(box, {"aa_staff", "staffid", "*", SqlCondition::fixed("zg_flag=1")}));
    Wait(two);
    // Read from the list and not written as a number, because more staff match than one page
    // holds. The new person must come directly after the rows listed so far.
    const int staffBefore = two.rows().rowCount();
    two.beforeAdd = [&](QDialog& dialog) {
        auto& staff = dynamic_cast<StaffDialog&>(dialog);
        EXPECT_TRUE(WaitUntil([&] { return !staff.busy(); }));
        staff.field("Edit1")->setText("新主管");
        staff.flag("CB_ZG")->setChecked(true);
        staff.saveExitButton()->click();
        EXPECT_TRUE(WaitUntil([&] { return !staff.busy(); }));
        return false;
    };
    two.button("SpBtAdd")->click();
    ASSERT_EQ(two.rows().rowCount(), staffBefore + 1) << messages.join("|").toStdString();
    EXPECT_EQ(two.rows().text(staffBefore, "name"), "新主管");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// The lists carry their headings, and each column is as wide as its heading and
// its longest text while the drop-down has room; the one of the longest texts takes the rest.
TEST_F(LookupFrames, ListsHaveHeadingsAndColumnsAsWideAsTheirTexts)
{
    // These long names, phone and address make the widest texts, so the columns really have to
    // share out the room.
    dbs.execData("insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,useflag) values"
                 " (3,'北京朝阳五金机电有限公司','BJCY','K003','王五','13800138000','北京市朝阳区建国路88号',0);"
                 "insert into aa_goods(goodsid,name,namecode,tablecode,goodsmodal,unit_name,price,useflag) values"
                 " (3,'不锈钢内六角圆柱头螺钉','BXG','G003','M6×20-A2-70','盒',12.5,0);");
    RecordLookupFrame two(&owner);
    NameLookupFrame one(&owner);
    const struct {
        LookupFrame* frame;
        LookupSource source;
        QStringList headings;
        const char* shot;
    } cases[] = {
        {&two, {"aa_goods", "goodsid"}, {"产品编号", "产品名称", "规格型号", "单位", "单价"}, "lookup_goods.png"},
        {&two, {"aa_company", "companyid", "companyid,tablecode,name,linkman,phone,adr"},
         {"客户编号", "客户名称", "联系人", "联系电话", "地址"}, "lookup_customer.png"},
        {&two, {"aa_staff", "staffid", "*", SqlCondition::fixed("zg_flag=1")}, {"员工编号", "员工姓名", "助记码"}, "lookup_staff.png"},
        {&one, {"aa_unit", "unitid"}, {"名称", "助记码"}, "lookup_unit.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.table.toStdString());
        DropDownLookup(*c.frame, HeaderLookup(box, c.source), box);
        Wait(*c.frame);
        // Lets pending layout and resize events run, so that the widths measured below are the
        // final ones.
        QApplication::processEvents();
        QTableView* view = c.frame->list()->view();
        QHeaderView* header = view->horizontalHeader();
        ASSERT_TRUE(header->isVisible());
        QStringList headings;
        for (int column = 0; column < header->count(); ++column)
            headings << view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(headings, c.headings);
        // No text is cut, and the columns fill the list without a horizontal scroll bar.
        QFont bold = view->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        int total = 0;
        for (int column = 0; column < header->count(); ++column) {
            for (int row = 0; row < c.frame->rows().rowCount(); ++row) {
                const QString text = c.frame->list()->model()->displayText(row, column);
                EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(text)) << text.toStdString();
            }
            // The size hint covers the heading, which may be wider than any text below it.
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
            total += header->sectionSize(column);
        }
        // Equal widths rule out both an empty strip on the right and columns that run past the
        // edge.
        EXPECT_EQ(total, view->viewport()->width());
        c.frame->panel()->grab().save(QDir::tempPath() + "/" + c.shot);
        // Ends this lookup before the next case opens one on the same box, often with the same
        // frame.
        c.frame->leave();
    }
}

TEST_F(LookupFrames, GoodsPricesAreListedWithEveryDigitTheyHave)
{
    // Prices show at least two decimals and more when they have them, with grouped thousands. The
    // large one has 16 digits but lies below 2^53, about 9.007e15, so a double holds it exactly;
    // formatting to 15 significant digits would already lose its end.
    const struct {
        const char* price;
        QString shown;
    } cases[] = {
        {"3456789012345678", QStringLiteral("3,456,789,012,345,678.00")},
        {"3.337", QStringLiteral("3.337")},
        {"12.5", QStringLiteral("12.50")},
        {"0", QStringLiteral("0.00")},
    };
    QString sql;
    int key = 100;
    for (const auto& c : cases)
        sql += QStringLiteral("insert into aa_goods(goodsid,name,namecode,tablecode,price,useflag) values"
                              " (%1,'价%1','J%1','J%1',%2,0);")
                   .arg(++key)
                   .arg(QLatin1String(c.price));
    dbs.execData(sql);
    RecordLookupFrame two(&owner);
    // The new goods get keys 101 to 104, so this condition keeps out the two from the setup. The
    // rows then come in the order of the cases.
    DropDownLookup(two, HeaderLookup(box, {"aa_goods", "goodsid", "*", SqlCondition::fixed("goodsid>100")}), box);
    Wait(two);
    const int priceColumn = 4;
    ASSERT_EQ(two.list()->view()->model()->headerData(priceColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("单价"));
    QStringList shown, expected;
    for (int row = 0; row < two.rows().rowCount(); ++row)
        shown << two.list()->model()->displayText(row, priceColumn);
    for (const auto& c : cases)
        expected << c.shown;
    EXPECT_EQ(shown, expected);
    two.leave();
}

// With more matching rows than a page holds, the list lists the next pages as
// it is scrolled or walked to its end, until every row can be reached.
TEST_F(LookupFrames, RowsBeyondThePageAreListedAtTheEndOfTheList)
{
    // A page smaller than the visible list forces several page queries as soon as it opens.
    App().settings.pageSize = 3;
    QString sql;
    for (int i = 3; i <= 60; ++i)
        sql += QStringLiteral("insert into aa_goods(goodsid,name,namecode,tablecode,price,useflag) values"
                              " (%1,'货品%1','HP%1','G%2',1,%3);")
                   .arg(i)
                   .arg(i, 3, 10, QChar('0'))
                   .arg(i % 10 == 0 ? 1 : 0);
    dbs.execData(sql + "update xt_tablekey set maxkey=60 where tablename='aa_goods';");
    // Two goods from the setup and 58 new ones, less the six stopped, make 54.
    const int inUse = 2 + 58 - 6; // goods 10, 20, ... 60 are stopped
    RecordLookupFrame frame(&owner);
    DropDownLookup(frame, HeaderLookup(box, {"aa_goods", "goodsid"}), box);
    Wait(frame);
    QTableView* view = frame.list()->view();
    // The first pages fill the list; scrolling to the end lists more each time.
    const int first = frame.rows().rowCount();
    // More than one page of 3 must be there, since a single page would not fill the list, yet not
    // all 54. The list must also be able to scroll, or its end could not be reached to ask for
    // more.
    EXPECT_GT(first, 3);
    EXPECT_LT(first, inUse);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    // At 3 rows a round at most 17 rounds are needed. The limit of 40 stops the loop if no further
    // pages come.
    for (int round = 0; round < 40 && frame.rows().rowCount() < inUse; ++round) {
        // The maximum grows with each page, so it is read again every time and setting it really
        // moves the bar.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        Wait(frame);
    }
    ASSERT_EQ(frame.rows().rowCount(), inUse);
    QSet<int> keys;
    for (int r = 0; r < frame.rows().rowCount(); ++r) {
        keys.insert(frame.rows().integer(r, "goodsid"));
        if (r > 0) {
            // Strictly rising keys show that no row was repeated or put out of order where two
            // pages meet.
            EXPECT_LT(frame.rows().integer(r - 1, "goodsid"), frame.rows().integer(r, "goodsid"));
        }
    }
    EXPECT_EQ(keys.size(), inUse);
    EXPECT_FALSE(keys.contains(10));
    frame.panel()->grab().save(QDir::tempPath() + "/lookup_goods_paged.png");

    // A search lists its pages the same way; the Down key walks to its last row and picks it.
    frame.searchField()->setText("货品5");
    Key(frame.searchField(), Qt::Key_Return);
    Wait(frame);
    const QStringList expected = {"货品5", "货品51", "货品52", "货品53", "货品54", "货品55", "货品56",
                                  "货品57", "货品58", "货品59"};
    // The search matches 货品5 and 50 to 59, less the stopped 50, which makes 10 rows over four
    // pages. Nine steps reach the last row; the other presses must leave the selection there.
    for (int i = 0; i < 20; ++i) {
        Key(frame.searchField(), Qt::Key_Down);
        Wait(frame);
    }
    EXPECT_EQ(Names(frame), expected);
    EXPECT_EQ(frame.list()->view()->currentIndex().row(), expected.size() - 1);
    Key(frame.searchField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "货品59");
    EXPECT_EQ(box->tag(), 59);
}

// The drop-down says on screen how to search and pick.
TEST_F(LookupFrames, TheDropDownSaysHowToPick)
{
    RecordLookupFrame two(&owner);
    NameLookupFrame one(&owner);
    const std::pair<LookupFrame*, LookupSource> cases[] = {{&two, {"aa_company", "companyid"}},
                                                           {&two, {"aa_staff", "staffid", "*", SqlCondition::fixed("zg_flag=1")}},
                                                           {&one, {"aa_unit", "unitid"}}};
    for (const auto& [frame, source] : cases) {
        SCOPED_TRACE(source.table.toStdString());
        DropDownLookup(*frame, HeaderLookup(box, source), box);
        Wait(*frame);
        QApplication::processEvents();
        auto* hint = frame->findChild<QLabel*>("LB_PickHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->text(), "回车查询，Ctrl+回车或双击选择");
        // Shown whole in the narrowest drop-down.
        EXPECT_GE(hint->width(), hint->sizeHint().width());
        frame->leave();
    }
}

// A lookup box drops down with Down, F4 and Alt+Down; other keys are typing.
TEST_F(LookupFrames, BoxesDropDownWithTheDropDownKeys)
{
    QSignalSpy asked(box, &LookupBox::dropDownRequested);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool drops;
    } cases[] = {{Qt::Key_Down, Qt::NoModifier, true}, {Qt::Key_F4, Qt::NoModifier, true},
                 {Qt::Key_Down, Qt::AltModifier, true}, {Qt::Key_F4, Qt::ShiftModifier, false},
                 {Qt::Key_A, Qt::NoModifier, false}};
    for (const auto& c : cases) {
        asked.clear();
        Key(box, c.key, c.modifiers);
        // An exact count also catches a key press that asks for the drop-down twice.
        EXPECT_EQ(asked.count(), c.drops ? 1 : 0) << c.key;
    }
}
