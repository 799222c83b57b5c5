/*
 * Holds the fixed table of the main window's commands, the check whether an operator may run one,
 * and the two layouts that place them. The layouts carry names only, so a name there leads to its
 * caption, guard and kind through FindCommandByName. The tables are built at first use and never
 * change, which keeps pointers to their entries valid. CheckCommand decides from the guard stored
 * with the entry and the operator's rights.
 */
#include "ui/app/command_table.h"
#include "ui/state/app.h"

namespace {

// A command guarded by a right: CheckCommand hands exactly this module and operation to
// CheckAuthority.
Command Coded(const char* name, const char* caption, AuthModule module, AuthOp op, CommandKind kind)
{
    return {QLatin1String(name), QString::fromUtf8(caption), CommandGuard::Code, module, op, kind};
}

// Open to every operator. Module and operation are mere fillers here, as CheckCommand does not
// read them for this guard.
Command Free(const char* name, const char* caption, CommandKind kind)
{
    return {QLatin1String(name), QString::fromUtf8(caption), CommandGuard::None, AuthModule::Dictionaries,
            AuthOp::Browse, kind};
}

// For administrators: the rights class alone decides, and module and operation are fillers as in
// Free.
Command Admin(const char* name, const char* caption, CommandKind kind)
{
    return {QLatin1String(name), QString::fromUtf8(caption), CommandGuard::Administrator,
            AuthModule::Dictionaries, AuthOp::Browse, kind};
}

} // namespace

// Each name occurs once, so it can serve as a key. Captions need not be unique: B_B_Close1 and
// B_S_Close2 are both "退出系统". Every command here stands in exactly one layout, the B_S_ ones in
// the application menu and the others in the ribbon; a new entry needs a place there as well to be
// seen in either.
const QVector<Command>& MainCommands()
{
    using M = AuthModule;
    using O = AuthOp;
    using K = CommandKind;
    static const QVector<Command> commands = {
        Coded("B_B_BaseList", "系统字典", M::Dictionaries, O::Browse, K::Modal),
        Coded("B_B_DepartmentList", "部门目录", M::Departments, O::Browse, K::Modal),
        Coded("B_B_StaffList", "员工目录", M::Staff, O::Browse, K::Tab),
        Coded("B_B_CustomerType", "客户分类", M::CustomerCategories, O::Browse, K::Modal),
        Coded("B_B_CustomerList", "客户目录", M::Customers, O::Browse, K::Tab),
        Coded("B_B_CustomerInput", "导入客户", M::CustomerImport, O::Add, K::Modal),
        Coded("B_B_GoodsType", "产品分类", M::GoodsCategories, O::Browse, K::Modal),
        Coded("B_B_GoodsList", "产品目录", M::Goods, O::Browse, K::Tab),
        Coded("B_B_Input_Goods", "导入产品", M::GoodsImport, O::Add, K::Modal),
        Free("B_B_Close1", "退出系统", K::Action),
        Coded("B_Y_NewYmx", "有明细收据开单", M::ReceiptEntry, O::Browse, K::Tab),
        Coded("B_Y_NewWmx", "无明细收据开单", M::ReceiptEntry, O::Browse, K::Tab),
        Coded("B_Y_Input_Bill", "批量导入收据", M::ReceiptImport, O::Add, K::Modal),
        Coded("B_Y_BillCx", "单据查询", M::BillQuery, O::Browse, K::Tab),
        Coded("B_Y_BillMxTj", "单据明细统计", M::DetailStatistics, O::Browse, K::Tab),
        Coded("B_Y_BillHzTj", "单据汇总统计", M::SummaryStatistics, O::Browse, K::Tab),
        Free("B_T_Wdsz", "我的设置", K::Modal),
        Coded("B_T_Dypz", "打印配置", M::PrintStyles, O::Browse, K::Modal),
        Coded("B_T_Bfsj", "备份数据", M::Backup, O::Add, K::Action),
        Coded("B_T_Hfsj", "恢复数据", M::Restore, O::Add, K::Action),
        Coded("B_T_Yssj", "压缩数据", M::Compaction, O::Add, K::Action),
        Free("B_T_Sxzjz", "刷新主键值", K::Action),
        Free("B_T_Sxspm", "刷新首拼码", K::Action),
        Free("B_T_Sxdnsj", "刷新电脑时间", K::Action),
        Free("B_T_Azml", "安装目录", K::Action),
        Free("B_T_Cwrz", "错误日志", K::Action),
        Free("B_T_Jsq", "计算器", K::Action),
        Free("B_C_Cd", "层叠", K::Action),
        Free("B_C_Pp", "平铺", K::Action),
        Free("B_C_Pltb", "排列图标", K::Action),
        Free("B_C_Qbgb", "全部关闭", K::Action),
        Free("B_C_Qbzxh", "全部最小化", K::Action),
        Free("B_M_Update", "在线升级", K::Modal),
        Free("B_M_Updatelog", "升级日志", K::Tab),
        Free("B_M_Zswj", "自述文件", K::Action),
        Free("B_M_URL", "官方网站", K::Action),
        Free("B_M_About", "关于我们", K::Modal),
        Admin("B_S_ConCfg", "公司信息", K::Modal),
        Admin("B_S_SysSet", "系统设置", K::Modal),
        Admin("B_S_SysLog", "系统日志", K::Tab),
        Free("B_S_EditMyPWD", "更改登陆密码", K::Modal),
        Free("B_S_ChangeOP", "更换操作员", K::Action),
        Free("B_S_Lock", "离开锁定", K::Action),
        Free("B_S_Close2", "退出系统", K::Action),
    };
    return commands;
}

