/*
 * Drives the receipt entry window, the dialog for stored receipts and the goods picking dialogs
 * against real test databases, and checks fields, line grid and stored rows. A typical test shows
 * a window, waits until its frame is idle, sets fields by name and cells by column, saves, waits
 * again and reads the tables back with a query of its own. The waits matter because loading and
 * saving go on after the call that starts them returns. Message boxes and questions are caught by
 * handlers that append their text to lists, so a test can also check which prompts came and in
 * what order. Picking dialogs are operated from the beforePick hook while the menu action that
 * opened them is still running.
 */
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/common/amounts.h"
#include "ui/state/app.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/grids/grid_delegate.h"
#include "ui/grids/grid_view.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/master/master_prompts.h"
#include "ui/receipts/goods_picking.h"
#include "ui/receipts/goods_selection_dialog.h"
#include "ui/receipts/receipt_with_lines_frame.h"
#include "ui/receipts/receipt_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTableView>
#include <QTest>
#include "ui/common/wait_window.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so the databases and the prompt lists
// start fresh. App() and the prompt handlers are shared by the whole process, which is why SetUp
// assigns the session, amount and default values again each time.
class ReceiptScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new receipt is prefilled from these values: the operator name shows in EditOP and
        // Box_YWY, the department in Box_Department, and the pay method and payee below in
        // Box_SKFS and Box_SKR.
        App().session.operatorName = "管理员";
        App().session.operatorDept = "销售部";
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        // Two decimals for amounts: 3 x 3.337 = 10.011 is kept as 10.01. Tests that expect exact
        // amounts depend on this.
        App().settings.amtPoint = 2;
        App().settings.amtUnit.clear();
        App().settings.amtMinus = false;
        // Printing after a save is off by default here; the test of the print authority switches
        // it on for itself.
        App().session.printAfterSave = false;
        App().receiptDefaults.payMethod = "现金";
        App().receiptDefaults.payee = "张三";
        // One customer and one goods item, so a lookup that has finished loading has a single row
        // to pick. A useflag of 0 means in use; tests that need a stopped item insert it with 1.
        // The rows in xt_tablekey hold the highest key used per table and have to match rows
        // inserted by plain SQL, or the next key handed out could collide with one of them.
        dbs.execData("insert into aa_company(companyid,name,namecode,tablecode,linkman,phone,adr,useflag) values"
                     " (1,'北京五金','BJWJ','K001','李四','010-1234','朝阳路',0);"
                     "insert into aa_goods(goodsid,name,namecode,tablecode,unit_name,price,useflag) values"
                     " (1,'螺丝','LS','G001','个',10.5,0);"
                     "delete from xt_tablekey where tablename in ('aa_company','aa_goods');"
                     "insert into xt_tablekey(tablename,maxkey) values ('aa_company',1),('aa_goods',1);");
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        // Questions are answered with Yes unless a test installs its own ask handler, so a
        // deletion or a discard goes through and leaves its text in questions.
        prompts.ask = [this](const QString& t) {
            questions << t;
            return true;
        };
    }
    // The handlers capture this fixture by pointer. Resetting them here keeps later code from
    // calling into an object that has been destroyed.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    static void Wait(ReceiptFrame& frame) { ASSERT_TRUE(WaitUntil([&] { return !frame.busy(); })); }
    static ReceiptWithLinesFrame& LinesFrame(NewReceiptWindow& window)
    {
        // A cast to a reference throws std::bad_cast when the window holds a frame of another
        // type, so a test that opens the wrong kind of window fails here instead of working on a
        // null pointer.
        return dynamic_cast<ReceiptWithLinesFrame&>(*window.frame());
    }
    // Adds a line and types quantity and price into its cells.
    static void TypeLine(ReceiptWithLinesFrame& frame, double qty, double price)
    {
        frame.addLine();
        GridTableModel* model = frame.grid()->model();
        // addLine appends, so the new line is the last row. The values go in through setData with
        // the edit role, and the line's amount follows from them: 2 and 10.5 give 21.
        const int row = frame.lines().rowCount() - 1;
        EXPECT_TRUE(model->setData(model->index(row, model->columnOf("qty")), qty, Qt::EditRole));
        EXPECT_TRUE(model->setData(model->index(row, model->columnOf("price")), price, Qt::EditRole));
    }
    // A receipt of one line (2 × 10.50 for 北京五金) saved through a first screen; its key.
    static int SaveReceiptThroughAScreen()
    {
        NewReceiptWindow window;
        window.show();
        ReceiptWithLinesFrame& f = LinesFrame(window);
        Wait(f);
        f.field("Box_Company")->setText("北京五金");
        TypeLine(f, 2, 10.5);
        f.saveReceipt();
        // The save has to end before the window goes out of scope and before the table is read,
        // otherwise there might be no row to take the key from.
        Wait(f);
        // Row 0 is the lowest saleid, which is this receipt only as long as the test has stored no
        // other receipt before it.
        return Receipts().integer(0, "saleid");
    }
    static RowSet Receipts()
    {
        RowSet rows;
        // Queries the database again on each call and sorts by saleid, so row 0 is the receipt
        // with the lowest key and a later one follows it. The result is a snapshot: after another
        // save it has to be fetched again.
        static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "ss_sale a", "*", "saleid asc"));
        return rows;
    }

    TestDatabases dbs;
    QStringList messages, questions;
};

} // namespace

TEST_F(ReceiptScreen, NewReceiptIsPreparedSavedAndTheNextOnePrepared)
{
    NewReceiptWindow window;
    window.resize(1000, 640);
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    // Kept for later: the receipt must be stored under the number that was shown, and the number
    // proposed after the save must be a higher one.
    const QString firstCode = f.field("Edit1")->text();
    EXPECT_TRUE(firstCode.startsWith("SK-")) << firstCode.toStdString();
    EXPECT_EQ(f.field("EditOP")->text(), "管理员");
    EXPECT_EQ(f.field("Box_SKR")->text(), "张三");
    EXPECT_EQ(f.field("Box_YWY")->text(), "管理员");
    EXPECT_EQ(f.field("Box_Department")->text(), "销售部");
    EXPECT_EQ(f.field("Box_SKFS")->text(), "现金");
    EXPECT_EQ(f.datePicker()->date(), QDate::currentDate());
    EXPECT_GT(f.printStyleBox()->count(), 0);
    EXPECT_TRUE(f.lines().isOpen());
    EXPECT_EQ(f.lines().rowCount(), 0);

    // Validation before anything is written.
    f.saveReceipt();
    // The checks run in a fixed order, customer, then lines, then total, and each refused save
    // adds one message. That is why the three refusals are found at positions 0, 1 and 2.
    EXPECT_EQ(messages.value(0), "客户名称不能为空，请重新选择！");
    f.field("Box_Company")->setText("北京五金");
    f.saveReceipt();
    EXPECT_EQ(messages.value(1), "明细不能为空，请新增！");
    // One piece at -5 gives a total of -5. The line itself is accepted; the total is what the save
    // refuses.
    TypeLine(f, 1, -5);
    f.saveReceipt();
    EXPECT_EQ(messages.value(2), "总金额不能为负数！");
    // Clears the negative line after a question that the fixture answers with Yes, so the lines
    // below start from an empty grid.
    f.deleteAllLines();
    EXPECT_EQ(questions.value(0), "是否确定删除数据？");

    // 2 x 10.5 = 21 and 1 x 3 = 3, which makes the stored total 24 and the stored quantity 3.
    TypeLine(f, 2, 10.5);
    TypeLine(f, 1, 3);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 21);
    window.grab().save(QDir::tempPath() + "/receipt_entry.png");
    f.saveReceipt();
    Wait(f);
    // Still the three refusals from above: a save that succeeds brings up no message box.
    EXPECT_EQ(messages.size(), 3) << messages.join("|").toStdString();
    const RowSet stored = Receipts();
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.text(0, "billcode"), firstCode);
    EXPECT_DOUBLE_EQ(stored.number(0, "totalamt"), 24);
    EXPECT_DOUBLE_EQ(stored.number(0, "totalqty"), 3);
    EXPECT_EQ(stored.text(0, "cnamt"), CapitalAmount(24));
    EXPECT_EQ(stored.text(0, "skfs_name"), "现金");

    // Ready for the next receipt.
    EXPECT_EQ(f.lines().rowCount(), 0);
    EXPECT_EQ(f.field("Box_Company")->text(), "");
    // This is a comparison of text. It works because both numbers share their prefix and end in a
    // counter padded with zeros, so the later one also sorts higher.
    EXPECT_GT(f.field("Edit1")->text(), firstCode);
}

