/*
 * Tests the category tree window and its edit dialog against a small goods category table.
 * Commands run as the window offers them, the dialog is filled in by test code through the
 * beforeEdit hook, and results are read from the reloaded tree or straight from the database.
 * Loading goes on after a call returns, so the helpers wait until the window is no longer busy.
 * Prompts are recorded and answered from fixture fields that a test may change between two
 * commands.
 */
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/master/category_tree.h"
#include "ui/master/category_windows.h"
#include "ui/master/master_prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& name)
{
    // Searches all levels, not just the top one, and gives the first match or null, so tests use
    // it both to select a node and to prove that one is gone.
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// "name(levelcode)" of every node, depth-first, children indented by "  ".
QStringList Outline(QTreeWidget* tree)
{
    QStringList lines;
    // A std::function and not auto, because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        const CategoryNodeData node = CategoryNodeOf(item);
        lines << QString(depth * 2, ' ') + node.name + "(" + node.levelcode + ")";
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

class CategoryWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Administrator rights let every command through; the authority test lowers them after
        // opening its window.
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        // Two roots, one child and one row whose parent 99 does not exist, which has to appear as
        // a root instead of getting lost. The key table's maxkey equals the highest id, 4, so that
        // added categories do not collide with these.
        dbs.execData("insert into aa_goodstype(goodstypeid,name,namecode,parentid,levelcode,tablecode) values"
                     " (1,'五金','WJ',-1,'01','01'),(2,'螺丝','LS',1,'0101','0101'),(3,'电器','DQ',-1,'02','02'),"
                     " (4,'孤儿','GE',99,'09','09');"
                     "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_goodstype',4);");
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        prompts.ask = [this](const QString& t) {
            questions << t;
            // Read at the time of the question, so a test can switch the answer between two
            // commands on the same window.
            return answerYes;
        };
        prompts.askSave = [this](const QString& t) {
            questions << t;
            return saveAnswer;
        };
    }
    // The prompt handlers capture this fixture and would outlive it, so defaults are put back
    // after each test.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    std::unique_ptr<CategoryWindow> Open(int selectionMode)
    {
        auto window = std::make_unique<CategoryWindow>(GoodsCategories(), selectionMode);
        window->show();
        // Waiting for a first node as well covers the moment before loading has begun, when the
        // window may not be busy yet. It also means that the table must hold at least one
        // category. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(WaitUntil([&] { return !window->busy() && window->tree()->topLevelItemCount() > 0; }));
        return window;
    }
    static void Wait(CategoryWindow& window)
    {
        ASSERT_TRUE(WaitUntil([&] { return !window.busy(); }));
    }
    // Runs command with the edit dialog driven by drive() instead of a person.
    static void WithEditor(CategoryWindow& window, void (CategoryWindow::*command)(),
                           const std::function<void(CategoryDialog&)>& drive)
    {
        bool ran = false;
        // The hook works on the dialog the command has prepared, so parent, mode and fields are
        // the ones a user would get.
        window.beforeEdit = [&](CategoryDialog& dialog) {
            drive(dialog);
            ran = true;
            return false;
        };
        (window.*command)();
        // The hook refers to locals of this function and must not remain on the window after it
        // returns.
        window.beforeEdit = nullptr;
        // Without this check a command that stopped before reaching the dialog would pass, as none
        // of the expectations inside drive() would have run.
        EXPECT_TRUE(ran);
        Wait(window);
    }

    TestDatabases dbs;
    QStringList messages;
    QStringList questions;
    bool answerYes = true;
    SaveQuestionAnswer saveAnswer = SaveQuestionAnswer::Cancel;
};

} // namespace

TEST_F(CategoryWindows, ManageModeShowsTheTreeByParent)
{
    auto window = Open(0);
    EXPECT_EQ(window->windowTitle(), "产品分类");
    EXPECT_EQ(Outline(window->tree()), QStringList({"五金(01)", "  螺丝(0101)", "电器(02)", "孤儿(09)"}));
    // Managing starts with the tree collapsed; the menu action below opens it.
    EXPECT_FALSE(window->tree()->topLevelItem(0)->isExpanded());
    // The window itself is the reference for visibility, so the result does not depend on what
    // covers it on the desktop.
    EXPECT_TRUE(window->button("SpBtAdd1")->isVisibleTo(window.get()));
    EXPECT_FALSE(window->button("SpeedButton1")->isVisibleTo(window.get()));
    window->menuAction("N8")->trigger();
    EXPECT_TRUE(window->tree()->topLevelItem(0)->isExpanded());
    EXPECT_GE(window->minimumWidth(), 470);
    window->grab().save(QDir::tempPath() + "/category_window.png");
}

