/*
 * Checks the customer list window and its edit dialog against a test database holding forty
 * customers. SetUp gives the session administrator rights, fills the tables and turns information
 * prompts into entries of messages, so that a test can assert on a prompt by its position. The
 * tests then open the window, set filters or issue commands, wait until the list is idle where it
 * has to load, and compare the rows it shows. Dialog steps run in a callback handed to Edit.
 * Session, settings and prompt handlers are global, so tests needing other values set them after
 * SetUp.
 */
#include "core/auth/authority.h"
#include "core/db/load_rows.h"
#include "core/grids/grid_layout.h"
#include "ui/state/app.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/grids/grid_view.h"
#include "ui/master/category_drop_down.h"
#include "ui/master/customer_list.h"
#include "ui/master/master_prompts.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Google Test builds a new fixture for each test, so messages starts empty and its positions count
// from 0 every time.
class CustomerList : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = QStringLiteral("管理员");
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        // With 40 customers this gives two pages, one of 30 rows and one of 10.
        App().settings.pageSize = 30;
        // A child's levelcode starts with its parent's: 0101 lies below 01. The branch filter test
        // relies on this nesting.
        QString sql = "insert into aa_companytype(companytypeid,name,parentid,levelcode,tablecode) values"
                      " (1,'批发',-1,'01','01'),(2,'华北',1,'0101','0101'),(3,'零售',-1,'02','02');";
        // 40 customers: categories 1, 2, 3 in turn, every eighth stopped.
        for (int i = 1; i <= 40; ++i)
            sql += QStringLiteral("insert into aa_company(companyid,name,namecode,tablecode,companytypeid,useflag,"
                                  "updatetime,updateop) values (%1,'客户%1','KH%1','KH%2',%3,%4,"
                                  "'2026-01-02 03:04:05','管理员');")
                       .arg(i)
                       .arg(i, 5, 10, QChar('0'))
                       .arg(i % 3 + 1)
                       .arg(i % 8 == 0 ? 1 : 0);
        // The stored key matches the highest companyid above; the add test expects the next
        // customer to get the code KH00041.
        sql += "insert or replace into xt_tablekey(tablename,maxkey) values ('aa_company',40);";
        dbs.execData(sql);
        // The handler captures this fixture, so TearDown must replace it before the fixture is
        // destroyed.
        MasterPromptHandlers().info = [this](const QString& t) { messages << t; };
    }
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    static std::unique_ptr<CustomerListWindow> Open() { return OpenMasterList<CustomerListWindow>(); }
    // The fatal assertion returns from this helper only; after a timeout the calling test still
    // goes on to its next line.
    static void Wait(CustomerListWindow& list) { ASSERT_TRUE(WaitUntil([&] { return !list.busy(); })); }
    // Mode 0 opens the dialog for a new customer, mode 1 for the selected one. The callback works
    // on the open dialog.
    static void Edit(CustomerListWindow& list, int openMode,
                     const std::function<void(CustomerDialog&)>& drive)
    {
        DriveEditor<CustomerDialog>(list, openMode, drive);
    }
    static void Save(CustomerDialog& dialog, QPushButton* button) { SaveWith(dialog, button); }

    TestDatabases dbs;
    QStringList messages;
};

} // namespace

TEST_F(CustomerList, ListsPagesAndFiltersByCategoryBranch)
{
    auto list = Open();
    EXPECT_EQ(list->totalRecords(), 40);
    EXPECT_EQ(list->rows().rowCount(), 30);
    EXPECT_EQ(list->grid()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "客户编号");
    QTreeWidget* tree = list->categoryTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "全部");

    // "批发" holds its own customers and those of "华北" below it.
    list->setCategory(1, "01", "批发");
    // Categories follow i % 3 + 1, so category 1 has 13 customers and category 2 has 14. The
    // branch 01 holds both, hence 27.
    Wait(*list);
    EXPECT_EQ(list->totalRecords(), 27);
    list->setCategory(2, "0101", "华北");
    Wait(*list);
    EXPECT_EQ(list->totalRecords(), 14);
    list->setStatusFilter(StatusFilter::Stopped);
    Wait(*list);
    // Of the stopped customers 8, 16, 24, 32 and 40, only 16 and 40 leave remainder 1 when divided
    // by 3 and so belong to category 2.
    EXPECT_EQ(list->totalRecords(), 2); // 16 and 40
    list->grab().save(QDir::tempPath() + "/customer_list.png");
}

