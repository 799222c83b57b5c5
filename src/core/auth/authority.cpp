/*
 * Builds and parses authority codes, tests them against an operator's rights and words the refusal
 * shown when a test fails. Two fixed tables supply the titles that refusal texts use, looked up by
 * number. CheckAuthority ties the parts together: it builds the code of a module and operation,
 * asks HasAuthority, and only on a refusal composes the text. Nothing here touches the database;
 * the caller passes in the rights class and the joined codes.
 */
#include "core/auth/authority.h"


#include <QStringList>

namespace {

constexpr int kModuleDigits = 3;
constexpr int kOperationDigits = 2;
// SplitAuthorityCode takes the group as a literal two characters, so a group of another length
// needs a change there too.
const QString kGroup = QStringLiteral("01");

// Only ASCII 0 to 9 count; digits of other scripts, which QChar::isDigit would accept, are
// refused.
bool IsDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// The width is a minimum: a longer number is not cut, so AuthorityCode checks the ranges first.
QString Padded(int number, int digits)
{
    return QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
}

// Ends in mid-sentence; both refusal texts append the place where the right is granted.
const QString kRefusalHead = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在");

} // namespace

const std::array<AuthModuleInfo, 20>& AuthorityModules()
{
    // Built on the first call and kept until the program ends, so pointers from
    // FindAuthorityModule stay valid. The array size must grow with a new entry; a size larger
    // than the list would leave blank entries with module number 0.
    static const std::array<AuthModuleInfo, 20> modules{{
        {AuthModule::Dictionaries, QStringLiteral("系统字典"), QStringLiteral("系统字典")},
        {AuthModule::Departments, QStringLiteral("部门目录"), QStringLiteral("部门目录")},
        {AuthModule::Staff, QStringLiteral("员工目录"), QStringLiteral("员工目录")},
        {AuthModule::CustomerCategories, QStringLiteral("客户分类"), QStringLiteral("客户分类")},
        {AuthModule::Customers, QStringLiteral("客户目录"), QStringLiteral("客户目录")},
        {AuthModule::CustomerImport, QStringLiteral("导入客户"), QStringLiteral("导入客户")},
        {AuthModule::GoodsCategories, QStringLiteral("产品分类"), QStringLiteral("产品分类")},
        {AuthModule::Goods, QStringLiteral("产品目录"), QStringLiteral("产品目录")},
        {AuthModule::GoodsImport, QStringLiteral("导入产品"), QStringLiteral("导入产品")},
        {AuthModule::ReceiptEntry, QStringLiteral("收据开单"), QStringLiteral("收据开单")},
        {AuthModule::ReceiptImport, QStringLiteral("导入收据"), QStringLiteral("导入收据")},
        {AuthModule::BillQuery, QStringLiteral("单据查询"), QStringLiteral("单据查询")},
        {AuthModule::DetailStatistics, QStringLiteral("单据明细统计"), QStringLiteral("单据明细统计")},
        {AuthModule::SummaryStatistics, QStringLiteral("单据汇总统计"), QStringLiteral("单据汇总统计")},
        {AuthModule::PrintStyles, QStringLiteral("打印配置"), QStringLiteral("打印配置")},
        {AuthModule::Backup, QStringLiteral("备份数据"), QStringLiteral("备份数据")},
        {AuthModule::Restore, QStringLiteral("恢复数据"), QStringLiteral("数据恢复")},
        {AuthModule::Compaction, QStringLiteral("压缩数据"), QStringLiteral("数据压缩")},
        {AuthModule::GridLayouts, QStringLiteral("表格列配置"), QStringLiteral("表格列配置")},
        {AuthModule::Authorities, QStringLiteral("权限设置"), QStringLiteral("权限设置")},
    }};
    return modules;
}