// Searches from the top and compares case-sensitively. The result points into the static table, so
// the caller must not delete it; it is null for an unknown name, the empty separator of the
// application menu included.
const Command* FindCommandByName(const QString& name)
{
    for (const Command& c : MainCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// The first entry with the caption wins: "退出系统" gives B_B_Close1, never B_S_Close2. Use the name
// where the two must be told apart.
const Command* FindCommandByCaption(const QString& caption)
{
    for (const Command& c : MainCommands())
        if (c.caption == caption)
            return &c;
    return nullptr;
}

// For B_B_StaffList the guard is Code, so the operator needs Browse on Staff; for B_S_SysLog only
// the rights class is looked at; B_T_Jsq passes without a look at the rights.
Outcome CheckCommand(const Command& command, const OperatorRights& rights)
{
    switch (command.guard) {
    case CommandGuard::None:
        return Outcome::ok();
    case CommandGuard::Administrator:
        return CheckAdministrator(rights.rightsClass);
    case CommandGuard::Code:
        return CheckAuthority(rights, RefusalPath::StaffDirectory, command.module, command.operation);
    }
    return Outcome::ok();
}

// The outer braces of a tab hold its groups, the inner ones the commands of a group: "业务" has
// three groups with three, one and two commands. The names must be spelled as in MainCommands,
// since nothing here checks them.
const QVector<RibbonTab>& RibbonLayout()
{
    static const QVector<RibbonTab> layout = {
        {QStringLiteral("基础数据"),
         {{"B_B_BaseList"},
          {"B_B_DepartmentList", "B_B_StaffList"},
          {"B_B_CustomerType", "B_B_CustomerList", "B_B_CustomerInput"},
          {"B_B_GoodsType", "B_B_GoodsList", "B_B_Input_Goods"},
          {"B_B_Close1"}}},
        {QStringLiteral("业务"), {{"B_Y_NewYmx", "B_Y_NewWmx", "B_Y_Input_Bill"}, {"B_Y_BillCx"}, {"B_Y_BillMxTj", "B_Y_BillHzTj"}}},
        {QStringLiteral("工具"),
         {{"B_T_Wdsz", "B_T_Dypz"},
          {"B_T_Bfsj", "B_T_Hfsj", "B_T_Yssj"},
          {"B_T_Sxzjz", "B_T_Sxspm", "B_T_Sxdnsj"},
          {"B_T_Azml", "B_T_Cwrz", "B_T_Jsq"}}},
        {QStringLiteral("窗口"), {{"B_C_Cd", "B_C_Pp", "B_C_Pltb", "B_C_Qbgb", "B_C_Qbzxh"}}},
        {QStringLiteral("帮助"), {{"B_M_Update", "B_M_Updatelog", "B_M_Zswj"}, {"B_M_URL"}, {"B_M_About"}}},
    };
    return layout;
}

// Ten entries, of which seven are commands and three are separators. Test for the empty string
// before looking a name up, as it has no entry in the command table.
const QStringList& ApplicationMenuLayout()
{
    static const QStringList menu = {"B_S_ConCfg", "",          "B_S_SysSet",  "B_S_SysLog", "",
                                     "B_S_EditMyPWD", "B_S_ChangeOP", "B_S_Lock", "",          "B_S_Close2"};
    return menu;
}