TEST_F(ReceiptScreen, GoodsAndCustomerLookupsFillTheReceipt)
{
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    auto* company = qobject_cast<LookupBox*>(f.field("Box_Company"));
    ASSERT_NE(company, nullptr);
    // The signal is emitted directly in place of a click on the arrow of the box. The lookup then
    // loads in the background, hence the wait before pick.
    emit company->dropDownRequested();
    RecordLookupFrame* two = f.twoListLookup();
    ASSERT_TRUE(WaitUntil([&] { return !two->busy(); }));
    two->panel()->grab().save(QDir::tempPath() + "/receipt_customer_lookup.png");
    // Takes the row that is current once the list has loaded, here the one seeded customer, and
    // fills the contact and phone fields along with the name.
    two->pick();
    EXPECT_EQ(company->text(), "北京五金");
    EXPECT_EQ(f.field("Edit5")->text(), "李四");
    EXPECT_EQ(f.field("Edit3")->text(), "010-1234");

    // The code column of a line drops down the goods.
    f.addLine();
    QTableView* view = f.grid()->view();
    const QModelIndex code = f.grid()->model()->index(0, f.grid()->model()->columnOf("tablecode"));
    view->setCurrentIndex(code);
    view->edit(code);
    // The editor is found by its type alone, which is unambiguous because a single cell is being
    // edited.
    auto* editor = view->findChild<GridPopupEdit*>();
    ASSERT_NE(editor, nullptr);
    emit editor->popupRequested();
    // The same two-list lookup that served the customers now lists goods, so it must be waited for
    // again before picking.
    ASSERT_TRUE(WaitUntil([&] { return !two->busy(); }));
    two->pick();
    QApplication::processEvents();
    EXPECT_EQ(f.lines().text(0, "tablecode"), "G001");
    EXPECT_EQ(f.lines().text(0, "name"), "螺丝");
    // Picking goods sets the quantity to 1, so the amount equals the price of 10.5.
    EXPECT_DOUBLE_EQ(f.lines().number(0, "qty"), 1);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 10.5);

    f.copyCollectionText();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("#1、螺丝"));
    EXPECT_EQ(messages.value(0), "导出成功！");
}

TEST_F(ReceiptScreen, StoredReceiptsAreChangedOrOnlyShown)
{
    const int key = SaveReceiptThroughAScreen();

    // The arguments are the receipt's key, its kind (0 with lines, 1 without) and whether it is
    // only to be looked at. The last one also decides the window title.
    StoredReceiptDialog unchanged(key, 0, false);
    Wait(*unchanged.frame());
    EXPECT_EQ(unchanged.windowTitle(), "修改单据");
    EXPECT_EQ(unchanged.frame()->field("Box_Company")->text(), "北京五金");
    EXPECT_EQ(unchanged.frame()->lines().rowCount(), 1);
    // The dialog is never shown in this test, so isVisible would be false for each of its widgets.
    // isVisibleTo tells whether the box would appear if the dialog did.
    EXPECT_FALSE(unchanged.frame()->printStyleBox()->isVisibleTo(&unchanged));
    // Saving without having changed anything counts as a successful save and closes the dialog as
    // accepted.
    unchanged.frame()->saveReceipt();
    Wait(*unchanged.frame());
    EXPECT_TRUE(unchanged.saved());
    EXPECT_EQ(unchanged.result(), QDialog::Accepted);

    StoredReceiptDialog changed(key, 0, false);
    Wait(*changed.frame());
    changed.frame()->remarkBox()->setEditText("改了备注");
    changed.frame()->saveReceipt();
    Wait(*changed.frame());
    EXPECT_TRUE(changed.saved());
    EXPECT_EQ(Receipts().text(0, "m_remark"), "改了备注");

    // State 1 is tried here and state 2 in a later test; both keep the stored receipt from being
    // saved. The state is read when a dialog loads, so the update has to come before the next
    // dialog is built.
    dbs.execData("update ss_sale set billstate=1 where saleid=" + QString::number(key));
    StoredReceiptDialog voided(key, 0, false);
    Wait(*voided.frame());
    EXPECT_FALSE(voided.frame()->button("BitBtn1")->isEnabled());
    EXPECT_FALSE(voided.frame()->button("SpBtAdd")->isEnabled());
    EXPECT_TRUE(dynamic_cast<ReceiptWithLinesFrame&>(*voided.frame()).grid()->model()->isReadOnly());
    // The title is already there without waiting for the load to end.
    StoredReceiptDialog shown(key, 0, true);
    EXPECT_EQ(shown.windowTitle(), "单据明细");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// Another workstation changed the receipt while it was open here: 保存 is
// refused with the reason, on the screen too, and what was typed stays (to
// copy, or to type again after reopening); closing still asks first.
TEST_F(ReceiptScreen, AReceiptChangedElsewhereIsNotOverwrittenAndTheTypedLinesStay)
{
    const int key = SaveReceiptThroughAScreen();
    StoredReceiptDialog edit(key, 0, false);
    edit.show();
    auto& f = dynamic_cast<ReceiptWithLinesFrame&>(*edit.frame());
    Wait(f);
    ASSERT_TRUE(f.button("BitBtn1")->isEnabled());
    f.remarkBox()->setEditText("乙的备注");
    // Adds a second line to the stored one, so after the refusal there must be two lines, the
    // typed one at row 1.
    TypeLine(f, 3, 4);
    // Written straight to the table after the dialog has loaded the receipt, as another program
    // would do it. The save can notice this only by comparing the stored receipt with what was
    // loaded, and it must leave this remark in place.
    dbs.execData("update ss_sale set m_remark='甲的备注' where saleid=" + QString::number(key));

    f.saveReceipt();
    Wait(f);
    const QString changed = QStringLiteral("该单据已被其他操作员修改，请重新打开后再保存。");
    EXPECT_EQ(messages, QStringList{changed});
    EXPECT_FALSE(edit.saved());
    EXPECT_TRUE(edit.isVisible());
    EXPECT_EQ(f.stateLabel()->text(), changed);
    EXPECT_FALSE(f.stateLabel()->isHidden());
    EXPECT_EQ(Receipts().text(0, "m_remark"), "甲的备注");
    // The typed header and lines are all still there.
    EXPECT_EQ(f.remarkBox()->currentText(), "乙的备注");
    ASSERT_EQ(f.lines().rowCount(), 2);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "qty"), 3);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "price"), 4);
    // The refused save must not mark the input as saved, because the question asked on closing
    // depends on this flag.
    EXPECT_TRUE(f.hasUnsavedChanges());
    edit.resize(1000, 640);
    edit.grab().save(QDir::tempPath() + "/receipt_changed_elsewhere.png");
    // Closing asks exactly once. The fixture answers Yes, so the typed text is given up here.
    edit.reject();
    EXPECT_EQ(questions, QStringList{kDiscardReceiptQuestion});
}

