/*
 * Runs the staff list window and its editing dialog against seeded test databases. The tests
 * filter the list by department and status, add and change a staff member with authorities, and
 * try staff numbers that must be refused. DriveEditor opens the dialog and hands it to the test's
 * function; afterwards the results are read back from the list and from the database. Rights come
 * from the shared App() session, so they are set before the list is opened.
 */
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "ui/grids/grid_view.h"
#include "ui/master/authority_grid.h"
#include "ui/master/master_prompts.h"
#include "ui/master/staff_list.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Reads the codes from the database, not from the dialog's grid, so it shows what was really
// stored. Ordering by tablecode makes the result comparable with a fixed list.
QStringList HeldCodes(int staffId)
{
    RowSet rows;
    LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "xt_authoritydetail", "*", "tablecode asc", false, {}, 1,
             "staffid=" + QString::number(staffId));
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.text(r, "tablecode");
    return codes;
}

class StaffList : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = QStringLiteral("管理员");
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.pageSize = 30;
        // Department 3 and staff 7 have useflag 1, which the in-use checks rely on. Staff 5 starts
        // with one authority, and the maxkey values match the highest ids inserted here.
        dbs.execData("insert into aa_department(departmentid,name,useflag) values (1,'销售部',0),(2,'财务部',0),"
                     "(3,'旧部门',1);"
                     "insert into aa_staff(staffid,name,namecode,tablecode,department_name,useflag,loginpwd) values"
                     " (5,'张三','ZS','YG0005','销售部',0,'secret-hash'),(6,'李四','LS','YG0006','财务部',0,''),"
                     " (7,'王五','WW','YG0007','销售部',1,'');"
                     "insert into xt_authoritydetail(authoritydetailid,staffid,tablecode) values (1,5,'0100802');"
                     "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_staff',7),"
                     "('xt_authoritydetail',1);");
        MasterPromptHandlers().info = [this](const QString& t) { messages << t; };
    }
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    // ASSERT_TRUE returns from this helper alone: a timeout marks the test as failed, but the
    // calling test carries on.
    static void Wait(StaffListWindow& list) { ASSERT_TRUE(WaitUntil([&] { return !list.busy(); })); }
    static void Edit(StaffListWindow& list, int openMode, const std::function<void(StaffDialog&)>& drive)
    {
        DriveEditor<StaffDialog>(list, openMode, drive);
    }
    // Searches the rows the list has loaded and returns the first match, or -1 if the name is not
    // among them.
    static int RowOf(StaffListWindow& list, const QString& name)
    {
        for (int r = 0; r < list.rows().rowCount(); ++r)
            if (list.rows().text(r, "name") == name)
                return r;
        return -1;
    }

    TestDatabases dbs;
    QStringList messages;
};

} // namespace

TEST_F(StaffList, DepartmentTreeStatusFilterAndLayoutColumns)
{
    auto list = OpenMasterList<StaffListWindow>();
    EXPECT_EQ(list->totalRecords(), 4); // the delivered administrator too
    EXPECT_FALSE(list->rows().hasColumn("loginpwd")); // only the layout's columns are read
    QTreeWidget* tree = list->categoryTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "全部");
    ASSERT_EQ(root->childCount(), 2); // departments in use only
    EXPECT_TRUE(root->isExpanded());

    // Staff 5 and 7 belong to this department, which gives 2; the in-use filter then drops staff 7
    // and leaves 1.
    list->setCategory(1, {}, "销售部");
    Wait(*list);
    EXPECT_EQ(list->totalRecords(), 2);
    list->setStatusFilter(StatusFilter::InUse);
    Wait(*list);
    EXPECT_EQ(list->totalRecords(), 1);
    EXPECT_EQ(list->statusTexts().size(), 3);
    list->grab().save(QDir::tempPath() + "/staff_list.png");
}

