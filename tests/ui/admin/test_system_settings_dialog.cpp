/*
 * Edits the settings and the numbering rules of the system settings dialog through their grid
 * models, then checks that reject() leaves the dialog unsaved while save() stores both. The stored
 * values are read back from the database, so the dialog's own copy cannot hide a failed write.
 * Loading and saving run in the background, which is why the test waits for busy() around them.
 */
#include "core/db/load_rows.h"
#include "core/state/app_state.h"
#include "core/state/settings.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/admin/system_settings_dialog.h"
#include "ui/grids/grid_view.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Gives the first matching row, or -1 when there is none; callers use it as a model row.
int RowOf(RowSet& rows, const QString& column, const QString& value)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, column) == value)
            return r;
    return -1;
}

} // namespace

TEST(SystemSettingsDialog, EditsSettingsAndRulesAndSavesThemTogether)
{
    TestDatabases dbs;
    {
        // Leaving without saving writes nothing.
        SystemSettingsDialog dialog;
        ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
        GridTableModel* model = dialog.settingsGrid()->model();
        const int row = RowOf(dialog.settings(), "cfgkey", "pagesize");
        ASSERT_GE(row, 0);
        EXPECT_TRUE(model->setData(model->index(row, model->columnOf("cfgvalues")), "99", Qt::EditRole));
        dialog.reject();
        EXPECT_FALSE(dialog.saved());
    }
    SystemSettingsDialog dialog;
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    ASSERT_EQ(dialog.rules().rowCount(), 5);
    GridTableModel* settings = dialog.settingsGrid()->model();
    const int pageSize = RowOf(dialog.settings(), "cfgkey", "pagesize");
    EXPECT_TRUE(settings->setData(settings->index(pageSize, settings->columnOf("cfgvalues")), "50", Qt::EditRole));
    GridTableModel* rules = dialog.rulesGrid()->model();
    // The model accepts the edit, yet the start number reads "0001" afterwards and not "5".
    EXPECT_TRUE(rules->setData(rules->index(1, rules->columnOf("startno")), "5", Qt::EditRole));
    EXPECT_EQ(dialog.rules().text(1, "startno"), "0001");
    // Changing the code type also refreshes the example, which here ends in the start number 0001.
    EXPECT_TRUE(rules->setData(rules->index(1, rules->columnOf("codetype")), "自定义", Qt::EditRole));
    EXPECT_EQ(dialog.rules().text(1, "example"), "KH0001");
    dialog.grab().save(QDir::tempPath() + "/system_settings.png");
    dialog.save();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
    EXPECT_TRUE(dialog.saved());

    // Fills App() from the database, so the 50 below has made the whole trip through the table.
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_EQ(App().settings.pageSize, 50);
    // The loaded settings are global and would otherwise carry over into later tests.
    ResetLoadedState();
    RowSet stored;
    // Key 2 is the rule edited above as grid row 1, since rows count from 0.
    LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "xt_billconfig", "*", "billconfigid asc", false, {}, 1, "billconfigid=2");
    EXPECT_EQ(stored.text(0, "codetype"), "自定义");
    EXPECT_EQ(stored.text(0, "example"), "KH0001");
}