TEST_F(ReceiptScreen, PrintsAfterSavingOnlyWithThePrintAuthority)
{
    App().session.printAfterSave = true;
    for (const bool mayPrint : {true, false}) {
        // Other rights than the administrator's are needed for the codes to count. The two strings
        // differ in 0101007, which is what enables and ticks the print box.
        App().session.rightsClass = kOtherRights;
        App().session.authorityCodes = mayPrint ? "0101002-0101003-0101007" : "0101002-0101003";
        NewReceiptWindow window;
        window.show();
        ReceiptWithLinesFrame& f = LinesFrame(window);
        Wait(f);
        EXPECT_EQ(f.printBox()->isEnabled(), mayPrint);
        EXPECT_EQ(f.printBox()->isChecked(), mayPrint);
        QVector<int> printed;
        // The hook receives the receipt's key and the chosen style in place of real printing. It
        // is expected to run once with the print authority and not at all without it.
        f.printHook = [&](int key, int style) {
            printed << key;
            EXPECT_EQ(style, f.printStyleBox()->itemData(0).toInt());
        };
        f.field("Box_Company")->setText("北京五金");
        TypeLine(f, 1, 1);
        f.saveReceipt();
        Wait(f);
        EXPECT_EQ(printed.size(), mayPrint ? 1 : 0);
    }
    // Without the add authority nothing is saved.
    App().session.authorityCodes = "0101002";
    NewReceiptWindow window;
    window.show();
    Wait(*window.frame());
    // The customer is empty and there are no lines, yet the message is about the authority, so
    // that check comes before the checks of the input. Finding it at position 0 also shows that
    // the saves in the loop gave no message.
    window.frame()->saveReceipt();
    EXPECT_EQ(messages.value(0),
              "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据开单中添加【新增】权限！");
}

TEST_F(ReceiptScreen, CopyingAReceiptFillsHeaderAndLines)
{
    {
        // The first window lives in a block of its own, so it is gone before the copy is opened
        // and the copy can take its data only from the database.
        NewReceiptWindow window;
        window.show();
        ReceiptWithLinesFrame& f = LinesFrame(window);
        Wait(f);
        f.field("Box_Company")->setText("北京五金");
        f.field("Edit5")->setText("李四");
        TypeLine(f, 2, 10.5);
        TypeLine(f, 1, 3);
        f.saveReceipt();
        Wait(f);
    }
    const RowSet first = Receipts();
    // The second argument is the key of the stored receipt to copy. Header and lines are taken
    // over, while the number is a new one.
    NewReceiptWindow window(0, first.integer(0, "saleid"));
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    EXPECT_EQ(f.field("Box_Company")->text(), "北京五金");
    EXPECT_EQ(f.field("Edit5")->text(), "李四");
    EXPECT_NE(f.field("Edit1")->text(), first.text(0, "billcode"));
    ASSERT_EQ(f.lines().rowCount(), 2);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "amt"), 3);
    f.saveReceipt();
    Wait(f);
    EXPECT_EQ(Receipts().rowCount(), 2);
    // Receipts are sorted by key, so row 1 is the copy. Its total is 21 + 3 = 24, the same as that
    // of the original.
    EXPECT_DOUBLE_EQ(Receipts().number(1, "totalamt"), 24);
}

TEST_F(ReceiptScreen, ReceiptWithoutLinesSavesOneItemAndTheTypedTotal)
{
    NewReceiptWindow window(1);
    window.resize(1000, 600);
    window.show();
    // The plain frame type is enough here: this kind has no line grid to type into, though it
    // still keeps one line behind its goods box and total.
    ReceiptFrame& f = *window.frame();
    Wait(f);
    EXPECT_EQ(window.windowTitle(), "无明细收据开单");
    // The number prefix depends on the kind: SJ- for receipts without lines, SK- for those with
    // lines.
    EXPECT_TRUE(f.field("Edit1")->text().startsWith("SJ-")) << f.field("Edit1")->text().toStdString();
    EXPECT_EQ(f.field("Edit6")->text(), "0");
    EXPECT_EQ(f.field("Edit7")->text(), "零元整");

    f.field("Box_Company")->setText("北京五金");
    f.saveReceipt();
    EXPECT_EQ(messages.value(0), "产品项目不能为空，请重新选择！");

    // Picking the goods item fills the line and the total with its price.
    emit qobject_cast<LookupBox*>(f.field("Box_Goods"))->dropDownRequested();
    RecordLookupFrame* two = f.twoListLookup();
    ASSERT_TRUE(WaitUntil([&] { return !two->busy(); }));
    two->pick();
    EXPECT_EQ(f.field("Box_Goods")->text(), "螺丝");
    EXPECT_EQ(f.field("Edit6")->text(), "10.5");
    // The picked item becomes the receipt's single line, with quantity 1 and its price of 10.5 as
    // both the total and the line's amount.
    ASSERT_EQ(f.lines().rowCount(), 1);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 10.5);

    // Letters show zero capitals; leaving the field puts "0" into it.
    f.field("Edit6")->setText("abc");
    EXPECT_EQ(f.field("Edit7")->text(), "零元整");
    // The focus event is sent by hand, so the field's handling of losing focus runs without
    // depending on which widget really has the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f.field("Edit6"), &out);
    EXPECT_EQ(f.field("Edit6")->text(), "0");

    // The typed total overrides the picked price. On saving, the line follows it: quantity 1,
    // price 150 and amount 150, still under the goods code G001.
    f.field("Edit6")->setText("150");
    EXPECT_EQ(f.field("Edit7")->text(), CapitalAmount(150));
    window.grab().save(QDir::tempPath() + "/receipt_without_lines.png");
    f.saveReceipt();
    Wait(f);
    RowSet stored = Receipts();
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.integer(0, "billtype"), 1);
    EXPECT_DOUBLE_EQ(stored.number(0, "totalqty"), 1);
    EXPECT_DOUBLE_EQ(stored.number(0, "totalamt"), 150);
    EXPECT_EQ(stored.text(0, "cnamt"), CapitalAmount(150));
    EXPECT_TRUE(stored.text(0, "billcode").startsWith("SJ-"));
    const int key = stored.integer(0, "saleid");
    // Reads the receipt's lines from the table again on each call, so the same helper serves
    // before and after the second save.
    const auto lineOf = [&] {
        RowSet lines;
        static_cast<void>(LoadRows(App().pagedDatabase(), lines, QueryMode::Plain, "ss_saledetail a", "*", "saledetailid asc", false, {}, 1,
                 "saleid=" + QString::number(key)));
        return lines;
    };
    ASSERT_EQ(lineOf().rowCount(), 1);
    EXPECT_DOUBLE_EQ(lineOf().number(0, "price"), 150);
    EXPECT_DOUBLE_EQ(lineOf().number(0, "amt"), 150);
    EXPECT_EQ(lineOf().text(0, "tablecode"), "G001");

    // Changing only the amount of the stored receipt; capitals typed by hand are kept.
    StoredReceiptDialog edit(key, 1, false);
    Wait(*edit.frame());
    EXPECT_EQ(edit.frame()->field("Box_Goods")->text(), "螺丝");
    EXPECT_EQ(edit.frame()->field("Edit6")->text(), "150");
    // The order of these two steps matters: a change of the total rewrites the capitals in Edit7,
    // so the handwritten text has to be entered after it.
    edit.frame()->field("Edit6")->setText("200");
    edit.frame()->field("Edit7")->setText("贰佰元整（手写）");
    edit.frame()->saveReceipt();
    Wait(*edit.frame());
    EXPECT_TRUE(edit.saved());
    stored = Receipts();
    EXPECT_DOUBLE_EQ(stored.number(0, "totalamt"), 200);
    EXPECT_DOUBLE_EQ(stored.number(0, "totalqty"), 1);
    EXPECT_EQ(stored.text(0, "cnamt"), "贰佰元整（手写）");
    EXPECT_DOUBLE_EQ(lineOf().number(0, "amt"), 200);
    // The one message is the refusal at the start about the missing item; neither save added
    // another.
    EXPECT_EQ(messages.size(), 1) << messages.join("|").toStdString();
}

