/*
 * Tests how authority codes are built, split, matched against an operator's rights and turned into
 * refusal texts. A code has seven digits: the group 01, three for the module and two for the
 * operation, so module 8 with operation 3 gives 0100803. HasAuthority answers yes or no;
 * CheckAuthority puts the same decision into an Outcome that carries the refusal text.
 * Administrators pass by their class alone, without any codes. Where rights matter they are passed
 * as arguments, except in the last test, which uses the overloads that read App().session.
 */
#include "core/auth/authority.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The part shared by the authority refusals. It breaks off just before the name of the path, so a
// test only has to spell out what differs.
const QString kHead = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在");

// Every cell of the authority grid: 20 modules × 8 operations.
template <typename Visit>
void ForEachCell(Visit&& visit)
{
    // Module and operation are handed on by reference to the table entries themselves, which lets
    // a visitor compare addresses.
    for (const AuthModuleInfo& m : AuthorityModules())
        for (const AuthOpInfo& o : AuthorityOperations())
            visit(m, o);
}

// Puts an operator into the application state and takes him out again.
class LoggedInOperator {
public:
    // The initializers save the present rights before the body overwrites them.
    LoggedInOperator(const QString& rightsClass, const QString& codes)
        : savedClass_(App().session.rightsClass), savedCodes_(App().session.authorityCodes)
    {
        App().session.rightsClass = rightsClass;
        App().session.authorityCodes = codes;
    }
    // Restores the saved rights whenever the scope ends, also when a fatal assertion leaves the
    // test early, so no operator leaks into later tests.
    ~LoggedInOperator()
    {
        App().session.rightsClass = savedClass_;
        App().session.authorityCodes = savedCodes_;
    }

private:
    QString savedClass_;
    QString savedCodes_;
};

} // namespace

