/*
 * Registers the three master lists through factories, so no list window is built here and each
 * factory call makes a new one. The category, dictionary and department commands are registered by
 * their own modules.
 */
#include "ui/master/master_windows.h"

#include "ui/app/main_window.h"
#include "ui/master/category_windows.h"
#include "ui/master/customer_list.h"
#include "ui/master/department_windows.h"
#include "ui/master/dictionary_windows.h"
#include "ui/master/goods_list.h"
#include "ui/master/staff_list.h"

void RegisterMasterDataWindows(TFrm_Main& main)
{
    main.registerDocument(QStringLiteral("产品目录"), [] { return new TFrm_AA_GoodsList; });
    main.registerDocument(QStringLiteral("客户目录"), [] { return new TFrm_AA_CompanyList; });
    main.registerDocument(QStringLiteral("员工目录"), [] { return new TFrm_AA_StaffList; });
    RegisterCategoryCommands(main);
    RegisterDictionaryCommand(main);
    RegisterDepartmentCommand(main);
}
