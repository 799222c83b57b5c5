/*
 * Drives the department list and its dialog through adding, renaming, deleting and working with
 * limited rights. SetUp stores four departments and replaces the prompt handlers, so that
 * information, questions and reports land in three separate lists and every question is answered
 * with yes. Open waits for the first load, and Edit runs a callback on the dialog of the chosen
 * command. SQLite triggers that raise an error serve as probes: one proves that no update is sent,
 * another makes a single delete fail.
 */
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "ui/grids/grid_view.h"
#include "ui/master/failed_rows_report.h"
#include "ui/master/department_windows.h"
#include "ui/master/master_prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class DepartmentWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        dbs.execData("insert into aa_department(departmentid,name,namecode,controller,billmark,useflag) values"
                     " (1,'销售部','XSB','张三','XS',0),(2,'财务部','CWB','李四','CW',0),(3,'仓库','CK','王五','CK',1),"
                     " (4,'总经办','ZJB','赵六','ZJ',0);"
                     "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_department',4);");
        MasterPrompts& prompts = MasterPromptHandlers();
        prompts.info = [this](const QString& t) { messages << t; };
        // Returning true stands for the user's yes, so a delete goes ahead without a real message
        // box.
        prompts.ask = [this](const QString& t) {
            questions << t;
            return true;
        };
        prompts.report = [this](const QString& t) { reports << t; };
    }
    // The handlers point into this fixture and are global, so they are put back before it goes
    // away.
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    std::unique_ptr<DepartmentListWindow> Open()
    {
        auto window = std::make_unique<DepartmentListWindow>();
        window->show();
        // Idle alone could also mean that loading has not begun, so the rows must be open too.
        // EXPECT is used because the fatal assertions work only in functions returning void.
        EXPECT_TRUE(WaitUntil([&] { return !window->busy() && window->rows().isOpen(); }));
        return window;
    }
    static QStringList Names(DepartmentListWindow& window)
    {
        QStringList names;
        for (int r = 0; r < window.rows().rowCount(); ++r)
            names << window.rows().text(r, "name");
        return names;
    }
    static void Edit(DepartmentListWindow& window, int openMode,
                     const std::function<void(DepartmentDialog&)>& drive)
    {
        // Mode 0 adds an entry; any other value edits the current one.
        DriveEditor<DepartmentDialog>(
            window, [&] { openMode == 0 ? window.addEntry() : window.editEntry(); }, drive);
    }

    TestDatabases dbs;
    QStringList messages, questions, reports;
};

} // namespace