TEST_F(ReceiptScreen, ScanningCodesAddsOrRaisesLines)
{
    dbs.execData("insert into aa_goods(goodsid,name,tablecode,barcode,price,useflag) values"
                 " (2,'电钻','G002','690002',199,0),(3,'旧货','G003','690003',1,1);"
                 "update xt_tablekey set maxkey=3 where tablename='aa_goods';");
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    // The hook gets the scan dialog when the menu action opens it, and the lines are checked after
    // the action has returned.
    f.beforePick = [&](QDialog& dialog) {
        auto& scan = dynamic_cast<CodeScanDialog&>(dialog);
        const auto enter = [&](const QString& code, const QString& qty) {
            scan.codeField()->setText(code);
            scan.quantityField()->setText(qty);
            scan.enter();
            // An ASSERT inside a lambda leaves only that lambda, so after a timeout the test would
            // go on with the next code.
            ASSERT_TRUE(WaitUntil([&] { return !scan.busy(); }));
        };
        // An empty code is refused with the first of the two messages expected below.
        enter("", "1");
        // The same bar code twice with 2 pieces each stays on one line: 2 + 2 = 4 pieces, and 4 x
        // 199 = 796.
        enter("690002", "2");
        enter("690002", "2");
        enter("G001", "abc"); // a quantity that is no number counts as 1
        enter("690003", "1"); // stopped goods do not exist for the scan
        // A code that was not found stays in the field.
        EXPECT_EQ(scan.codeField()->text(), "690003");
    };
    f.menuAction("扫描编号条码")->trigger();
    EXPECT_EQ(messages, QStringList({"请扫描或输入编号/条码！", "该编号/条码的产品不存在，请在产品目录增加！"}));
    ASSERT_EQ(f.lines().rowCount(), 2);
    EXPECT_EQ(f.lines().text(0, "name"), "电钻");
    EXPECT_DOUBLE_EQ(f.lines().number(0, "qty"), 4);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 796);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "qty"), 1);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "price"), 10.5);
}

TEST_F(ReceiptScreen, ACodeScannedIntoTheLinesAddsTheGoodsWithoutADialog)
{
    dbs.execData("insert into aa_goods(goodsid,name,tablecode,barcode,price,useflag) values"
                 " (2,'电钻','G002','690002',199,0);"
                 "update xt_tablekey set maxkey=2 where tablename='aa_goods';");
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    // Counts the picking dialogs that open. Scanning straight into the grid must leave this at 0.
    int dialogs = 0;
    f.beforePick = [&](QDialog&) { ++dialogs; };
    QWidget* view = f.grid()->view();
    view->setFocus();
    const auto scan = [&](const QString& code) {
        QTest::keyClicks(view, code);
        QTest::keyClick(view, Qt::Key_Return);
        // The lookup of the code runs as a task that blocks input. Keys for the next code must
        // wait for it, or they could be lost.
        ASSERT_TRUE(WaitUntil([] { return !InputBlockedByTask(); }));
    };
    // The keys go to the grid itself with no cell being edited. The bar code is looked up and a
    // new line is added with quantity 1, so the amount is 199.
    scan("690002");
    ASSERT_EQ(f.lines().rowCount(), 1);
    EXPECT_EQ(f.lines().text(0, "name"), "电钻");
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 199);
    scan("G002"); // its code, as the scan dialog takes it: the line is raised
    ASSERT_EQ(f.lines().rowCount(), 1);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "qty"), 2);
    scan("G001");
    ASSERT_EQ(f.lines().rowCount(), 2);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "price"), 10.5);
    // An unknown code leaves the lines as they are and gives one message.
    scan("999999");
    EXPECT_EQ(f.lines().rowCount(), 2);
    EXPECT_EQ(messages, QStringList{"该编号/条码的产品不存在，请在产品目录增加！"});
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ReceiptScreen, PriceHistoryListsTheCustomersEarlierLines)
{
    // The doubled quote is how SQL writes the name O'Neil. The dialog below gets the name with a
    // single quote and still has to find its receipts. The second receipt is in state 2 and is
    // listed all the same.
    dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate) values"
                 " (1,'SK1','2026-01-02','O''Neil',0),(2,'SK2','2026-02-03','O''Neil',2),(3,'SK3','2026-03-04','别人',0);"
                 "insert into ss_saledetail(saledetailid,saleid,tablecode,name,price,qty,amt) values"
                 " (1,1,'G001','螺丝',9.5,1,9.5),(2,2,'G001','螺丝',9.8,1,9.8),(3,3,'G001','螺丝',8,1,8),"
                 " (4,1,'G009','别的',1,1,1);");
    PriceHistoryDialog mine("O'Neil", "G001", "螺丝", "M6");
    ASSERT_TRUE(WaitUntil([&] { return !mine.busy(); }));
    EXPECT_FALSE(mine.allCustomers()->isChecked());
    ASSERT_EQ(mine.rows().rowCount(), 2);
    EXPECT_EQ(mine.rows().text(0, "billcode"), "SK2"); // newest first
    EXPECT_DOUBLE_EQ(mine.rows().number(1, "price"), 9.5);
    mine.allCustomers()->click();
    ASSERT_TRUE(WaitUntil([&] { return !mine.busy(); }));
    // Ticking the box brings up all four seeded lines, the one of G009 included, so the goods no
    // longer narrow the list either.
    EXPECT_EQ(mine.rows().rowCount(), 4);
    // With no customer to filter by, the dialog starts with the box already ticked.
    PriceHistoryDialog anyone("", "G001", "螺丝", "M6");
    EXPECT_TRUE(anyone.allCustomers()->isChecked());
}

TEST_F(ReceiptScreen, BatchSelectionAddsGoodsAndRaisesThoseOnTheReceipt)
{
    // The fourth item is stopped, so the dialog offers three goods: the seeded G001 and the two
    // new ones in use.
    dbs.execData("insert into aa_goods(goodsid,name,tablecode,price,useflag) values"
                 " (2,'电钻','G002',199,0),(3,'扳手','G003',25,0),(4,'旧货','G004',1,1);"
                 "update xt_tablekey set maxkey=4 where tablename='aa_goods';");
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    f.beforePick = [&](QDialog& dialog) {
        auto& sel = dynamic_cast<GoodsSelectionDialog&>(dialog);
        ASSERT_TRUE(WaitUntil([&] { return !sel.busy() && sel.goods().isOpen(); }));
        EXPECT_EQ(sel.goods().rowCount(), 3); // goods in use only
        // Nothing is selected yet, so this gives the message and adds no line.
        sel.choose();
        EXPECT_EQ(messages.value(0), "请先勾选！");
        // G001 first, alone, with "连续选择": the dialog stays open.
        sel.keepOpen()->setChecked(true);
        sel.grid()->view()->selectRow(0);
        // Adds G001 with quantity 1. As the box for going on choosing is ticked, the dialog is not
        // accepted and stays usable for the second round.
        sel.choose();
        EXPECT_NE(sel.result(), QDialog::Accepted);
        QTableView* view = sel.grid()->view();
        view->clearSelection();
        // The second round takes all three rows, G001 among them. Its line is raised from 1 to 2
        // pieces instead of being added again, while the other two become new lines.
        for (int r : {0, 1, 2})
            view->selectionModel()->select(sel.grid()->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel.keepOpen()->setChecked(false);
        sel.choose();
        EXPECT_EQ(sel.result(), QDialog::Accepted);
    };
    f.menuAction("批量选择产品")->trigger();
    ASSERT_EQ(f.lines().rowCount(), 3);
    QStringList codes;
    for (int r = 0; r < 3; ++r)
        codes << f.lines().text(r, "tablecode");
    // G001 keeps the first place it got in the first round.
    EXPECT_EQ(codes, QStringList({"G001", "G003", "G002"}));
    EXPECT_DOUBLE_EQ(f.lines().number(0, "qty"), 2);
    EXPECT_DOUBLE_EQ(f.lines().number(1, "amt"), 25);
}

TEST_F(ReceiptScreen, TheDefaultPrintStyleIsPreselected)
{
    // A second, not default style added after the delivered default one.
    dbs.execData("insert into pr_printcfg(printcfgid,stylename,DefaultName,PrintFile,curno,flag,defaultstyle) values"
                 " (30,'另一样式','有明细收据','ss_receipt_y2.fr3',2,0,0);");
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        NewReceiptWindow window(kind);
        window.show();
        Wait(*window.frame());
        QComboBox* styles = window.frame()->printStyleBox();
        ASSERT_GT(styles->count(), 0);
        // The style's id is stored as the data of the item. Kind 0 must start on 1 and not on the
        // added style 30, and kind 1 has a default of its own, 2.
        EXPECT_EQ(styles->currentData().toInt(), kind == 0 ? 1 : 2);
    }
}

