/*
 * The editor is driven through its grid model against test databases, and the result is read back
 * with LoadGridLayoutRows, as a grid of the program would get it. Loading, saving and restoring go
 * on after the call returns, so each test waits until busy() is false before it looks at rows or
 * messages. Layouts belong to the operator in App().session, which the tests share and change.
 * Messages and questions go to handlers that collect them, because a modal box would stop the
 * test.
 */
#include "core/auth/authority.h"
#include "core/grids/grid_layout.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/grids/grid_layout_editor.h"
#include "ui/grids/grid_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class GridLayoutEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set anew for each test, since the tests below change the operator and the rights in the
        // shared session.
        App().session.operatorId = 11;
        App().session.rightsClass = kAdministratorRights;
    }
    // Opens the editor and waits for its rows; messages are collected, questions answered yes.
    std::unique_ptr<GridLayoutEditor> Open(const QString& name)
    {
        // The handlers capture the fixture, so the editor must not outlive it; the tests keep it
        // in a local variable.
        auto editor = std::make_unique<GridLayoutEditor>(name);
        editor->setMessageHandlers([this](const QString& t) { messages << t; }, [this](const QString& t) {
            questions << t;
            return true;
        });
        EXPECT_TRUE(WaitUntil([&] { return !editor->busy(); }));
        return editor;
    }
    int RowOf(GridLayoutEditor& editor, const QString& systemCaption)
    {
        // Searches by the system caption, which the operator cannot edit, so a row is found even
        // after its own caption was changed. Gives -1 if there is none.
        for (int r = 0; r < editor.rows().rowCount(); ++r)
            if (editor.rows().text(r, "d_colcaption") == systemCaption)
                return r;
        return -1;
    }
    TestDatabases dbs;
    QStringList messages;
    QStringList questions;
};

} // namespace

TEST_F(GridLayoutEditorTest, SavesAndRestoresTheOperatorsLayout)
{
    const QString name = GridLayoutName::Goods;
    auto editor = Open(name);
    ASSERT_EQ(editor->rows().rowCount(), LoadGridLayout(App().session.operatorId, name, false).size());
    EXPECT_FALSE(editor->changed());
    GridTableModel* model = editor->grid()->model();
    // As the edits below use them: 0 the system caption, 1 the operator's caption, 2 the width, 3
    // the order and 4 the check box for showing the column.
    EXPECT_EQ(model->columnCount(), 5);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable); // 系统列名 read-only

    // Through the grid: rename with a quote, hide the goods name, put the price first.
    const int nameRow = RowOf(*editor, "产品名称");
    const int priceRow = RowOf(*editor, "单价");
    ASSERT_GE(nameRow, 0);
    // The quote would end a string in an SQL statement, so it must come back unchanged from the
    // database.
    ASSERT_TRUE(model->setData(model->index(priceRow, 1), QStringLiteral("单价'元"), Qt::EditRole));
    // A negative order sorts before the others, which is why the price is the first visible column
    // later.
    ASSERT_TRUE(model->setData(model->index(priceRow, 3), -5, Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(priceRow, 2), 133, Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(nameRow, 4), Qt::Unchecked, Qt::CheckStateRole));
    editor->save();
    ASSERT_TRUE(WaitUntil([&] { return !editor->busy(); }));
    EXPECT_EQ(messages, QStringList{"保存成功！"});
    // Still true after a successful save, so changed() does not mean that edits are waiting to be
    // saved.
    EXPECT_TRUE(editor->changed());

    const LoadedLayout own = LoadGridLayoutRows(App().session.operatorId, name, true);
    EXPECT_TRUE(own.operatorOwn);
    // Keeps only the columns that are shown, in their order, so the hidden goods name must be
    // missing from it.
    const auto visible = LayoutColumns(own.rows);
    ASSERT_FALSE(visible.isEmpty());
    EXPECT_EQ(visible.first().caption, QStringLiteral("单价'元"));
    EXPECT_EQ(visible.first().width, 133);
    for (const auto& c : visible)
        EXPECT_NE(c.trueColumn, QStringLiteral("name"));
    // A hidden column is not even selected from the database. Splitting first compares whole
    // column names, so a longer one containing "name" does not count.
    EXPECT_FALSE(GridSelectList("goodsid", visible).split(',').contains("name"));

    // A grid built afterwards follows the operator's layout.
    DataGrid grid;
    grid.build(visible);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("单价'元"));
    // The width has gone from the editor's cell through the database into the view.
    EXPECT_EQ(grid.view()->columnWidth(0), 133);

    // Another operator still sees the delivered layout.
    App().session.operatorId = 12;
    EXPECT_FALSE(LoadGridLayoutRows(App().session.operatorId, name, true).operatorOwn);
    // Back to the operator whose layout was saved, since the restore and the checks after it
    // concern that one.
    App().session.operatorId = 11;

    // Drops the message of the save, so that the empty list below shows that a restore reports
    // nothing.
    messages.clear();
    editor->restoreDefaults();
    ASSERT_TRUE(WaitUntil([&] { return !editor->busy(); }));
    EXPECT_EQ(questions, QStringList{"是否确定恢复默认列配置？"});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(LoadGridLayoutRows(App().session.operatorId, name, true).operatorOwn);
    // The row is still found by its system caption, and the operator's caption and show flag are
    // back at the delivered values.
    EXPECT_EQ(editor->rows().text(RowOf(*editor, "单价"), "m_colcaption"), QStringLiteral("单价"));
    EXPECT_EQ(editor->rows().integer(RowOf(*editor, "产品名称"), "m_showflag"), 1);
}

TEST_F(GridLayoutEditorTest, RestoreAnsweredNoChangesNothing)
{
    auto editor = Open(GridLayoutName::Staff);
    // Replaces the handlers set by Open, which answer yes.
    editor->setMessageHandlers([this](const QString& t) { messages << t; }, [](const QString&) { return false; });
    editor->restoreDefaults();
    EXPECT_FALSE(editor->changed());
    // Checked without waiting: a refused restore starts no background work.
    EXPECT_FALSE(editor->busy());
}

TEST_F(GridLayoutEditorTest, AuthorityIsCheckedBeforeOpening)
{
    // An empty message means that the editor may be opened.
    EXPECT_EQ(CheckGridLayoutEditor().message(), QString());
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes = QString();
    EXPECT_EQ(CheckGridLayoutEditor().message(),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->表格列配置中添加【新增】权限！"));
    // The refusal is shown and the editor does not open.
    QStringList shown;
    // Queued before the call, because the refusal box blocks inside EditGridLayout. It closes
    // whatever modal window is up, so the test would not hang if the editor opened, and the class
    // name tells the two apart.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shown << box->metaObject()->className();
            box->close();
        }
    });
    EXPECT_FALSE(EditGridLayout(GridLayoutName::Goods));
    EXPECT_EQ(shown, QStringList{"QMessageBox"});
    // The rights class stays the same, so this one code is enough to grant the access.
    App().session.authorityCodes = QStringLiteral("0101903");
    EXPECT_EQ(CheckGridLayoutEditor().message(), QString());
}

TEST_F(GridLayoutEditorTest, Screenshot)
{
    auto editor = Open(GridLayoutName::BillMaster);
    editor->show();
    editor->grid()->view()->selectRow(1);
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = editor->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QDir::temp().filePath("grid_shots");
    QDir().mkpath(dir);
    shot.save(QDir(dir).filePath("layout_editor.png"));
}
