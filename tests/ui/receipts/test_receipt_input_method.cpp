// Chinese typed through an input method into the receipt entry screens: the
// customer field, the goods box and total of a receipt without lines, and
// every editor kind of the line grid, also when the input method's first
// pre-edit is what starts the cell's edit. What was composed is what is stored.

#include "core/auth/authority.h"
#include "core/common/amounts.h"
#include "ui/state/app.h"
#include "support/input_method.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/grids/grid_view.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/receipts/goods_picking.h"
#include "ui/receipts/receipt_with_lines_frame.h"
#include "ui/receipts/receipt_windows.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ReceiptInputMethod : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = "管理员";
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.amtPoint = 2;
        App().settings.amtMinus = false;
        App().session.printAfterSave = false;
        dbs.execData("insert into aa_company(companyid,name,namecode,tablecode,useflag) values"
                     " (1,'北京五金','BJWJ','K001',0);"
                     "insert into aa_goods(goodsid,name,tablecode,unit_name,price,useflag) values"
                     " (1,'螺丝','G001','个',10.5,0);"
                     "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_company',1),('aa_goods',1);");
        MasterPromptHandlers().info = [this](const QString& t) { messages << t; };
        MasterPromptHandlers().ask = [](const QString&) { return true; };
    }
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    static void Show(NewReceiptWindow& window)
    {
        window.resize(1000, 640);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(WaitUntil([&] { return !window.frame()->busy(); }));
    }
    // The lines screen for a known customer, with one new line.
    static void ShowWithALine(NewReceiptWindow& window)
    {
        Show(window);
        window.frame()->field("Box_Company")->setText("北京五金");
        dynamic_cast<ReceiptWithLinesFrame&>(*window.frame()).addLine();
    }
    void Save(ReceiptFrame& f)
    {
        f.saveReceipt();
        ASSERT_TRUE(WaitUntil([&] { return !f.busy(); }));
        ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }

    TestDatabases dbs;
    QStringList messages;
};

// A word composed into a line edit tabbed into (its text selected): nothing
// of the pre-edit is text yet, the commit replaces the field's text.
void ComposeInto(QLineEdit* edit, const QStringList& preedits, const QString& commit)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    ASSERT_TRUE(ComposeThroughInputMethod(edit, preedits, {}));
    if (!preedits.isEmpty()) {
        EXPECT_EQ(edit->text(), "") << "the pre-edit is no text before it is committed";
    }
    ASSERT_TRUE(ComposeThroughInputMethod(edit, {}, commit));
    EXPECT_EQ(edit->text(), commit);
}

} // namespace

TEST_F(ReceiptInputMethod, TheCustomerAndEveryKindOfLineCellTakeComposedText)
{
    NewReceiptWindow window;
    Show(window);
    auto& f = dynamic_cast<ReceiptWithLinesFrame&>(*window.frame());
    ComposeInto(f.field("Box_Company"), {"bei", "bei jing", "bei jing wu jin"}, "北京五金");

    f.addLine();
    QTableView* view = f.grid()->view();
    GridTableModel* model = f.grid()->model();
    // Each cell is the grid's current one and not being edited: the input
    // method's first pre-edit arrives at the grid and has to open the editor.
    const struct {
        const char* column;
        QStringList preedits;
        const char* commit;
    } cells[] = {
        {"name", {"luo", "luo si", "luosi dao"}, "螺丝刀"},          // text
        {"unit_name", {"ba"}, "把"},                                  // lookup
        {"qty", {"1"}, "12"},                                          // number
        {"price", {"3"}, "3.5"},                                       // number
        {"d_remark", {"ji", "ji jian"}, "急件（明早）"},              // proposals
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.column);
        const QModelIndex cell = model->index(0, model->columnOf(c.column));
        ASSERT_TRUE(cell.isValid());
        view->setCurrentIndex(cell); // leaves the cell edited before
        view->setFocus();
        ASSERT_EQ(view->indexWidget(cell), nullptr);
        ASSERT_TRUE(ComposeThroughInputMethod(view, c.preedits, QString::fromUtf8(c.commit)));
        QWidget* editor = view->indexWidget(cell);
        ASSERT_NE(editor, nullptr) << "the input method's text opened no editor";
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(WaitUntil([&] { return !f.busy(); }));
    }
    EXPECT_EQ(f.lines().text(0, "name"), "螺丝刀");
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 42);
    Save(f);
    EXPECT_EQ(DataColumn("select kh_name||'|'||printf('%g',totalamt) from ss_sale"), QStringList{"北京五金|42"});
    EXPECT_EQ(DataColumn("select name||'|'||unit_name||'|'||printf('%g|%g',qty,price)||'|'||d_remark"
                          " from ss_saledetail"),
              QStringList{"螺丝刀|把|12|3.5|急件（明早）"});
}