TEST_F(ReceiptScreen, TypedPricesKeepTheirDecimals)
{
    App().settings.amtPoint = 2;
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    f.addLine();
    GridTableModel* model = f.grid()->model();
    QTableView* view = f.grid()->view();
    // Typed into the cell editors as a person would: 3 pieces at 3.337.
    const auto type = [&](const char* column, const QString& text) {
        const QModelIndex cell = model->index(0, model->columnOf(column));
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto* editor = view->findChild<GridNumberEdit*>();
        ASSERT_NE(editor, nullptr) << column;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Commits the editor's content through the delegate directly, so the result does not
        // depend on a change of focus.
        view->itemDelegate()->setModelData(editor, model, cell);
        // findChild goes by type alone, so this editor has to be closed before the next call opens
        // one for another column.
        view->closePersistentEditor(cell);
        QApplication::processEvents();
    };
    type("qty", "3");
    type("price", "3.337");
    // The two decimals set for amounts do not cut the price. The amount is rounded from the full
    // price: 3 x 3.337 = 10.011 gives 10.01. With a price cut to 3.34 it would be 10.02.
    EXPECT_DOUBLE_EQ(f.lines().number(0, "price"), 3.337);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "amt"), 10.01);
    // The cell shows the price with its three decimals, so that 3 x 3.337 = 10.01
    // reads right; the amount keeps the decimals of amounts.
    EXPECT_EQ(model->data(model->index(0, model->columnOf("price")), Qt::DisplayRole).toString(), "3.337");
    EXPECT_EQ(model->data(model->index(0, model->columnOf("amt")), Qt::DisplayRole).toString(), "10.01");
    // Opening the editor again shows what was typed, not the display format.
    const QModelIndex price = model->index(0, model->columnOf("price"));
    view->edit(price);
    auto* editor = view->findChild<GridNumberEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "3.337");
}

TEST_F(ReceiptScreen, LinesThatCannotBeReadKeepTheReceiptFromBeingSaved)
{
    // A stored receipt without lines (kind 1) whose lines cannot be read any more.
    dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,printqty,billtype,totalamt,op_name)"
                 " values (9,'SK9','2026-01-02','北京五金',0,0,1,12,'管理员');"
                 "alter table ss_saledetail rename to ss_saledetail_gone;");
    StoredReceiptDialog edit(9, 1, false);
    ReceiptFrame& f = *edit.frame();
    Wait(f);
    EXPECT_EQ(f.saveRefusal(), kLinesLoadFailedText);
    EXPECT_FALSE(f.button("BitBtn1")->isEnabled());
    EXPECT_FALSE(f.stateLabel()->isHidden());
    // The reason appears once as a message when the load fails, and it also stays on the screen in
    // the state label.
    EXPECT_EQ(messages, QStringList{kLinesLoadFailedText});
    // Saving anyway (a shortcut that got through) is refused with the reason, nothing thrown.
    f.field("Edit6")->setText("15");
    // Calls the save directly, past the disabled button, so the frame itself has to refuse. The
    // same reason is then given a second time.
    f.saveReceipt();
    Wait(f);
    EXPECT_EQ(messages.value(1), kLinesLoadFailedText);
    EXPECT_FALSE(f.saved());
    // Although the total was changed, a receipt that cannot be saved does not count as having
    // unsaved changes.
    EXPECT_FALSE(f.hasUnsavedChanges());

    // The entry window of new receipts is kept from saving in the same way.
    messages.clear();
    // The table is still renamed. Customer and item are both filled in, so the refusal can only
    // come from the lines that could not be read.
    NewReceiptWindow window(1);
    window.show();
    Wait(*window.frame());
    window.frame()->field("Box_Company")->setText("北京五金");
    window.frame()->field("Box_Goods")->setText("螺丝");
    window.frame()->saveReceipt();
    Wait(*window.frame());
    EXPECT_EQ(window.frame()->saveRefusal(), kLinesLoadFailedText);
    // The one receipt is the one inserted at the start; nothing was added by the refused saves.
    EXPECT_EQ(Receipts().rowCount(), 1);
}

TEST_F(ReceiptScreen, AVoidedReceiptSaysWhyItCannotBeSaved)
{
    // The two receipts differ in their state, 2 and 0, apart from key and number, so the disabled
    // button and the visible label follow from the state.
    dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,printqty,billtype,totalamt,op_name)"
                 " values (9,'SK9','2026-01-02','北京五金',2,0,0,12,'管理员'),"
                 " (10,'SK10','2026-01-02','北京五金',0,0,0,12,'管理员');");
    const struct {
        int key;
        bool saveable;
    } cases[] = {{9, false}, {10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        StoredReceiptDialog edit(c.key, 0, false);
        ReceiptFrame& f = *edit.frame();
        Wait(f);
        EXPECT_EQ(f.button("BitBtn1")->isEnabled(), c.saveable);
        // The label is hidden exactly when the receipt can be saved.
        EXPECT_EQ(f.stateLabel()->isHidden(), c.saveable);
        if (!c.saveable) {
            EXPECT_TRUE(f.stateLabel()->text().startsWith("已作废")) << f.stateLabel()->text().toStdString();
            edit.resize(1000, 640);
            edit.grab().save(QDir::tempPath() + "/receipt_voided.png");
        }
    }
    // No receipt has this key. The dialog still opens, and its refusal names the missing receipt
    // as the reason.
    StoredReceiptDialog gone(99, 0, false);
    Wait(*gone.frame());
    EXPECT_EQ(gone.frame()->saveRefusal(), kReceiptMissingText);
}

TEST_F(ReceiptScreen, TypedChangesAreOnlyDroppedWhenTheOperatorSaysSo)
{
    // Declared before the windows, since the handler refers to it and a window may ask while it is
    // still in use. The test switches it to Yes near the end.
    bool answer = false;
    MasterPromptHandlers().ask = [&](const QString& t) {
        questions << t;
        return answer;
    };
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    // Nothing typed: closes without a word.
    EXPECT_FALSE(f.hasUnsavedChanges());

    f.field("Box_Company")->setText("北京五金");
    TypeLine(f, 2, 10.5);
    EXPECT_TRUE(f.hasUnsavedChanges());
    // Esc, "退出" and the close box all ask; No keeps the window and what was typed.
    QTest::keyClick(&window, Qt::Key_Escape);
    f.button("BitBtn3")->click();
    window.close();
    // Exactly three entries: each of the three ways of closing asks once, none twice.
    EXPECT_EQ(questions, QStringList(3, kDiscardReceiptQuestion));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f.lines().rowCount(), 1);

    // Saving says so on the screen and leaves nothing to ask about.
    const QString code = f.field("Edit1")->text();
    f.saveReceipt();
    Wait(f);
    EXPECT_EQ(f.stateLabel()->text(), ReceiptSavedNotice(code));
    window.resize(1000, 640);
    window.grab().save(QDir::tempPath() + "/receipt_saved_note.png");
    EXPECT_FALSE(f.stateLabel()->isHidden());
    EXPECT_FALSE(f.hasUnsavedChanges());
    // Cleared so that the next check shows the close after a save asking nothing at all.
    questions.clear();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(questions.isEmpty());

    // A changed stored receipt asks too; Yes drops the change.
    StoredReceiptDialog edit(Receipts().integer(0, "saleid"), 0, false);
    Wait(*edit.frame());
    edit.show();
    edit.frame()->remarkBox()->setEditText("改了");
    answer = true;
    // With Yes the dialog closes as rejected, and the changed remark is dropped.
    edit.reject();
    EXPECT_EQ(questions, QStringList{kDiscardReceiptQuestion});
    EXPECT_EQ(edit.result(), QDialog::Rejected);
    EXPECT_FALSE(edit.isVisible());
}