TEST_F(CategoryWindows, AddingSiblingsAndChildrenAllocatesCodesAndReloads)
{
    auto window = Open(0);
    window->tree()->setCurrentItem(FindNode(window->tree(), "螺丝"));
    WithEditor(*window, &CategoryWindow::addSibling, [](CategoryDialog& dialog) {
        // A sibling shares the parent of the selected node, here id 1, and not the node's own id
        // 2.
        EXPECT_EQ(dialog.parentId(), 1);
        dialog.nameField()->setText("螺母");
        dialog.saveNewButton()->click();
        EXPECT_TRUE(dialog.saved());
        EXPECT_EQ(dialog.nameField()->text(), ""); // ready for the next one
        dialog.nameField()->setText("垫片");
        // The apostrophe checks that a code survives both being saved and being compared for
        // duplicates later in this test.
        dialog.codeField()->setText("DP'1");
        dialog.saveNewButton()->click();
    });
    // A level code is the parent's code followed by a two-digit number. 0101 is taken under 01, so
    // the two saves get 0102 and 0103. Only four lines are compared, as the other roots do not
    // change.
    EXPECT_EQ(Outline(window->tree()).mid(0, 4), QStringList({"五金(01)", "  螺丝(0101)", "  螺母(0102)", "  垫片(0103)"}));

    window->tree()->setCurrentItem(FindNode(window->tree(), "电器"));
    WithEditor(*window, &CategoryWindow::addChild, [](CategoryDialog& dialog) {
        EXPECT_EQ(dialog.parentId(), 3);
        dialog.nameField()->setText("灯具");
        dialog.saveExitButton()->click();
    });
    EXPECT_NE(FindNode(window->tree(), "灯具"), nullptr);
    // The first child under 02 starts its own count at 01, which gives 0201.
    EXPECT_EQ(CategoryNodeOf(FindNode(window->tree(), "灯具")).levelcode, "0201");
    EXPECT_EQ(CategoryNodeOf(FindNode(window->tree(), "垫片")).tablecode, "DP'1");

    // A taken code is refused and the input stays.
    WithEditor(*window, &CategoryWindow::addChild, [](CategoryDialog& dialog) {
        dialog.nameField()->setText("重复");
        dialog.codeField()->setText("DP'1");
        dialog.saveNewButton()->click();
        EXPECT_FALSE(dialog.saved());
        EXPECT_EQ(dialog.nameField()->text(), "重复");
    });
    EXPECT_EQ(messages.value(0), "编号重复，请重新输入！");

    // An empty name is refused before any database work.
    WithEditor(*window, &CategoryWindow::addSibling,
               [](CategoryDialog& dialog) { EXPECT_FALSE(dialog.saveCategory()); });
    EXPECT_EQ(messages.value(1), "名称不能为空！");
}

TEST_F(CategoryWindows, ChangingTheCodeKeepsTheName)
{
    auto window = Open(0);
    window->tree()->setCurrentItem(FindNode(window->tree(), "螺丝"));
    WithEditor(*window, &CategoryWindow::editNode, [](CategoryDialog& dialog) {
        EXPECT_EQ(dialog.mode(), CategoryDialog::Change);
        EXPECT_EQ(dialog.parentId(), 1);
        EXPECT_EQ(dialog.nameField()->text(), "螺丝");
        dialog.codeField()->setText("LS-9");
        dialog.saveExitButton()->click();
    });
    // Read back from the database and not from the tree, since the abbreviation in namecode is the
    // value at risk: the dialog was given a new code only, and both the abbreviation and the level
    // code must come through unchanged.
    RowSet rows;
    LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "aa_goodstype", "*", "goodstypeid asc", false, {}, 1, "goodstypeid=2");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(0, "tablecode"), "LS-9");
    EXPECT_EQ(rows.text(0, "namecode"), "LS");
    EXPECT_EQ(rows.text(0, "levelcode"), "0101");
}

