/*
 * Runs menu commands on a MainWindow with the master data windows registered, and checks whether
 * each brings up a document or a modal dialog. Rights are set in the shared App() session before
 * the window is built.
 */
#include "core/auth/authority.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/master/category_windows.h"
#include "ui/master/goods_list.h"
#include "ui/master/master_windows.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MasterWindows, GoodsListOpensAsTheDocumentOfItsCommand)
{
    TestDatabases dbs;
    App().session.rightsClass = kAdministratorRights;
    App().session.authorityCodes.clear();
    MainWindow window;
    RegisterMasterDataWindows(window);
    window.runCommand("B_B_GoodsList");
    // The repeated command must reuse the open document: one caption and one GoodsListWindow
    // remain.
    window.runCommand("B_B_GoodsList");
    EXPECT_EQ(window.documents()->captions(), QStringList{QStringLiteral("产品目录")});
    const QList<GoodsListWindow*> lists = window.findChildren<GoodsListWindow*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->windowTitle(), QStringLiteral("产品目录"));
}

TEST(MasterWindows, CategoryCommandsOpenTheirWindowsModally)
{
    TestDatabases dbs;
    App().session.rightsClass = kAdministratorRights;
    App().session.authorityCodes.clear();
    MainWindow window;
    RegisterMasterDataWindows(window);
    const struct {
        QString command, caption;
    } cases[] = {{"B_B_GoodsType", "产品分类"}, {"B_B_CustomerType", "客户分类"}};
    for (const auto& c : cases) {
        QString seen;
        // If no CategoryWindow is the active modal widget, -1 and the empty caption stay and the
        // expectations fail.
        int selectionMode = -1;
        // Queued before runCommand because that call waits on the modal window; the timer fires in
        // the dialog's event loop, and reject() lets runCommand return.
        QTimer::singleShot(0, [&] {
            auto* tree = qobject_cast<CategoryWindow*>(QApplication::activeModalWidget());
            if (!tree)
                return;
            WaitUntil([&] { return !tree->busy(); });
            seen = tree->windowTitle();
            selectionMode = tree->selectionMode();
            tree->reject();
        });
        window.runCommand(c.command);
        EXPECT_EQ(seen, c.caption);
        EXPECT_EQ(selectionMode, 0);
    }
}