TEST_F(ReceiptScreen, GoodsPickingDialogsOfferTheirMenus)
{
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    const auto captions = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->text();
        return out;
    };
    // Set at the very end of the hook. If the hook never ran, or one of its ASSERTs left it early,
    // the check after the menu action fails.
    bool checked = false;
    f.beforePick = [&](QDialog& dialog) {
        auto& sel = dynamic_cast<GoodsSelectionDialog&>(dialog);
        ASSERT_TRUE(WaitUntil([&] { return !sel.busy() && sel.goods().isOpen(); }));
        auto* treeMenu = sel.findChild<QMenu*>("TreePop1");
        auto* gridMenu = sel.findChild<QMenu*>("GridPop1");
        ASSERT_TRUE(treeMenu && gridMenu);
        EXPECT_EQ(captions(treeMenu), QStringList({"刷新", "展开", "收拢"}));
        EXPECT_EQ(captions(gridMenu), QStringList({"刷新", "新增", "修改", "表格列配置"}));
        // The actions are triggered by position, which is why their captions and order are checked
        // just before.
        treeMenu->actions().at(2)->trigger(); // 收拢
        EXPECT_FALSE(sel.tree()->topLevelItem(0)->isExpanded());
        treeMenu->actions().at(1)->trigger(); // 展开
        EXPECT_TRUE(sel.tree()->topLevelItem(0)->isExpanded());
        gridMenu->actions().at(0)->trigger(); // 刷新
        ASSERT_TRUE(WaitUntil([&] { return !sel.busy(); }));
        // The refresh lists the one seeded goods item again.
        EXPECT_EQ(sel.goods().rowCount(), 1);
        // The layout editor is reached (and refused without its authority).
        App().session.rightsClass = kOtherRights;
        // The rights are taken away while the dialog is already open, so the authority must be
        // checked when the menu item is used and not when the dialog was built.
        App().session.authorityCodes = "0101002";
        gridMenu->actions().at(3)->trigger();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.value(0).contains("没有此项权限")) << messages.value(0).toStdString();
        checked = true;
    };
    f.menuAction("批量选择产品")->trigger();
    EXPECT_TRUE(checked);

    PriceHistoryDialog history("北京五金", "G001", "螺丝", "");
    ASSERT_TRUE(WaitUntil([&] { return !history.busy(); }));
    auto* historyMenu = history.findChild<QMenu*>("GridPop1");
    ASSERT_NE(historyMenu, nullptr);
    EXPECT_EQ(captions(historyMenu), QStringList({"刷新", "表格列配置"}));
}

TEST_F(ReceiptScreen, InsertedLinesGoBeforeTheCurrentOneAndKeepTheirPlace)
{
    NewReceiptWindow window;
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    f.field("Box_Company")->setText("北京五金");
    TypeLine(f, 1, 1);
    TypeLine(f, 3, 3);
    GridTableModel* model = f.grid()->model();
    // Makes the line with price 3 the current one. The insertion must push it from row 1 to row 2
    // and leave the new line current at row 1.
    f.grid()->view()->setCurrentIndex(model->index(1, 0));
    f.menuAction("插入一行")->trigger();
    EXPECT_EQ(f.grid()->view()->currentIndex().row(), 1);
    model->setData(model->index(1, model->columnOf("qty")), 2, Qt::EditRole);
    model->setData(model->index(1, model->columnOf("price")), 2, Qt::EditRole);
    QStringList prices;
    for (int r = 0; r < f.lines().rowCount(); ++r)
        prices << f.lines().text(r, "price");
    EXPECT_EQ(prices, QStringList({"1", "2", "3"}));
    f.saveReceipt();
    Wait(f);
    RowSet stored;
    // Sorted by the key of the lines, which shows that they were stored in the order of the
    // screen: the inserted line comes second although it was added last.
    static_cast<void>(LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "ss_saledetail", "price", "saledetailid asc"));
    ASSERT_EQ(stored.rowCount(), 3);
    EXPECT_DOUBLE_EQ(stored.number(1, "price"), 2);
}

TEST_F(ReceiptScreen, AVoidedReceiptWithoutLinesCannotBeChangedThroughItsGoodsBox)
{
    dbs.execData("insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,printqty,billtype,totalamt,op_name)"
                 " values (9,'SK9','2026-01-02','北京五金',2,0,1,12,'管理员');"
                 "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt) values"
                 " (9,9,'G001','螺丝',1,12,12);");
    StoredReceiptDialog edit(9, 1, false);
    edit.show();
    ReceiptFrame& f = *edit.frame();
    Wait(f);
    auto* goods = qobject_cast<LookupBox*>(f.field("Box_Goods"));
    ASSERT_NE(goods, nullptr);
    // Emitting the signal stands for a request that reaches the box even though the receipt is
    // voided. No lookup may open or start loading, and the item must stay as stored.
    emit goods->dropDownRequested();
    QApplication::processEvents();
    EXPECT_FALSE(f.twoListLookup()->isVisible());
    EXPECT_FALSE(f.twoListLookup()->busy());
    EXPECT_EQ(goods->text(), "螺丝");
}

TEST_F(ReceiptScreen, TheAmountAreaScrollsInASmallWindow)
{
    NewReceiptWindow window(1);
    window.resize(835, 500);
    window.show();
    Wait(*window.frame());
    auto* scroll = window.findChild<QScrollArea*>("ScrollBox1");
    ASSERT_NE(scroll, nullptr);
    // The scroll range is known only once the window has been laid out, so it is waited for, here
    // for up to two seconds.
    ASSERT_TRUE(WaitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 2000));
    // The field for the total must lie inside the scrolled area, so it can be brought into view in
    // a small window.
    EXPECT_TRUE(scroll->widget()->isAncestorOf(window.frame()->field("Edit6")));
}

// The number on an open screen is a proposal: another writer may store it
// first (the save then takes the next free number and says so), and the
// numbering rule may change while the screen waits (shown again, it proposes
// anew). A number the operator typed stays as typed.
TEST_F(ReceiptScreen, TheProposedNumberFollowsOtherWritersAndRuleChanges)
{
    // Lets the operator type into the number field. SetUp does not touch this setting, so the test
    // puts it back itself at the end.
    App().settings.editBillCode = true;
    NewReceiptWindow window;
    window.resize(1000, 640);
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    const QString proposed = f.field("Edit1")->text();
    ASSERT_TRUE(proposed.endsWith("-0001")) << proposed.toStdString();
    // veltrim-cli imports a receipt under that number meanwhile.
    dbs.execData("insert into ss_sale(saleid,billcode,billtype,kh_name) values (50,'" + proposed
                 + "',0,'导入客户'); update xt_tablekey set maxkey=50 where tablename='ss_sale';");
    f.field("Box_Company")->setText("北京五金");
    TypeLine(f, 2, 10.5);
    f.saveReceipt();
    Wait(f);
    // The last four characters are the counter: a proposal ending in 0001 that is taken leads to
    // the same prefix with 0002.
    const QString taken = proposed.left(proposed.size() - 4) + "0002";
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据编号 %1 已被使用，本单已保存为 %2。").arg(proposed, taken)});
    EXPECT_EQ(Receipts().rowCount(), 2);
    // Selected by customer, since the imported receipt still holds the proposed number.
    EXPECT_EQ(DataColumn("select billcode from ss_sale where kh_name='北京五金'"), QStringList{taken});

    // The rule changes while the screen waits behind another tab.
    dbs.execData("update xt_billconfig set billmark='ZZ' where billconfigid=4");
    // Hiding and showing the window is what makes it look at the numbering rule again, as
    // switching tabs would.
    window.hide();
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return f.field("Edit1")->text().startsWith("ZZ-"); }))
        << f.field("Edit1")->text().toStdString();
    EXPECT_FALSE(f.hasUnsavedChanges()) << "a new proposal is not the operator's change";

    f.field("Edit1")->setText("手写-1");
    dbs.execData("update xt_billconfig set billmark='YY' where billconfigid=4");
    window.hide();
    window.show();
    // There is no event to wait for when nothing should change, so the test allows 300 ms in which
    // an unwanted new proposal would show.
    QTest::qWait(300);
    EXPECT_EQ(f.field("Edit1")->text(), "手写-1");
    App().settings.editBillCode = false;
}