TEST_F(CategoryWindows, ClosingAChangedDialogAsksFirst)
{
    const struct {
        SaveQuestionAnswer answer;
        bool closed;
        bool saved;
    } cases[] = {
        {SaveQuestionAnswer::Cancel, false, false},
        {SaveQuestionAnswer::No, true, false},
        {SaveQuestionAnswer::Yes, true, true},
    };
    // Cancel keeps the dialog open, No closes it without saving, and Yes saves and closes.
    // Questions are cleared in each pass because the whole list is compared, which also proves
    // that the dialog asks just once.
    for (const auto& c : cases) {
        questions.clear();
        saveAnswer = c.answer;
        CategoryDialog dialog(GoodsCategories(), CategoryDialog::Change, -1, 3, "电器", "02");
        dialog.show();
        dialog.nameField()->setText("家电");
        dialog.reject(); // Escape
        EXPECT_EQ(questions, QStringList({"当前数据已更改，是否保存？"}));
        EXPECT_EQ(!dialog.isVisible(), c.closed) << int(c.answer);
        EXPECT_EQ(dialog.saved(), c.saved) << int(c.answer);
    }
    // Unchanged, or cancelled with the button: closes without a question.
    questions.clear();
    // The Yes case above has already stored this name, so the dialog starts from what the table
    // now holds.
    CategoryDialog unchanged(GoodsCategories(), CategoryDialog::Change, -1, 3, "家电", "02");
    unchanged.show();
    unchanged.saveExitButton()->click();
    EXPECT_FALSE(unchanged.isVisible());
    CategoryDialog typed(GoodsCategories(), CategoryDialog::AddSibling, -1);
    typed.show();
    typed.nameField()->setText("新的");
    // The button is an explicit choice to discard, so typed text is dropped without the question
    // that reject() asks.
    typed.cancelButton()->click();
    EXPECT_FALSE(typed.isVisible());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(CategoryWindows, DeletingRefusesParentsAndRemovesLeaves)
{
    auto window = Open(0);
    window->tree()->setCurrentItem(FindNode(window->tree(), "五金"));
    window->deleteNode();
    EXPECT_EQ(messages.value(0), "该类别包含下级分类，请先删除下级分类！");
    EXPECT_NE(FindNode(window->tree(), "五金"), nullptr);

    answerYes = false;
    window->tree()->setCurrentItem(FindNode(window->tree(), "螺丝"));
    window->deleteNode();
    // A refused confirmation leaves the node in place and still selected, so the next deleteNode()
    // needs no new selection.
    EXPECT_NE(FindNode(window->tree(), "螺丝"), nullptr);
    answerYes = true;
    window->deleteNode();
    EXPECT_EQ(FindNode(window->tree(), "螺丝"), nullptr);
    // Three calls, three questions: the parent that could not be deleted was asked about too, and
    // its refusal came after the answer.
    EXPECT_EQ(questions, QStringList({"是否确定删除数据？", "是否确定删除数据？", "是否确定删除数据？"}));

    window->menuAction("N4")->trigger();
    EXPECT_EQ(questions.last(), "是否确定删除所有数据？");
    // Checked without waiting, so this relies on the tree being up to date when the command
    // returns. The row count below confirms that the table was emptied along with the display.
    EXPECT_EQ(window->tree()->topLevelItemCount(), 0);
    RowSet rows;
    LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "aa_goodstype", "*", "goodstypeid asc");
    EXPECT_EQ(rows.rowCount(), 0);
}

TEST_F(CategoryWindows, CommandsNeedTheirAuthorities)
{
    auto window = Open(0);
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = "0100702";
    // A node is selected so that a missing selection cannot be the reason for a refusal.
    window->tree()->setCurrentItem(FindNode(window->tree(), "电器"));
    window->addSibling();
    window->editNode();
    window->deleteNode();
    window->menuAction("N4")->trigger();
    const QString head = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->产品分类中添加【";
    // Four commands give four messages, the last two alike because deleting one node and deleting
    // all need the same right. No question was recorded, so the right is checked before the user
    // is asked to confirm.
    EXPECT_EQ(messages, QStringList({head + "新增】权限！", head + "修改】权限！", head + "删除】权限！",
                                     head + "删除】权限！"}));
    EXPECT_TRUE(questions.isEmpty());

    // The edit dialog's buttons follow the add and change authorities.
    App().session.authorityCodes = "0100702-0100703";
    CategoryDialog goods(GoodsCategories(), 0, -1);
    EXPECT_TRUE(goods.saveNewButton()->isEnabled());
    EXPECT_FALSE(goods.saveExitButton()->isEnabled());
    CategoryDialog customers(CustomerCategories(), 0, -1);
    EXPECT_FALSE(customers.saveNewButton()->isEnabled());
}

TEST_F(CategoryWindows, SelectionModePicksANodeOrTheRoot)
{
    auto window = Open(1);
    // Choosing adds a root that stands for all categories. Its id is -1, the same value that
    // top-level rows carry as their parent.
    EXPECT_EQ(Outline(window->tree()).first(), "全部(-1)");
    EXPECT_TRUE(window->tree()->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(window->button("SpBtDelete")->isVisibleTo(window.get()));
    EXPECT_FALSE(window->menuAction("N4")->isVisible());
    EXPECT_TRUE(window->button("SpeedButton1")->isVisibleTo(window.get()));

    window->tree()->setCurrentItem(nullptr);
    window->pick();
    EXPECT_EQ(messages.value(0), "请先选择类别！");
    // Picking without a selection only shows the message; the window does not count as picked.
    EXPECT_FALSE(window->picked());

    window->tree()->setCurrentItem(window->tree()->topLevelItem(0));
    window->button("SpeedButton1")->click();
    EXPECT_TRUE(window->picked());
    EXPECT_EQ(window->selectedNode().id, -1);
    EXPECT_FALSE(window->isVisible());

    auto again = Open(1);
    again->tree()->setCurrentItem(FindNode(again->tree(), "螺丝"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the pick can be checked on the next line.
    // Return on a node does the same as the button.
    QApplication::sendEvent(again->tree(), &enter);
    EXPECT_TRUE(again->picked());
    EXPECT_EQ(again->selectedNode().id, 2);
    EXPECT_EQ(again->selectedNode().name, "螺丝");
}
