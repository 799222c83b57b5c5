#include "core/auth/authority.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/app/document_area.h"
#include "ui/app/main_window.h"
#include "ui/master/goods_list.h"
#include "ui/master/master_windows.h"

#include <gtest/gtest.h>

TEST(MasterWindows, GoodsListOpensAsTheDocumentOfItsCommand)
{
    TestDatabases dbs;
    App().rightsClass = kAdministratorRights;
    App().authorityCodes.clear();
    TFrm_Main window;
    RegisterMasterDataWindows(window);
    window.runCommand("B_B_GoodsList");
    window.runCommand("B_B_GoodsList");
    EXPECT_EQ(window.documents()->captions(), QStringList{QStringLiteral("产品目录")});
    const QList<TFrm_AA_GoodsList*> lists = window.findChildren<TFrm_AA_GoodsList*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->windowTitle(), QStringLiteral("产品目录"));
}