// 无明细收据: what the operator types as 产品项目 without picking a goods item
// (a deposit, a fee) is the stored line's name, without a goods code; a picked
// item typed over is stored as typed.
TEST_F(ReceiptScreen, AnItemTypedWithoutPickingIsStoredAsTheLinesName)
{
    NewReceiptWindow window(1);
    window.show();
    ReceiptFrame& f = *window.frame();
    Wait(f);
    f.field("Box_Company")->setText("北京五金");
    f.field("Box_Goods")->setText("店面装修押金");
    f.field("Edit6")->setText("1500.5");
    f.saveReceipt();
    Wait(f);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // In SQL, joining a null to text makes the whole result null, so ifnull turns a missing goods
    // code into the empty text between the two bars.
    EXPECT_EQ(DataColumn("select name||'|'||ifnull(tablecode,'')||'|'||amt from ss_saledetail"),
              QStringList{"店面装修押金||1500.5"});

    emit qobject_cast<LookupBox*>(f.field("Box_Goods"))->dropDownRequested();
    RecordLookupFrame* two = f.twoListLookup();
    ASSERT_TRUE(WaitUntil([&] { return !two->busy(); }));
    two->pick();
    ASSERT_EQ(f.field("Box_Goods")->text(), "螺丝");
    // The first save emptied the entry fields, so the customer has to be typed again for the
    // second receipt.
    f.field("Box_Company")->setText("北京五金");
    // Typing over the picked item breaks its link with the goods: the line is stored under the new
    // name and without the code G001.
    f.field("Box_Goods")->setText("螺丝（加急）");
    f.saveReceipt();
    Wait(f);
    EXPECT_EQ(DataColumn("select name||'|'||ifnull(tablecode,'') from ss_saledetail order by saledetailid"),
              (QStringList{"店面装修押金|", "螺丝（加急）|"}));
}

// 复制单据 into an entry screen where a receipt is being typed asks first, as
// closing the screen does; No keeps what was typed.
TEST_F(ReceiptScreen, CopyingIntoAScreenWithATypedReceiptAsksFirst)
{
    dbs.execData("insert into ss_sale(saleid,billcode,billtype,kh_name,billdate) values (7,'SK-7',0,'北京五金',"
                 "'2026-12-01');"
                 "insert into ss_saledetail(saledetailid,saleid,name,qty,price,amt) values (1,7,'螺丝',1,2,2)");
    bool answer = false;
    MasterPromptHandlers().ask = [&](const QString& t) {
        questions << t;
        return answer;
    };
    MainWindow main;
    RegisterReceiptWindows(main);
    // Opens the entry screen as a tab of the main window, where it is then found by its caption.
    main.runCommand("B_Y_NewYmx");
    auto* window = qobject_cast<NewReceiptWindow*>(main.documents()->document("有明细收据开单"));
    ASSERT_NE(window, nullptr);
    ReceiptWithLinesFrame& f = LinesFrame(*window);
    Wait(f);
    f.field("Box_Company")->setText("正在输入的客户");
    ASSERT_TRUE(f.hasUnsavedChanges());

    // The entry screen is already open and is used for the copy. With No, neither the customer nor
    // anything else of receipt 7 may get into it.
    OpenReceiptEntryForCopy(main, 0, 7);
    Wait(f);
    EXPECT_EQ(questions, QStringList{kDiscardReceiptQuestion});
    EXPECT_EQ(f.field("Box_Company")->text(), "正在输入的客户");

    answer = true;
    OpenReceiptEntryForCopy(main, 0, 7);
    Wait(f);
    // One question for each attempt, and after Yes the stored customer replaces the typed one.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(f.field("Box_Company")->text(), "北京五金");
}

// 导出明细到文件 of an entry screen open as a tab of the main window proposes
// the screen's own caption, not the main window's.
TEST_F(ReceiptScreen, ExportingTheLinesProposesTheScreensOwnName)
{
    QString proposal;
    MasterPromptHandlers().saveFile = [&](const QString& proposed, const QString&, QString*) {
        proposal = proposed;
        // An empty path means that the operator cancelled, so no file is written and only the
        // proposed name is kept.
        return QString();
    };
    // A tab document: the screen is a child of the main window, not a window of its own.
    QWidget main;
    main.setWindowTitle("Veltrim通用收据打印软件8.1");
    auto* window = new NewReceiptWindow;
    // The parent now owns the screen and deletes it, so the plain new above needs no delete of its
    // own.
    window->setParent(&main, Qt::Widget);
    main.resize(1000, 640);
    main.show();
    ReceiptWithLinesFrame& f = LinesFrame(*window);
    Wait(f);
    // This is the condition the test is about: window() leads to the main window, so a name taken
    // from there would carry the wrong caption.
    ASSERT_EQ(f.window(), &main);
    // Gives the export a line to work on.
    f.addLine();
    ASSERT_EQ(f.grid()->model()->rowCount(), 1);
    ASSERT_NE(f.menuAction("导出明细到文件"), nullptr);
    f.menuAction("导出明细到文件")->trigger();
    EXPECT_TRUE(QFileInfo(proposal).fileName().startsWith("有明细收据开单")) << proposal.toStdString();
}

// An amount beyond what a receipt holds is refused with one clear message on
// both screens, never saved with empty capitals or cut to fewer digits.
TEST_F(ReceiptScreen, AmountsBeyondTheReceiptLimitAreRefused)
{
    {
        NewReceiptWindow window(1);
        window.show();
        ReceiptFrame& f = *window.frame();
        Wait(f);
        f.field("Box_Company")->setText("北京五金");
        f.field("Box_Goods")->setText("押金");
        // This is 10 to the power of 20. On this screen the total is typed, so the message names
        // the total.
        f.field("Edit6")->setText("100000000000000000000");
        f.saveReceipt();
        Wait(f);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("金额超出范围：总金额"))) << messages[0].toStdString();
    }
    NewReceiptWindow window;
    window.resize(1000, 640);
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    f.field("Box_Company")->setText("北京五金");
    TypeLine(f, 1, 123456789012345678.0);
    // The typed price reaches the line whole: nothing is cut off.
    EXPECT_DOUBLE_EQ(f.lines().number(0, "price"), 123456789012345678.0);
    f.saveReceipt();
    Wait(f);
    ASSERT_EQ(messages.size(), 2);
    // The second message in the list, as the fixture collects those of both windows. Each screen
    // gives one.
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("金额超出范围：第 1 行的单价"))) << messages[1].toStdString();
    EXPECT_EQ(Receipts().rowCount(), 0);
}

