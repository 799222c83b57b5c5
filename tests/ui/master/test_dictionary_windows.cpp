/*
 * Tests the dictionary window, which shows entries of several kinds one kind at a time, together
 * with its entry dialog. It needs no rows of its own: the lists compared come with the test
 * databases, and the colours are added through the dialog. Open waits for the first load and
 * Choose for the load of another kind, so rows must be read only after these return. Prompts are
 * collected in messages and questions, with each question answered yes. The last test goes through
 * the main window's command to see what closing the dictionary does to shared defaults.
 */
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "core/state/settings.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "ui/app/main_window.h"
#include "ui/grids/grid_view.h"
#include "ui/master/dictionary_windows.h"
#include "ui/master/master_prompts.h"
#include "ui/master/master_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class DictionaryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        prompts.ask = [this](const QString& t) {
            questions << t;
            return true;
        };
    }
    // The handlers hold a pointer to this fixture, so the global set is restored before the
    // fixture is destroyed.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    std::unique_ptr<DictionaryWindow> Open()
    {
        auto window = std::make_unique<DictionaryWindow>();
        window->show();
        // Both conditions are needed: a window that has not started loading may also be idle, but
        // its rows are not open yet.
        EXPECT_TRUE(WaitUntil([&] { return !window->busy() && window->rows().isOpen(); }));
        return window;
    }
    static void Choose(DictionaryWindow& window, int kind)
    {
        window.chooseKind(kind);
        // A timeout ends this helper only, and the calling test continues with whatever rows are
        // shown.
        ASSERT_TRUE(WaitUntil([&] { return !window.busy(); }));
    }
    static QStringList Names(DictionaryWindow& window)
    {
        QStringList names;
        for (int r = 0; r < window.rows().rowCount(); ++r)
            names << window.rows().text(r, "name");
        return names;
    }
    // Runs the entry dialog of "新增" (openMode 0) or "修改" (1) through drive().
    static void Edit(DictionaryWindow& window, int openMode, const std::function<void(DictionaryEntryDialog&)>& drive)
    {
        DriveEditor<DictionaryEntryDialog>(
            window, [&] { openMode == 0 ? window.addEntry() : window.editEntry(); }, drive);
    }

    TestDatabases dbs;
    QStringList messages, questions;
};

} // namespace

TEST_F(DictionaryWindowTest, ShowsEachKindInItsOrder)
{
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), "系统字典");
    EXPECT_EQ(window->kinds()->topLevelItemCount(), 8);
    EXPECT_EQ(window->kind().listCaption, "材质列表");
    // The kind shown at first has no entries in the test data.
    EXPECT_TRUE(window->rows().isEmpty());
    Choose(*window, 2);
    EXPECT_EQ(Names(*window), QStringList({"件", "台", "套", "箱", "个"})); // the default "个" last
    Choose(*window, 6);
    EXPECT_EQ(Names(*window), QStringList({"定金", "货款"}));
    Choose(*window, 7);
    EXPECT_EQ(Names(*window), QStringList({"服务费"}));
    window->grab().save(QDir::tempPath() + "/dictionary_window.png");
}

TEST_F(DictionaryWindowTest, AddChangeAndDeleteEntries)
{
    auto window = Open();
    Choose(*window, 4); // colours
    Edit(*window, 0, [&](DictionaryEntryDialog& d) {
        EXPECT_EQ(d.windowTitle(), "颜色");
        SaveWith(d, d.saveNewButton());
        EXPECT_EQ(messages.value(0), "颜色不能为空，请重新输入！");
        d.nameField()->setText("红");
        d.initialsField()->setText("H");
        SaveWith(d, d.saveNewButton());
        // The dialog stayed open after the first save, so the same name is entered again to
        // provoke the duplicate check.
        d.nameField()->setText("红");
        SaveWith(d, d.saveNewButton());
        EXPECT_EQ(messages.value(1), "颜色重复！");
        // The refused name is replaced in the same dialog; a refusal must leave it open and
        // usable.
        d.nameField()->setText("蓝");
        d.defaultBox()->setChecked(true);
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(Names(*window), QStringList({"红", "蓝"}));
    // Blue was saved with the default box ticked. Being both the newest and the default entry, it
    // stands at index 1.
    EXPECT_EQ(window->rows().integer(1, "defaultflag"), 1);

    // Changing nothing closes without a write.
    dbs.execData("create trigger no_write before update on aa_color begin select raise(abort,'written'); end;");
    window->grid()->view()->setCurrentIndex(window->grid()->model()->index(0, 0));
    Edit(*window, 1, [&](DictionaryEntryDialog& d) {
        EXPECT_EQ(d.nameField()->text(), "红");
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(messages.size(), 2);

    window->grid()->view()->selectAll();
    window->deleteEntries();
    ASSERT_TRUE(WaitUntil([&] { return !window->busy(); }));
    // One question covers both selected entries; it is not asked once per row.
    EXPECT_EQ(questions, QStringList({"是否确定删除？"}));
    EXPECT_TRUE(window->rows().isEmpty());
    // Choosing the kind again loads the list anew, which shows that the rows are gone from the
    // table and not just from the view.
    Choose(*window, 4);
    EXPECT_TRUE(window->rows().isEmpty());
}

TEST_F(DictionaryWindowTest, CommandsNeedTheDictionaryAuthorities)
{
    auto window = Open();
    // The window opens with administrator rights and loses them afterwards, so each command has to
    // check the rights when it is called.
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = "0100102";
    Choose(*window, 2);
    // Called directly instead of through Edit, because no dialog is expected to open.
    window->addEntry();
    window->editEntry();
    window->deleteEntries();
    window->exportRows();
    const QString head = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【";
    EXPECT_EQ(messages, QStringList({head + "新增】权限！", head + "修改】权限！", head + "删除】权限！",
                                     head + "导出】权限！"}));
    // The delete must be refused before the user is asked to confirm it.
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(DictionaryWindowTest, ClosingTheWindowReadsTheDefaultPaymentMethodAgain)
{
    // Emptied first, so the value checked at the end can only come from a new read.
    App().receiptDefaults.payMethod.clear();
    // Exactly one entry, number 3, becomes the default, and the flag of all others is cleared in
    // the same statement.
    dbs.execData("update aa_chargetype set defaultflag=case when chargetypeid=3 then 1 else 0 end;");
    MainWindow main;
    RegisterMasterDataWindows(main);
    bool opened = false;
    // The timer has to be set before runCommand, which does not return while the modal window is
    // open. The callback then runs inside that window's event loop and closes it. If another
    // widget is active, the cast gives null and opened stays false.
    QTimer::singleShot(0, [&] {
        if (auto* window = qobject_cast<DictionaryWindow*>(QApplication::activeModalWidget())) {
            opened = true;
            // The window is closed only after its first load has finished.
            WaitUntil([&] { return !window->busy(); });
            window->reject();
        }
    });
    main.runCommand("B_B_BaseList");
    EXPECT_TRUE(opened);
    // The default method must have been read by the time runCommand returns.
    EXPECT_EQ(App().receiptDefaults.payMethod, "微信");
}