const std::array<AuthOpInfo, 8>& AuthorityOperations()
{
    static const std::array<AuthOpInfo, 8> operations{{
        {AuthOp::Browse, QStringLiteral("浏览")},
        {AuthOp::Add, QStringLiteral("新增")},
        {AuthOp::Change, QStringLiteral("修改")},
        {AuthOp::Delete, QStringLiteral("删除")},
        {AuthOp::Export, QStringLiteral("导出")},
        {AuthOp::Print, QStringLiteral("打印")},
        {AuthOp::Void, QStringLiteral("作废")},
        {AuthOp::Unvoid, QStringLiteral("反作废")},
    }};
    return operations;
}

const AuthModuleInfo* FindAuthorityModule(int module)
{
    for (const AuthModuleInfo& m : AuthorityModules())
        if (int(m.module) == module)
            return &m;
    return nullptr;
}

const AuthOpInfo* FindAuthorityOperation(int operation)
{
    for (const AuthOpInfo& o : AuthorityOperations())
        if (int(o.operation) == operation)
            return &o;
    return nullptr;
}

QString AuthorityCode(int module, int operation)
{
    // Only the digit ranges are tested, not the tables: module 999 still gives a code.
    if (module < 0 || module > 999 || operation < 0 || operation > 99)
        return {};
    // Module 10 with operation 3 gives "01" + "010" + "03" = "0101003".
    return kGroup + Padded(module, kModuleDigits) + Padded(operation, kOperationDigits);
}

QString AuthorityCode(AuthModule module, AuthOp operation)
{
    return AuthorityCode(int(module), int(operation));
}

std::optional<AuthorityCodeParts> SplitAuthorityCode(const QString& code)
{
    // Length and digits are checked first, so the conversions below cannot fail. The group value
    // is not compared with "01".
    if (code.size() != 2 + kModuleDigits + kOperationDigits || !IsDigits(code))
        return std::nullopt;
    AuthorityCodeParts parts;
    parts.group = code.left(2).toInt();
    parts.module = code.mid(2, kModuleDigits).toInt();
    parts.operation = code.mid(2 + kModuleDigits, kOperationDigits).toInt();
    return parts;
}

bool IsAdministrator(const QString& rightsClass)
{
    return rightsClass.contains(kAdministratorRights);
}

bool HasAuthority(const OperatorRights& rights, const QString& code)
{
    // Comes before the format check, so an administrator passes even with an empty code.
    if (IsAdministrator(rights.rightsClass))
        return true;
    // Whole codes only: a fragment or an empty code never matches.
    if (!SplitAuthorityCode(code))
        return false;
    // Splitting makes the comparison one of whole entries; an operator with no codes gets an empty
    // list and is refused.
    const QStringList held = rights.authorityCodes.split(u'-', Qt::SkipEmptyParts);
    return held.contains(code);
}

QString AuthorityRefusalText(RefusalPath path, AuthModule module, AuthOp operation)
{
    const AuthModuleInfo* m = FindAuthorityModule(int(module));
    const AuthOpInfo* o = FindAuthorityOperation(int(operation));
    const QString pathName = path == RefusalPath::MasterData ? QStringLiteral("基础数据") : QStringLiteral("员工目录");
    // For master data, restore and browse the place reads "基础数据->员工资料->数据恢复中添加【浏览】权限！". A number
    // missing from its table leaves its name blank.
    return kRefusalHead + pathName + QStringLiteral("->员工资料->") + (m ? m->refusalArea : QString())
        + QStringLiteral("中添加【") + (o ? o->name : QString()) + QStringLiteral("】权限！");
}

QString AdministratorRefusalText()
{
    return kRefusalHead + QStringLiteral("基础数据->员工目录->员工资料中勾选管理员标志！");
}

Outcome CheckAuthority(const OperatorRights& rights, RefusalPath path, AuthModule module, AuthOp operation)
{
    if (HasAuthority(rights, AuthorityCode(module, operation)))
        return Outcome::ok();
    return Outcome::refused(AuthorityRefusalText(path, module, operation));
}

Outcome CheckAdministrator(const QString& rightsClass)
{
    return IsAdministrator(rightsClass) ? Outcome::ok() : Outcome::refused(AdministratorRefusalText());
}