TEST_F(ReceiptInputMethod, AnEditorAlreadyOpenKeepsItsTextAndTakesTheComposedWordAtItsCursor)
{
    NewReceiptWindow window;
    ShowWithALine(window);
    auto& f = dynamic_cast<ReceiptWithLinesFrame&>(*window.frame());
    QTableView* view = f.grid()->view();
    GridTableModel* model = f.grid()->model();
    const QModelIndex name = model->index(0, model->columnOf("name"));
    model->setCellValue(0, "name", "螺丝");
    view->setCurrentIndex(name);
    view->edit(name);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(name));
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    ASSERT_TRUE(ComposeThroughInputMethod(editor, {"jia", "jia ji"}, "（加急）"));
    EXPECT_EQ(editor->text(), "螺丝（加急）");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    Save(f);
    EXPECT_EQ(DataColumn("select name from ss_saledetail"), QStringList{"螺丝（加急）"});
}

TEST_F(ReceiptInputMethod, AReceiptWithoutLinesStoresTheComposedItemAndTotal)
{
    NewReceiptWindow window(1);
    Show(window);
    ReceiptFrame& f = *window.frame();
    ComposeInto(f.field("Box_Company"), {"bei jing"}, "北京五金");
    ComposeInto(f.field("Box_Goods"), {"dian", "dian mian zhuang xiu"}, "店面装修押金");
    ComposeInto(f.field("Edit6"), {"1500"}, "1500.5");
    Save(f);
    EXPECT_EQ(DataColumn("select kh_name||'|'||printf('%g',totalamt) from ss_sale"), QStringList{"北京五金|1500.5"});
    EXPECT_EQ(DataColumn("select name||'|'||printf('%g',amt) from ss_saledetail"), QStringList{"店面装修押金|1500.5"});
}

// An input method may commit without composing first: a word some engines
// commit at once, a full-width digit or sign, the point after a cell's first
// digit, which a Chinese engine commits as 。. Such a first commit on a grid
// without an open editor starts the cell's edit and is kept, and the money
// cells read full-width digits and 。 as the number they are.
TEST_F(ReceiptInputMethod, ACommitWithoutPreEditStartsTheCellsEditAndIsKept)
{
    NewReceiptWindow window;
    ShowWithALine(window);
    auto& f = dynamic_cast<ReceiptWithLinesFrame&>(*window.frame());
    QTableView* view = f.grid()->view();
    GridTableModel* model = f.grid()->model();
    const struct {
        const char* column;
        QStringList commits; // one commit after another, as the keys come
        const char* shown;   // the editor's text after them
    } cells[] = {
        {"name", {"螺丝", "（加急）"}, "螺丝（加急）"},
        {"unit_name", {"把"}, "把"},
        {"qty", {"１２", "．", "５"}, "12.5"},
        {"price", {"3", "。", "5"}, "3.5"},
        {"d_remark", {"，"}, "，"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.column);
        const QModelIndex cell = model->index(0, model->columnOf(c.column));
        view->setCurrentIndex(cell);
        view->setFocus();
        ASSERT_EQ(view->indexWidget(cell), nullptr);
        for (const QString& commit : c.commits)
            ASSERT_TRUE(ComposeThroughInputMethod(view, {}, commit));
        QWidget* editor = view->indexWidget(cell);
        ASSERT_NE(editor, nullptr) << "the commit opened no editor";
        const QLineEdit* line = editor->findChild<QLineEdit*>();
        if (auto* own = qobject_cast<QLineEdit*>(editor))
            line = own;
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromUtf8(c.shown));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(WaitUntil([&] { return !f.busy(); }));
    }
    Save(f);
    EXPECT_EQ(DataColumn("select name||'|'||unit_name||'|'||printf('%g|%g|%g',qty,price,amt)||'|'||d_remark"
                         " from ss_saledetail"),
              QStringList{"螺丝（加急）|把|12.5|3.5|43.75|，"});
}

