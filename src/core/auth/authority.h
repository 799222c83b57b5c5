#pragma once
// Authority codes that guard the program's commands. A code has seven digits:
// the group "01", the three-digit module number and the two-digit operation
// number ("0100802" = goods list, browse). An operator holds the codes of his
// xt_authoritydetail rows; administrators pass every test. A refused command
// shows the refusal text returned here and does nothing else.

#include "core/common/outcome.h"

#include <QString>
#include <array>
#include <optional>

// Modules: the rows of the authority grid of the staff editor, by number.
enum class AuthModule {
    Dictionaries = 1,       // 系统字典
    Departments = 2,        // 部门目录
    Staff = 3,              // 员工目录
    CustomerCategories = 4, // 客户分类
    Customers = 5,          // 客户目录
    CustomerImport = 6,     // 导入客户
    GoodsCategories = 7,    // 产品分类
    Goods = 8,              // 产品目录
    GoodsImport = 9,        // 导入产品
    ReceiptEntry = 10,      // 收据开单
    ReceiptImport = 11,     // 导入收据
    BillQuery = 12,         // 单据查询
    DetailStatistics = 13,  // 单据明细统计
    SummaryStatistics = 14, // 单据汇总统计
    PrintStyles = 15,       // 打印配置
    Backup = 16,            // 备份数据
    Restore = 17,           // 恢复数据
    Compaction = 18,        // 压缩数据
    GridLayouts = 19,       // 表格列配置
    Authorities = 20,       // 权限设置
};

// Operations: the columns of the authority grid, by number.
enum class AuthOp {
    Browse = 2, // 浏览
    Add = 3,    // 新增
    Change = 4, // 修改
    Delete = 5, // 删除
    Export = 6, // 导出
    Print = 7,  // 打印
    Void = 8,   // 作废
    Unvoid = 9, // 反作废
};

struct AuthModuleInfo {
    AuthModule module;
    QString name;         // row title of the authority grid
    QString refusalArea;  // what the refusal text names; the name except for restore and compaction
};

struct AuthOpInfo {
    AuthOp operation;
    QString name;         // column title of the authority grid and the name in refusal texts
};

// The 20 modules and 8 operations in grid order.
const std::array<AuthModuleInfo, 20>& AuthorityModules();
const std::array<AuthOpInfo, 8>& AuthorityOperations();
// Table entry of a module or operation number; nullptr when the number is not in the table.
const AuthModuleInfo* FindAuthorityModule(int module);
const AuthOpInfo* FindAuthorityOperation(int operation);

// "01" + module (three digits) + operation (two digits); empty when a number
// does not fit its digits.
QString AuthorityCode(int module, int operation);
QString AuthorityCode(AuthModule module, AuthOp operation);

struct AuthorityCodeParts {
    int group = 0;
    int module = 0;
    int operation = 0;
};
// Splits a code into group (digits 1-2), module (3-5) and operation (6-7);
// nothing when the text is not exactly seven digits.
std::optional<AuthorityCodeParts> SplitAuthorityCode(const QString& code);

// Rights class texts of the operator (set by the login).
inline const QString kAdministratorRights = QStringLiteral("管理员权限");
inline const QString kOtherRights = QStringLiteral("其他权限");

// What the authority tests look at: the rights class and the held codes,
// ascending and joined by "-" (empty for administrators).
struct OperatorRights {
    QString rightsClass;
    QString authorityCodes;
};

bool IsAdministrator(const QString& rightsClass);

// True for an administrator, or when the code is a well-formed seven-digit
// code and one of the held codes is exactly that code.
bool HasAuthority(const OperatorRights& rights, const QString& code);

// Where the refusal text sends the operator: commands inside the master-data
// windows (lists of dictionaries, departments, customers, goods and staff, the
// add buttons of lookups and of goods picking) name "基础数据"; every other
// test (ribbon, category window, print styles, receipt entry, query and
// statistics windows, column layout editor) names "员工目录".
enum class RefusalPath { StaffDirectory, MasterData };

// "操作被阻止！…中添加【operation】权限！" for a module and operation.
QString AuthorityRefusalText(RefusalPath path, AuthModule module, AuthOp operation);
// The refusal of the commands reserved to administrators.
QString AdministratorRefusalText();

// Ok when the operator may run the command, otherwise refused with its refusal text.
Outcome CheckAuthority(const OperatorRights& rights, RefusalPath path, AuthModule module, AuthOp operation);
// Ok for an administrator, otherwise refused with the administrator refusal.
Outcome CheckAdministrator(const QString& rightsClass);