TEST_F(CustomerList, AddAndChangeThroughTheDialog)
{
    auto list = Open();
    list->setCategory(3, "02", "零售");
    Wait(*list);
    // Category 3 has 13 customers, which fit on one page, so the new one is expected right after
    // them, at index 13.
    const int before = list->rows().rowCount();
    Edit(*list, 0, [&](CustomerDialog& d) {
        EXPECT_EQ(d.windowTitle(), "客户资料");
        EXPECT_EQ(d.field("Box_Goodstype")->text(), "零售");
        Save(d, d.saveExitButton());
        // value() yields an empty string when no prompt came, so a missing message fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(messages.value(0), "客户名称不能为空！");
        // The apostrophe would end an SQL text literal if it were not escaped; the name must come
        // back from the list unchanged.
        d.field("Edit1")->setText("新'客户");
        d.field("Edit5")->setText("赵六");
        d.field("Edit8")->setText("长安街1号");
        d.grab().save(QDir::tempPath() + "/customer_dialog.png");
        Save(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    ASSERT_EQ(list->rows().rowCount(), before + 1);
    const int row = before;
    EXPECT_EQ(list->rows().text(row, "name"), "新'客户");
    EXPECT_EQ(list->rows().text(row, "by_companytype"), "零售");
    EXPECT_EQ(list->rows().text(row, "tablecode"), "KH00041");

    // Clearing the category on a change stores null; an emptied code is refused first.
    list->grid()->view()->selectRow(row);
    Edit(*list, 1, [&](CustomerDialog& d) {
        EXPECT_EQ(d.categoryId(), 3);
        d.field("Edit3")->clear();
        Save(d, d.saveExitButton());
        EXPECT_EQ(messages.value(1), "客户编号不能为空！");
        d.field("Edit3")->setText("VIP-1");
        d.categoryDropDown()->findChild<QPushButton*>("SpBtClear")->click();
        EXPECT_EQ(d.categoryId(), 0);
        Save(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    // The row is still looked up at its old index although the customer has just left the category
    // the list is filtered by.
    EXPECT_EQ(list->rows().text(row, "tablecode"), "VIP-1");
    RowSet stored;
    // The record is read back from the database, because the null category and the address are to
    // be checked as stored. The result is dropped on purpose: the row count below shows whether
    // the read worked.
    static_cast<void>(LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "aa_company", "*", "companyid asc", false, {}, 1, "tablecode='VIP-1'"));
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_TRUE(stored.value(0, "companytypeid").isNull());
    EXPECT_EQ(stored.text(0, "adr"), "长安街1号");
}

TEST_F(CustomerList, NamesAreKeptInUpperCaseWithTheSetting)
{
    auto list = Open();
    for (const bool upper : {true, false}) {
        // The setting changes while the list is already open, so it has to take effect for the
        // next dialog without reopening the window.
        App().settings.lower2Upper = upper;
        Edit(*list, 0, [&](CustomerDialog& d) {
            d.field("Edit1")->setText(upper ? "abc商行" : "xyz商行");
            Save(d, d.saveExitButton());
        });
    }
    App().settings.lower2Upper = false;
    // The two added customers are expected as the last rows in the order they were saved:
    // upper-cased first, unchanged second.
    const int last = list->rows().rowCount() - 1;
    EXPECT_EQ(list->rows().text(last - 1, "name"), "ABC商行");
    EXPECT_EQ(list->rows().text(last, "name"), "xyz商行");
}

TEST_F(CustomerList, CommandsNeedTheCustomerAuthorities)
{
    auto list = Open();
    // Rights are lowered only after the window is open, so the refusals come from the commands
    // themselves.
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = "0100502";
    list->addRecord();
    list->editRecord();
    list->batchUpdate("更新客户类别");
    const QString head = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->客户目录中添加【";
    // The batch update is refused with the same authority as a single change, which is why 修改
    // appears twice.
    EXPECT_EQ(messages, QStringList({head + "新增】权限！", head + "修改】权限！", head + "修改】权限！"}));
}

TEST_F(CustomerList, DialogLabelsFollowTheOperatorsLayoutAndHiddenFieldsLoseTheirs)
{
    App().session.operatorId = 1;
    LoadedLayout layout = LoadGridLayoutRows(App().database, App().session.operatorId, "客户目录主项", false);
    ASSERT_GT(layout.rows.rowCount(), 0);
    bool hid = false, renamed = false;
    for (int r = 0; r < layout.rows.rowCount(); ++r) {
        // Rows are matched by the delivered caption in d_colcaption, while the operator's own
        // choices are written to the m_ columns.
        const QString system = layout.rows.text(r, "d_colcaption");
        if (system == "联系人") {
            layout.rows.setValue(r, "m_showflag", 0);
            hid = true;
        } else if (system == "地址") {
            layout.rows.setValue(r, "m_colcaption", "送货地址");
            layout.rows.setValue(r, "m_showflag", 1);
            renamed = true;
        }
    }
    // Without this, a caption missing from the layout would let the checks for absent labels pass
    // without testing anything.
    ASSERT_TRUE(hid && renamed);
    // The layout must be stored before the list and its dialog are opened, since they are to pick
    // it up for this operator.
    ASSERT_TRUE(SaveOperatorLayout(App().database, App().session.operatorId, "客户目录主项", layout.rows).isOk());

    auto list = Open();
    QStringList captions;
    Edit(*list, 0, [&](CustomerDialog& d) {
        // findChildren also returns invisible labels, so the caption of a hidden field must be
        // gone and not merely out of sight.
        for (QLabel* label : d.findChildren<QLabel*>())
            captions << label->text();
        d.reject();
    });
    EXPECT_TRUE(captions.contains("送货地址：")) << captions.join('|').toStdString();
    // contains() on a list compares whole strings, so the renamed 送货地址： does not count as a match
    // here.
    EXPECT_FALSE(captions.contains("地址："));
    EXPECT_FALSE(captions.contains("联系人："));
    EXPECT_TRUE(captions.contains("客户名称：") || captions.contains("客户名称*："));
}

// A customer another workstation stores shows in the open list by itself: the
// page on show, the focused customer and the search stay.
TEST_F(CustomerList, ACustomerStoredElsewhereShowsInTheOpenList)
{
    auto list = Open();
    list->show();
    list->grid()->view()->setCurrentIndex(list->grid()->model()->index(0, 0));
    list->setStatusFilter(StatusFilter::InUse); // 35 of 40
    Wait(*list);
    ASSERT_EQ(list->totalRecords(), 35);
    list->nextPage();
    Wait(*list);
    ASSERT_EQ(list->currentPage(), 2);
    ASSERT_EQ(list->rows().rowCount(), 5);
    list->grid()->view()->setCurrentIndex(list->grid()->model()->index(2, 0));
    // The name is kept because the focused customer may move to another row number when the page
    // is read again.
    const QString focused = list->rows().text(2, "name");

    // Written straight to the database, past the window. Only customer 41 is in use; 42 is stopped
    // and must not be counted, so the filtered total goes from 35 to 36.
    dbs.execData("insert into aa_company(companyid,name,namecode,tablecode,companytypeid,useflag,updatetime,updateop)"
                 " values (41,'客户41','KH41','KH00041',1,0,'2026-01-02 03:04:05','管理员'),"
                 " (42,'客户42','KH42','KH00042',1,1,'2026-01-02 03:04:05','管理员');");
    // Nothing here asks the list to reload; it gets a longer limit to notice the change by itself.
    ASSERT_TRUE(WaitUntil([&] { return list->totalRecords() == 36; }, 10000)) << list->totalRecords();
    Wait(*list);
    EXPECT_EQ(list->currentPage(), 2);
    // 36 customers less the 30 on page 1 leave 6.
    EXPECT_EQ(list->rows().rowCount(), 6);
    const int row = list->grid()->view()->currentIndex().row();
    // The row is -1 when the view has lost its current index, so this stops the test before that
    // row is read.
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->rows().text(row, "name"), focused);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