TEST_F(DepartmentWindows, AddRenameAndUnchangedSaves)
{
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), "部门目录");
    const QStringList sorted = Names(*window);
    EXPECT_EQ(sorted.size(), 4);
    EXPECT_EQ(window->grid()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "单据代号");
    window->grab().save(QDir::tempPath() + "/department_list.png");

    Edit(*window, 0, [&](DepartmentDialog& d) {
        EXPECT_EQ(d.windowTitle(), "部门资料");
        SaveWith(d, d.saveNewButton());
        EXPECT_EQ(messages.value(0), "名称不能为空，请重新输入！");
        d.field("Edit1")->setText("销售部");
        SaveWith(d, d.saveNewButton());
        EXPECT_EQ(messages.value(1), "名称重复！");
        d.field("Edit1")->setText("技术部");
        d.field("Edit4")->setText("JS");
        SaveWith(d, d.saveNewButton());
        // Saving with this button keeps the dialog open and clears the name, so the next
        // department goes into the same dialog.
        EXPECT_EQ(d.field("Edit1")->text(), ""); // ready for the next department
        d.field("Edit1")->setText("客服部");
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(window->rows().rowCount(), 6);
    // The four stored departments fill indexes 0 to 3, so the first one added stands at 4.
    EXPECT_EQ(window->rows().text(4, "billmark"), "JS");

    // Renaming to another department's name is refused; unchanged saves write nothing.
    window->grid()->view()->setCurrentIndex(window->grid()->model()->index(0, 0));
    const QString first = window->rows().text(0, "name");
    Edit(*window, 1, [&](DepartmentDialog& d) {
        EXPECT_EQ(d.field("Edit1")->text(), first);
        // The order of the list is not assumed: whichever department comes first, the name typed
        // here belongs to a different one.
        d.field("Edit1")->setText(first == "销售部" ? "财务部" : "销售部");
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(messages.value(2), "保存失败！该资料已存在！");
    });
    // From here on an update of the table fails. The trigger comes after the refused rename, so
    // that refusal cannot stem from it, and an accepted save below shows that no update was
    // attempted.
    dbs.execData("create trigger no_write before update on aa_department begin select raise(abort,'written'); end;");
    Edit(*window, 1, [&](DepartmentDialog& d) {
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    // Still the three messages from before, so the unchanged save raised none.
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(DepartmentWindows, DeletingReportsTheRowThatStays)
{
    // Only the delete of department 2 is aborted; the other selected rows can still go.
    dbs.execData("create trigger keep_finance before delete on aa_department when old.departmentid=2 "
                 "begin select raise(abort,'kept'); end;");
    auto window = Open();
    QTableView* view = window->grid()->view();
    // The row is found by its id, since its position depends on how the list is sorted.
    int financeRow = -1;
    for (int r = 0; r < window->rows().rowCount(); ++r)
        if (window->rows().integer(r, "departmentid") == 2)
            financeRow = r;
    ASSERT_GE(financeRow, 0);
    // Finance and the first two other departments.
    QVector<int> rows{financeRow};
    for (int r = 0; r < window->rows().rowCount() && rows.size() < 3; ++r)
        if (r != financeRow)
            rows.append(r);
    // Select without Clear adds to the selection, and Rows widens each index to its whole row, so
    // three full rows end up selected.
    for (int r : rows)
        view->selectionModel()->select(window->grid()->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 3);
    window->deleteEntries();
    ASSERT_TRUE(WaitUntil([&] { return !window->busy(); }));
    EXPECT_EQ(questions, QStringList({"是否确定删除？"}));
    // Four departments less the two deleted ones leave finance and the one that was not selected.
    EXPECT_EQ(window->rows().rowCount(), 2);
    EXPECT_TRUE(Names(*window).contains("财务部"));
    ASSERT_EQ(reports.size(), 1);
    // The report counts rows from 1 and uses the position before deletion: finance at index 0
    // would be reported as 序号1.
    EXPECT_EQ(reports.first(), QStringLiteral("序号%1：删除失败！\r\n").arg(financeRow + 1));
}

TEST_F(DepartmentWindows, AddOnlyOperatorSavesThroughSaveNew)
{
    App().session.rightsClass = kOtherRights;
    // Several authority codes are joined by a dash. With these two, adding is allowed while
    // changing and deleting are refused.
    App().session.authorityCodes = "0100202-0100203";
    auto window = Open();
    window->editEntry();
    window->deleteEntries();
    const QString head = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->部门目录中添加【";
    EXPECT_EQ(messages, QStringList({head + "修改】权限！", head + "删除】权限！"}));
    Edit(*window, 0, [&](DepartmentDialog& d) {
        EXPECT_TRUE(d.saveNewButton()->isEnabled());
        // With the right to add only, the save-and-exit button is disabled, so the entry has to be
        // stored with the other one.
        EXPECT_FALSE(d.saveExitButton()->isEnabled());
        d.field("Edit1")->setText("后勤部");
        d.stoppedBox()->setChecked(true);
        SaveWith(d, d.saveNewButton());
    });
    RowSet stored;
    // Read from the database instead of the window, to show that the ticked box was stored as
    // useflag 1.
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_department", "*", "departmentid asc", false, {}, 1, "name='后勤部'");
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.integer(0, "useflag"), 1);
}