TEST_F(StaffList, AddWithAuthoritiesAndChangeThem)
{
    auto list = OpenMasterList<StaffListWindow>();
    // The department picked in the tree is expected to be filled in already when the dialog for a
    // new member opens.
    list->setCategory(2, {}, "财务部");
    Wait(*list);
    Edit(*list, 0, [&](StaffDialog& d) {
        EXPECT_EQ(d.field("Box_Department")->text(), "财务部");
        EXPECT_TRUE(d.flag("CB_DL")->isChecked());
        EXPECT_TRUE(d.flag("CB_SKR")->isChecked());
        EXPECT_FALSE(d.flag("CB_ZG")->isChecked());
        EXPECT_TRUE(d.authorityTabShown());
        d.field("Edit1")->setText("赵六");
        d.field("Edit9")->setText("110101199003074518");
        // setText does not emit editingFinished, so it is emitted by hand. The dialog then takes
        // the birthday from digits 7 to 14 of the number: 19900307 becomes 1990-03-07.
        emit d.field("Edit9")->editingFinished();
        EXPECT_EQ(d.date("Edit_D1"), QDate(1990, 3, 7));
        d.choice("Box_EDU")->setCurrentText("本科");
        AuthorityGrid* grid = d.authorityGrid();
        grid->toggleCell(7, 2); // 产品目录, 浏览
        grid->toggleCell(7, 3); // 产品目录, 新增
        grid->toggleCell(7, 3); // and back
        d.grab().save(QDir::tempPath() + "/staff_dialog.png");
        SaveWith(d, d.saveExitButton());
        EXPECT_TRUE(d.lastAnswer().isOk());
    });
    const int row = RowOf(*list, "赵六");
    ASSERT_GE(row, 0);
    const int key = list->rows().integer(row, "staffid");
    EXPECT_TRUE(list->rows().text(row, "tablecode").startsWith("YG"));
    // Column 2 of row 7 was toggled once and is stored as 0100802; column 3 was toggled twice and
    // must leave nothing behind.
    EXPECT_EQ(HeldCodes(key), QStringList({"0100802"}));
    RowSet stored;
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_staff", "*", "staffid asc", false, {}, 1, "staffid=" + QString::number(key));
    EXPECT_EQ(stored.text(0, "education"), "本科");
    EXPECT_EQ(stored.text(0, "birthday").left(10), "1990-03-07");
    EXPECT_EQ(stored.integer(0, "sk_flag"), 1);

    // Changing: all rights granted, then the row of the list's first module cleared.
    list->grid()->view()->selectRow(row);
    Edit(*list, 1, [&](StaffDialog& d) {
        EXPECT_EQ(d.field("Edit1")->text(), "赵六");
        AuthorityGrid* grid = d.authorityGrid();
        EXPECT_EQ(grid->item(7, 2)->text(), "√");
        grid->menuAction("N4")->trigger();
        // N8 clears the row of the current cell, so the cell has to be set before the action is
        // triggered.
        grid->setCurrentCell(0, 3);
        grid->menuAction("N8")->trigger();
        SaveWith(d, d.saveExitButton());
        EXPECT_TRUE(d.lastAnswer().isOk());
    });
    // Of the 160 rights granted, the 8 in the cleared row are gone, which leaves 152; 0100102 is
    // one of those removed.
    EXPECT_EQ(HeldCodes(key).size(), 160 - 8);
    EXPECT_FALSE(HeldCodes(key).contains("0100102"));
}

TEST_F(StaffList, WithoutTheAuthoritySettingRightTheTabIsHidden)
{
    App().session.rightsClass = kOtherRights;
    // These codes still let the member be edited, but the authority tab stays hidden and CB_GLY
    // disabled.
    App().session.authorityCodes = "0100302-0100303-0100304";
    auto list = OpenMasterList<StaffListWindow>();
    list->grid()->view()->selectRow(RowOf(*list, "张三"));
    Edit(*list, 1, [&](StaffDialog& d) {
        EXPECT_FALSE(d.authorityTabShown());
        EXPECT_FALSE(d.flag("CB_GLY")->isEnabled());
        // Both saves are refused and the dialog stays open in between. An empty number gives the
        // first message; YG0006, which staff 6 already has, gives the second.
        d.field("Edit3")->clear();
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(messages.value(0), "员工编号不能为空！");
        d.field("Edit3")->setText("YG0006");
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(messages.value(1), "员工编号重复！");
    });
    EXPECT_EQ(HeldCodes(5), QStringList({"0100802"})); // untouched
}