// F4 and Alt+Down on a lookup column of the lines drop its lookup down, from
// the open cell editor as from the current cell.
TEST_F(ReceiptScreen, DropDownKeysOpenTheLookupsOfTheLineGrid)
{
    NewReceiptWindow window;
    window.resize(1000, 640);
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    f.addLine(); // editing the code cell
    QTableView* view = f.grid()->view();
    GridTableModel* model = f.grid()->model();
    // The code column uses the two-list lookup, while unit and brand share the one-list lookup.
    LookupFrame* goods = f.twoListLookup();
    LookupFrame* units = f.oneListLookup();
    const struct {
        const char* column;
        LookupFrame* lookup;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool fromEditor;
    } cases[] = {
        {"tablecode", goods, Qt::Key_F4, Qt::NoModifier, true},
        {"tablecode", goods, Qt::Key_Down, Qt::AltModifier, true},
        {"tablecode", goods, Qt::Key_F4, Qt::NoModifier, false},
        {"tablecode", goods, Qt::Key_Down, Qt::AltModifier, false},
        {"unit_name", units, Qt::Key_F4, Qt::NoModifier, false},
        {"brand_name", units, Qt::Key_Down, Qt::AltModifier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.fromEditor ? " editor" : " cell") + " key " + std::to_string(c.key));
        const QModelIndex cell = model->index(0, model->columnOf(c.column));
        view->setFocus();
        view->setCurrentIndex(cell);
        QWidget* target = view;
        // A key goes either to the open cell editor or to the grid with no editor open. The two
        // are different receivers, so each way is checked, and the checks on indexWidget make sure
        // which one is in effect.
        if (c.fromEditor) {
            view->edit(cell);
            target = view->indexWidget(cell);
            ASSERT_NE(qobject_cast<GridPopupEdit*>(target), nullptr);
        } else {
            ASSERT_EQ(view->indexWidget(cell), nullptr);
        }
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_TRUE(c.lookup->panel()->isVisible());
        // As one lookup serves several columns, it has to know which column of the line to fill.
        EXPECT_EQ(c.lookup->params().lineColumn, c.column);
        ASSERT_TRUE(WaitUntil([&] { return !c.lookup->busy(); }));
        if (c.lookup == goods && !c.fromEditor && c.key == Qt::Key_F4)
            goods->panel()->grab().save(QDir::tempPath() + "/receipt_line_goods_lookup.png");
        c.lookup->leave();
        QApplication::processEvents();
        EXPECT_FALSE(c.lookup->panel()->isVisible());
        view->setCurrentIndex(cell); // leaving moved on; close any editor it opened
        view->closePersistentEditor(cell);
        QApplication::processEvents();
    }
    // A column without a lookup leaves the keys to the grid.
    const QModelIndex qty = model->index(0, model->columnOf("qty"));
    view->setCurrentIndex(qty);
    QTest::keyClick(view, Qt::Key_F4);
    EXPECT_FALSE(goods->panel()->isVisible());
    EXPECT_FALSE(units->panel()->isVisible());
}

// A code typed into the code cell fills the line when it is the code or bar
// code of a goods item in use; any other text stays as typed.
TEST_F(ReceiptScreen, ATypedGoodsCodeOrBarcodeFillsTheLine)
{
    dbs.execData("update aa_goods set goodsmodal='M6',barcode='690001',pdays='30',suserdef1='蓝' where goodsid=1;"
                 "insert into aa_goods(goodsid,name,tablecode,barcode,goodsmodal,unit_name,price,useflag) values"
                 " (2,'电钻','G002','690002','X1','台',199,0),(3,'旧货','G003','690003','','件',1,1);"
                 "update xt_tablekey set maxkey=3 where tablename='aa_goods';");
    NewReceiptWindow window;
    window.resize(1000, 640);
    window.show();
    ReceiptWithLinesFrame& f = LinesFrame(window);
    Wait(f);
    QTableView* view = f.grid()->view();
    const struct {
        const char* typed;
        const char* code, *name, *model, *unit;
        double qty, price;
    } cases[] = {
        {"G001", "G001", "螺丝", "M6", "个", 1, 10.5},
        {"690002", "G002", "电钻", "X1", "台", 1, 199},
        {"690003", "690003", "", "", "", 1, 0}, // a stopped item is no goods to take
        {"G00", "G00", "", "", "", 1, 0},       // only an exact code
        {"g001", "G001", "螺丝", "M6", "个", 1, 10.5}, // codes compare as the database does, case aside
    };
    // Each case adds one line, so the index serves both as the number of the case and as its row.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.typed);
        f.addLine(); // the new line's code cell is open
        const QModelIndex code = f.grid()->model()->index(i, f.grid()->model()->columnOf("tablecode"));
        auto* editor = qobject_cast<GridPopupEdit*>(view->indexWidget(code));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the editor commits after its key
        Wait(f);
        // For an item found, the code is the stored one: the bar code 690002 turns into G002 and
        // g001 into G001. Text that matches nothing stays, with quantity 1 and price 0. The last
        // case also shows that typing a code already on the receipt fills a line of its own, where
        // a scan would raise the first one.
        EXPECT_EQ(f.lines().text(i, "tablecode"), QString::fromUtf8(c.code));
        EXPECT_EQ(f.lines().text(i, "name"), QString::fromUtf8(c.name));
        EXPECT_EQ(f.lines().text(i, "goodsmodal"), QString::fromUtf8(c.model));
        EXPECT_EQ(f.lines().text(i, "unit_name"), QString::fromUtf8(c.unit));
        EXPECT_DOUBLE_EQ(f.lines().number(i, "qty"), c.qty);
        EXPECT_DOUBLE_EQ(f.lines().number(i, "price"), c.price);
        EXPECT_DOUBLE_EQ(f.lines().number(i, "amt"), c.qty * c.price);
    }
    // The whole goods record reaches the line, as a pick brings it.
    EXPECT_EQ(f.lines().text(0, "barcode"), "690001");
    EXPECT_EQ(f.lines().text(0, "pdays"), "30");
    EXPECT_EQ(f.lines().text(0, "suserdef1"), "蓝");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Typing the code a line already shows changes nothing of the line.
    f.grid()->model()->setCellValue(0, "qty", 5);
    const QModelIndex first = f.grid()->model()->index(0, f.grid()->model()->columnOf("tablecode"));
    view->setCurrentIndex(first);
    view->edit(first);
    auto* editor = qobject_cast<GridPopupEdit*>(view->indexWidget(first));
    ASSERT_NE(editor, nullptr);
    // Return is pressed with the code unchanged, so the editor closes without the goods being
    // taken again.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    Wait(f);
    EXPECT_DOUBLE_EQ(f.lines().number(0, "qty"), 5);
}

// Goods another workstation stores while "批量选择产品" is open show in its
// list by themselves; the focused goods item stays focused.
TEST_F(ReceiptScreen, GoodsStoredElsewhereShowInTheOpenBatchSelection)
{
    // Declared before the dialog, which keeps a pointer to it, so it is destroyed after the
    // dialog.
    DataGrid lines;
    GoodsSelectionDialog dialog(&lines);
    dialog.start();
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy() && dialog.goods().isOpen(); }));
    ASSERT_EQ(dialog.goods().rowCount(), 1);
    dialog.grid()->view()->setCurrentIndex(dialog.grid()->model()->index(0, 0));
    // The name is remembered instead of the row, because the new item may be listed before the
    // focused one and move it down.
    const QString focused = dialog.goods().text(0, "name");

    dbs.execData("insert into aa_goods(goodsid,name,tablecode,price,useflag) values (2,'电钻','G000',199,0);"
                 "update xt_tablekey set maxkey=2 where tablename='aa_goods';");
    // Nothing is triggered here: the dialog has to notice the new goods by itself, so the wait
    // allows ten seconds.
    ASSERT_TRUE(WaitUntil([&] { return dialog.goods().rowCount() == 2; }, 10000));
    const int row = dialog.grid()->view()->currentIndex().row();
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog.goods().text(row, "name"), focused);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
