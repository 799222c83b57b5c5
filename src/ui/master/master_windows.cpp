/*
 * Makes the master-data windows openable from the main window: the goods, customer and staff lists
 * register here under their captions, each with a function that builds a new window, while
 * categories, dictionaries and departments bring their own registration functions.
 */
#include "ui/master/master_windows.h"

#include "ui/app/main_window.h"
#include "ui/master/category_windows.h"
#include "ui/master/customer_list.h"
#include "ui/master/department_windows.h"
#include "ui/master/dictionary_windows.h"
#include "ui/master/goods_list.h"
#include "ui/master/staff_list.h"

void RegisterMasterDataWindows(MainWindow& main)
{
    main.registerDocument(QStringLiteral("产品目录"), [] { return new GoodsListWindow; });
    main.registerDocument(QStringLiteral("客户目录"), [] { return new CustomerListWindow; });
    main.registerDocument(QStringLiteral("员工目录"), [] { return new StaffListWindow; });
    RegisterCategoryCommands(main);
    RegisterDictionaryCommand(main);
    RegisterDepartmentCommand(main);
}