TEST_F(ReceiptInputMethod, ATotalTypedWithTheIdeographicStopIsStoredAsTyped)
{
    NewReceiptWindow window(1);
    Show(window);
    ReceiptFrame& f = *window.frame();
    f.field("Box_Company")->setText("北京五金");
    f.field("Box_Goods")->setText("押金");
    ComposeInto(f.field("Edit6"), {}, "１５００。５");
    f.field("Box_Goods")->setFocus(); // leaving the total keeps it
    EXPECT_EQ(f.field("Edit7")->text(), CapitalAmount(1500.5));
    Save(f);
    EXPECT_EQ(DataColumn("select printf('%g',totalamt) from ss_sale"), QStringList{"1500.5"});
}

TEST_F(ReceiptInputMethod, AScannedQuantityTypedWithTheIdeographicStopKeepsItsValue)
{
    NewReceiptWindow window;
    Show(window);
    auto& f = dynamic_cast<ReceiptWithLinesFrame&>(*window.frame());
    f.beforePick = [&](QDialog& dialog) {
        auto& scan = dynamic_cast<CodeScanDialog&>(dialog);
        dialog.show();
        scan.codeField()->setText("G001");
        scan.quantityField()->clear();
        ASSERT_TRUE(ComposeThroughInputMethod(scan.quantityField(), {}, "２。５"));
        scan.enter();
        ASSERT_TRUE(WaitUntil([&] { return !scan.busy(); }));
    };
    f.menuAction("扫描编号条码")->trigger();
    ASSERT_EQ(f.lines().rowCount(), 1);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "qty"), 2.5);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 26.25);
}

// The search field of a lookup drop-down takes a composed word and lists
// what matches it.
TEST_F(ReceiptInputMethod, ALookupSearchComposedInChineseFindsTheGoods)
{
    dbs.execData("insert into aa_goods(goodsid,name,tablecode,unit_name,price,useflag) values"
                 " (2,'电钻','G002','台',199,0);"
                 "update xt_tablekey set maxkey=2 where tablename='aa_goods';");
    NewReceiptWindow window(1);
    Show(window);
    ReceiptFrame& f = *window.frame();
    f.field("Box_Company")->setText("北京五金");
    emit qobject_cast<LookupBox*>(f.field("Box_Goods"))->dropDownRequested();
    RecordLookupFrame* two = f.twoListLookup();
    ASSERT_TRUE(WaitUntil([&] { return !two->busy(); }));
    ASSERT_EQ(two->rows().rowCount(), 2);
    ASSERT_TRUE(ComposeThroughInputMethod(two->searchField(), {"dian", "dian zuan"}, "电钻"));
    two->search();
    ASSERT_TRUE(WaitUntil([&] { return !two->busy(); }));
    ASSERT_EQ(two->rows().rowCount(), 1);
    two->pick();
    EXPECT_EQ(f.field("Box_Goods")->text(), "电钻");
    Save(f);
    EXPECT_EQ(DataColumn("select name||'|'||tablecode from ss_saledetail"), QStringList{"电钻|G002"});
}