TEST(AuthorityCode, IsGroupModuleAndOperationZeroPadded)
{
    struct Case {
        int module;
        int operation;
        QString code;
    };
    // 999 and 99 are the largest numbers that fit three and two digits. Anything larger or
    // negative gives an empty code instead of one with shifted digits. Only the width is checked,
    // not whether the module exists: 0 and 0 still give 0100000.
    const Case cases[] = {
        {1, 2, "0100102"},   {20, 3, "0102003"}, {12, 9, "0101209"}, {999, 99, "0199999"},
        {0, 0, "0100000"},   {1000, 2, ""},      {1, 100, ""},       {-1, 2, ""},
        {1, -2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthorityCode(c.module, c.operation), c.code) << c.module << "/" << c.operation;
    // The overload for the enumerations has to agree with the one for plain numbers.
    EXPECT_EQ(AuthorityCode(AuthModule::Goods, AuthOp::Add), QStringLiteral("0100803"));
    EXPECT_EQ(AuthorityCode(AuthModule::ReceiptEntry, AuthOp::Browse), QStringLiteral("0101002"));
    EXPECT_EQ(AuthorityCode(AuthModule::Authorities, AuthOp::Add), QStringLiteral("0102003"));
}

TEST(AuthorityCode, EveryGridCellHasItsOwnCodeThatSplitsBack)
{
    // Collects the codes met so far; if two cells shared one, granting the first would also grant
    // the second.
    QSet<QString> seen;
    ForEachCell([&](const AuthModuleInfo& m, const AuthOpInfo& o) {
        const QString code = AuthorityCode(m.module, o.operation);
        EXPECT_EQ(code.size(), 7) << code.toStdString();
        EXPECT_FALSE(seen.contains(code)) << code.toStdString();
        seen.insert(code);
        const auto parts = SplitAuthorityCode(code);
        // Guards the access to parts below. A fatal assertion leaves only the lambda, so the
        // remaining cells are still visited.
        ASSERT_TRUE(parts.has_value()) << code.toStdString();
        EXPECT_EQ(parts->group, 1);
        EXPECT_EQ(parts->module, int(m.module));
        EXPECT_EQ(parts->operation, int(o.operation));
        // Compares addresses, not contents: the lookup must return a pointer into the same lasting
        // table that the grid walks, never one to a copy.
        EXPECT_EQ(FindAuthorityModule(parts->module), &m);
        EXPECT_EQ(FindAuthorityOperation(parts->operation), &o);
    });
    // 20 modules times 8 operations. The count also shows that the loop really visited cells.
    EXPECT_EQ(seen.size(), 160);
}

TEST(AuthorityCode, SplitRefusesAnythingButSevenDigits)
{
    // Six and eight digits, a letter, blanks at either end, a hyphen and full-width digits.
    // QChar::isDigit accepts the full-width ones, so a split has to test for 0 to 9 itself.
    for (const QString bad : {"", "010120", "01012080", "01a1208", " 0101208", "0101208 ", "0101-08", "０１０１２０８"})
        EXPECT_FALSE(SplitAuthorityCode(bad).has_value()) << bad.toStdString();
    // Numbers just outside the grid give a null pointer, which callers must expect.
    EXPECT_EQ(FindAuthorityModule(0), nullptr);
    EXPECT_EQ(FindAuthorityModule(21), nullptr);
    EXPECT_EQ(FindAuthorityOperation(1), nullptr);
    EXPECT_EQ(FindAuthorityOperation(10), nullptr);
}

TEST(AuthorityCode, GridTitlesInOrder)
{
    // Row and column titles of the staff editor's authority grid.
    QStringList rows;
    for (const AuthModuleInfo& m : AuthorityModules())
        rows << QStringLiteral("%1 %2").arg(int(m.module), 3, 10, QLatin1Char('0')).arg(m.name);
    EXPECT_EQ(rows.first(), QStringLiteral("001 系统字典"));
    // The index counts from zero, so entry 9 is module 10.
    EXPECT_EQ(rows.at(9), QStringLiteral("010 收据开单"));
    EXPECT_EQ(rows.last(), QStringLiteral("020 权限设置"));
    QStringList columns;
    for (const AuthOpInfo& o : AuthorityOperations())
        columns << o.name;
    // One comparison covers all eight titles and their order.
    EXPECT_EQ(columns.join(u' '), QStringLiteral("浏览 新增 修改 删除 导出 打印 作废 反作废"));
}

TEST(HasAuthority, TableOfOperators)
{
    struct Case {
        QString rightsClass;
        QString codes;
        QString code;
        bool allowed;
    };
    const QString admin = kAdministratorRights;
    const QString other = kOtherRights;
    // An operator's codes are kept as one string, joined by hyphens.
    const Case cases[] = {
        // Administrators hold no codes and pass every test.
        {admin, "", "0100102", true},
        {admin, "", "0102003", true},
        {admin, "", "0101209", true},
        {QStringLiteral("[管理员权限]"), "", "0101803", true},
        // No codes, or nobody logged in: everything refused.
        {other, "", "0100102", false},
        {"", "", "0101002", false},
        // The operator of the two codes passes them and nothing else.
        {other, "0100102-0101002", "0101002", true},
        {other, "0100102-0101002", "0100102", true},
        {other, "0100102-0101002", "0101003", false},
        {other, "0101002", "0101002", true},
        {other, "0100102-0100803-0101002", "0100803", true},
        // Only whole codes match: fragments, empty and joined codes never do.
        {other, "0100102-0101002", "", false},
        {other, "0100102-0101002", "-", false},
        {other, "0100102-0101002", "01001", false},
        {other, "0100102-0101002", "02-0101", false},
        {other, "0100102-0101002", "0100102-0101002", false},
        {other, "01001021", "0100102", false},
        {other, "", "", false},
    };
    // A plain substring search would fail here: 02-0101 occurs across the hyphen of
    // 0100102-0101002, and 01001021 contains 0100102. The string has to be compared code by code.
    for (const Case& c : cases)
        EXPECT_EQ(HasAuthority(OperatorRights{c.rightsClass, c.codes}, c.code), c.allowed)
            << c.rightsClass.toStdString() << " [" << c.codes.toStdString() << "] " << c.code.toStdString();
}

TEST(CheckAuthority, AdministratorPassesAndCodelessOperatorIsRefusedEveryCell)
{
    const OperatorRights admin{kAdministratorRights, ""};
    const OperatorRights nobody{kOtherRights, ""};
    ForEachCell([&](const AuthModuleInfo& m, const AuthOpInfo& o) {
        // The path changes only the wording, never the decision, so both are tried for each cell:
        // 160 times 2 refusals.
        for (RefusalPath path : {RefusalPath::StaffDirectory, RefusalPath::MasterData}) {
            EXPECT_TRUE(CheckAuthority(admin, path, m.module, o.operation).isOk());
            const Outcome refused = CheckAuthority(nobody, path, m.module, o.operation);
            EXPECT_EQ(refused.kind(), Outcome::Kind::Refused);
            const QString refusal = refused.message();
            EXPECT_TRUE(refusal.startsWith(kHead)) << refusal.toStdString();
            // The text names the module's refusalArea, not its name, because the two can differ.
            // Start and end are checked here; the name of the path between them is covered by the
            // exact texts further down.
            EXPECT_TRUE(refusal.endsWith("->员工资料->" + m.refusalArea + "中添加【" + o.name + "】权限！"))
                << refusal.toStdString();
        }
    });
}

TEST(CheckAuthority, HeldCodePassesTheOthersGiveTheirRefusal)
{
    // Holds Browse for modules 1 and 10 and nothing else.
    const OperatorRights clerk{kOtherRights, "0100102-0101002"};
    EXPECT_TRUE(CheckAuthority(clerk, RefusalPath::StaffDirectory, AuthModule::ReceiptEntry, AuthOp::Browse).isOk());
    EXPECT_TRUE(CheckAuthority(clerk, RefusalPath::MasterData, AuthModule::Dictionaries, AuthOp::Browse).isOk());
    // Adding in module 10 needs 0101003; holding 0101002 for the same module does not help.
    EXPECT_EQ(CheckAuthority(clerk, RefusalPath::StaffDirectory, AuthModule::ReceiptEntry, AuthOp::Add).message(),
              kHead + QStringLiteral("员工目录->员工资料->收据开单中添加【新增】权限！"));
}

TEST(AuthorityRefusalText, NamesPathAreaAndOperation)
{
    struct Case {
        RefusalPath path;
        AuthModule module;
        AuthOp operation;
        QString text;
    };
    // The texts are written out in full instead of being built from kHead, so a change to any part
    // of the wording shows up here.
    const Case cases[] = {
        // Ribbon command and dictionary window.
        {RefusalPath::StaffDirectory, AuthModule::Dictionaries, AuthOp::Browse,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->系统字典中添加【浏览】权限！"},
        {RefusalPath::MasterData, AuthModule::Dictionaries, AuthOp::Add,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【新增】权限！"},
        // Receipt entry, goods picking, category window, layout editor, bill query.
        {RefusalPath::StaffDirectory, AuthModule::ReceiptEntry, AuthOp::Change,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收据开单中添加【修改】权限！"},
        {RefusalPath::MasterData, AuthModule::Goods, AuthOp::Change,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->产品目录中添加【修改】权限！"},
        {RefusalPath::StaffDirectory, AuthModule::GoodsCategories, AuthOp::Delete,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->产品分类中添加【删除】权限！"},
        {RefusalPath::StaffDirectory, AuthModule::GridLayouts, AuthOp::Add,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->表格列配置中添加【新增】权限！"},
        {RefusalPath::StaffDirectory, AuthModule::BillQuery, AuthOp::Unvoid,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->单据查询中添加【反作废】权限！"},
        {RefusalPath::MasterData, AuthModule::Customers, AuthOp::Export,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->客户目录中添加【导出】权限！"},
        // Restore and compaction name their area differently from their module.
        {RefusalPath::StaffDirectory, AuthModule::Restore, AuthOp::Add,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->数据恢复中添加【新增】权限！"},
        {RefusalPath::StaffDirectory, AuthModule::Compaction, AuthOp::Add,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->数据压缩中添加【新增】权限！"},
        {RefusalPath::StaffDirectory, AuthModule::Backup, AuthOp::Add,
         "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->备份数据中添加【新增】权限！"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthorityRefusalText(c.path, c.module, c.operation), c.text);
}

TEST(CheckAdministrator, OnlyTheAdministratorClassPasses)
{
    const QString refusal = QStringLiteral(
        "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！");
    EXPECT_EQ(AdministratorRefusalText(), refusal);
    // The expected message is also the verdict: an empty one means the class passes. The shortened
    // 管理员 is refused, so the class text has to match as a whole.
    const std::pair<QString, QString> cases[] = {
        {kAdministratorRights, ""}, {kOtherRights, refusal}, {"", refusal}, {"管理员", refusal}};
    for (const auto& [rightsClass, expected] : cases) {
        EXPECT_EQ(CheckAdministrator(rightsClass).message(), expected) << rightsClass.toStdString();
        // Ties the yes-or-no answer to the message, so the two cannot drift apart.
        EXPECT_EQ(IsAdministrator(rightsClass), expected.isEmpty()) << rightsClass.toStdString();
    }
}

TEST(AuthorityOfTheLoggedInOperator, ReadsTheApplicationState)
{
    {
        // The braces end the clerk's scope before the administrator is put in, so each group of
        // checks sees exactly one operator.
        LoggedInOperator clerk(kOtherRights, "0100102-0101002");
        EXPECT_TRUE(HasAuthority("0101002"));
        EXPECT_FALSE(HasAuthority("0101003"));
        EXPECT_FALSE(IsAdministrator());
        EXPECT_EQ(CheckAdministrator().message(), AdministratorRefusalText());
        EXPECT_TRUE(CheckAuthority(RefusalPath::StaffDirectory, AuthModule::ReceiptEntry, AuthOp::Browse).isOk());
        // The overload that reads the session must give the same text as the function called with
        // explicit values.
        EXPECT_EQ(CheckAuthority(RefusalPath::StaffDirectory, AuthModule::ReceiptEntry, AuthOp::Add).message(),
                  AuthorityRefusalText(RefusalPath::StaffDirectory, AuthModule::ReceiptEntry, AuthOp::Add));
    }
    {
        LoggedInOperator admin(kAdministratorRights, "");
        // The same code was refused to the clerk above. No codes are held here, so it passes by
        // the rights class alone.
        EXPECT_TRUE(HasAuthority("0101003"));
        EXPECT_TRUE(IsAdministrator());
        EXPECT_TRUE(CheckAdministrator().isOk());
        EXPECT_TRUE(CheckAuthority(RefusalPath::MasterData, AuthModule::Staff, AuthOp::Delete).isOk());
    }
}
