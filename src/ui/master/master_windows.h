#pragma once
// Registers the master-data document windows with the main window.

class MainWindow;

// "产品目录", "客户目录" and "员工目录": the goods, customer and staff lists; "产品分类" and
// "客户分类": the category windows; "系统字典": the dictionaries; "部门目录": the departments.
void RegisterMasterDataWindows(MainWindow& main);
