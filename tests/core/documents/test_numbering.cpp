/*
 * Checks the codes that NextBillCode and its companions propose. A test writes a rule into an
 * xt_billconfig row, stores some codes, then compares the code proposed for a fixed day with a
 * literal. Most codes come from receipts in ss_sale, while rules 1 and 3 are tried on goods and
 * staff. The operator's department comes from the application session, not from the fixture, so
 * tests that set it also clear it.
 */
#include "core/db/connection_pool.h"
#include "core/documents/numbering.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// One row of xt_billconfig as a test wants it. The defaults give SK-20240315-0001: mark,
// separator, date, separator, number. startNo is both the first number and the width to which
// later ones are padded.
struct Rule {
    QString mark = "SK";
    QString codeType = "年月日";
    QString separator = "-";
    QString startNo = "0001";
    bool dateSeparator = false;
    // Stored in the column notype. True counts only codes that hold the current prefix, so a new
    // day starts again; false carries the count on from earlier prefixes.
    bool perPrefix = true;
    bool departmentLimit = false;
};

class Numbering : public ::testing::Test {
protected:
    TestDatabases dbs;
    const QDate today{2024, 3, 15};

    // Only updates, so the rule's row must already be in the test database; with an unknown id
    // nothing changes. The four texts go in by a single arg call, which leaves %5 to %8 for the
    // calls after it. Values are spliced in as they are, so they must not contain a quote.
    void setRule(int id, const Rule& r)
    {
        dbs.execData(QStringLiteral("update xt_billconfig set billmark='%1',codetype='%2',separator='%3',startno='%4',"
                                    "dateseparator=%5,notype=%6,departmentlimit=%7 where billconfigid=%8")
                         .arg(r.mark, r.codeType, r.separator, r.startNo)
                         .arg(int(r.dateSeparator))
                         .arg(int(r.perPrefix))
                         .arg(int(r.departmentLimit))
                         .arg(id));
    }
    // The billtype decides which rule counts the receipt: rule 4 counts type 0, rule 5 counts type
    // 1.
    void addReceipt(int id, const QString& code, int billtype = 0)
    {
        dbs.execData(QStringLiteral("insert into ss_sale(saleid,billcode,billtype,kh_name) values (%1,'%2',%3,'x')")
                         .arg(id)
                         .arg(code)
                         .arg(billtype));
    }
    // The day is passed in, so the expected codes do not depend on the clock. The department is
    // read from the session at each call, so a test changes it there before calling.
    QString next(int rule, const QDate& day)
    {
        PooledConnection con = App().database.data();
        return NextBillCode(rule, *con, App().session.operatorDept, day);
    }
};

} // namespace

TEST_F(Numbering, ContinuesThePrefixOfToday)
{
    setRule(4, Rule{});
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0001"));
    addReceipt(1, "SK-20240315-0001");
    addReceipt(2, "SK-20240315-0002");
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0003"));
    Rule withDateSeparator;
    withDateSeparator.dateSeparator = true;
    setRule(4, withDateSeparator);
    // The prefix is now SK-2024-03-15-, which neither stored code holds, so the count starts over
    // although two receipts of the same day exist.
    EXPECT_EQ(next(4, today), QStringLiteral("SK-2024-03-15-0001"));
}

TEST_F(Numbering, DateParts)
{
    struct Case {
        QString codeType;
        bool dateSeparator;
        QString expected;
    };
    // The order of the characters in codeType sets the order of the date parts, and dateSeparator
    // decides whether the separator also stands between them. A codeType without known date parts
    // drops the date and its separator, leaving SK-0001.
    const Case cases[] = {{"年", false, "SK-2024-0001"},         {"年月", false, "SK-202403-0001"},
                          {"年月", true, "SK-2024-03-0001"},     {"月年", true, "SK-03-2024-0001"},
                          {"月日年", false, "SK-03152024-0001"}, {"自定义", true, "SK-0001"},
                          {"anything", false, "SK-0001"}};
    for (const Case& c : cases) {
        Rule r;
        r.codeType = c.codeType;
        r.dateSeparator = c.dateSeparator;
        setRule(4, r);
        EXPECT_EQ(next(4, today), c.expected) << c.codeType.toStdString();
    }
}

TEST_F(Numbering, NewDayRestartsOnlyPerPrefix)
{
    addReceipt(1, "SK-20240314-0007");
    Rule perPrefix;
    setRule(4, perPrefix);
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0001"));
    Rule continuous;
    // The same stored 0007 now counts: the number goes on to 0008 while the prefix takes today's
    // date.
    continuous.perPrefix = false;
    setRule(4, continuous);
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0008"));
}

TEST_F(Numbering, WidthOverflowAndPadding)
{
    Rule r;
    r.codeType = "自定义";
    r.separator = "";
    r.perPrefix = false;
    setRule(4, r);
    addReceipt(1, "SK9999");
    EXPECT_EQ(next(4, today), QStringLiteral("SK10000"));

    r.startNo = "01";
    // Rule 5 finds no receipt of its own type, since SK9999 has type 0, so it gives its start
    // number unchanged, two digits wide.
    setRule(5, r);
    EXPECT_EQ(next(5, today), QStringLiteral("SK01"));
}

TEST_F(Numbering, ADaysCountGoesOnPastItsWidthWithoutRepeatingANumber)
{
    setRule(4, Rule{});
    addReceipt(1, "SK-20240315-9998");
    addReceipt(2, "SK-20240315-9999");
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-10000"));
    addReceipt(3, "SK-20240315-10000");
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-10001"));
    addReceipt(4, "SK-20240315-10001");
    // A low number added late must not pull the count back. As text, 9999 is greater than 10001,
    // so a plain text maximum would propose 10000 a second time.
    addReceipt(5, "SK-20240315-0005");
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-10002"));
}

// Codes that hold today's prefix further in (typed by hand, or kept from an
// older rule) count as they always did; codes of other days and lower-case
// codes of today are read the same way.
TEST_F(Numbering, CodesHoldingThePrefixAnywhereStillCount)
{
    setRule(4, Rule{});
    addReceipt(1, "SK-20240315-0004");
    addReceipt(2, "SK-20240316-0090");
    addReceipt(3, "sk-20240315-0006");
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0007"));
    addReceipt(4, "ZZ-SK-20240315-0008");
    // The greatest code holding the prefix, read after the prefix's length: "20240315-0008".
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0009"));
}

TEST_F(Numbering, ReceiptRulesCountOnlyTheirBillType)
{
    Rule r;
    // Both rules get the same mark, so only the billtype can keep their counts apart: the stored
    // 0005 has type 1 and moves rule 5 to 0006, while rule 4 still starts at 0001.
    setRule(4, r);
    r.mark = "SK";
    setRule(5, r);
    addReceipt(1, "SK-20240315-0005", 1);
    EXPECT_EQ(next(4, today), QStringLiteral("SK-20240315-0001"));
    EXPECT_EQ(next(5, today), QStringLiteral("SK-20240315-0006"));
}

TEST_F(Numbering, DepartmentMarkOnlyWhenAskedAndActive)
{
    // A useflag of 0 means the department is in use. The second one, with 1, contributes no mark,
    // but its separator still leads the code; only an empty department drops both.
    dbs.execData("insert into aa_department(departmentid,name,billmark,useflag) values (1,'销售部','XS',0),(2,'旧部门','JB',1)");
    Rule r;
    r.departmentLimit = true;
    r.dateSeparator = true;
    setRule(4, r);
    App().session.operatorDept = "销售部";
    EXPECT_EQ(next(4, today), QStringLiteral("XS-SK-2024-03-15-0001"));
    App().session.operatorDept = "旧部门";
    EXPECT_EQ(next(4, today), QStringLiteral("-SK-2024-03-15-0001"));
    App().session.operatorDept.clear();
    EXPECT_EQ(next(4, today), QStringLiteral("SK-2024-03-15-0001"));
    r.departmentLimit = false;
    setRule(4, r);
    App().session.operatorDept = "销售部";
    EXPECT_EQ(next(4, today), QStringLiteral("SK-2024-03-15-0001"));
    App().session.operatorDept.clear();
}

TEST_F(Numbering, GreatestCodeEndingInALetterGivesEmptyCodes)
{
    // Rule 1 counts the goods' tablecode. The ending 0001A is not a number, so nothing can be
    // added to it and the result is an empty string.
    dbs.execData("insert into aa_goods(goodsid,name,tablecode) values (1,'a','CP0001A')");
    EXPECT_EQ(next(1, today), QString());
    dbs.execData("insert into aa_goods(goodsid,name,tablecode) values (2,'b','CP9999')");
    // The last five characters compare as text: "0001A" < "P9999".
    EXPECT_EQ(next(1, today), QStringLiteral("CP10000"));
}

TEST_F(Numbering, MissingRuleGivesEmptyAndProposeUsesItsOwnConnection)
{
    EXPECT_EQ(next(42, today), QString());
    EXPECT_EQ(ProposeBillCode(App().database, 42, App().session.operatorDept), QString());
    // Rule 3 numbers staff and continues from the stored YG0001. ProposeBillCode is handed the
    // database instead of a connection.
    EXPECT_EQ(ProposeBillCode(App().database, 3, App().session.operatorDept), QStringLiteral("YG0002"));
}

// A continuous count that outgrew its width goes on by its whole number: the
// greatest code's last `width` characters alone ("00000" of CP100000) would
// give the same code again and again.
TEST_F(Numbering, ContinuousCountGoesOnNumericallyPastItsWidth)
{
    struct Case {
        const char* what;
        Rule rule;
        QStringList stored;
        QString expected;
    };
    Rule plain;
    plain.mark = "CP";
    plain.codeType = "自定义";
    plain.separator = "";
    plain.startNo = "00001";
    plain.perPrefix = false;
    Rule sk = plain;
    sk.mark = "SK";
    sk.startNo = "0001";
    // Keeps the date in the prefix but counts across days, so yesterday's 10000 leads to 10001
    // under today's date.
    Rule daily = Rule{};
    daily.perPrefix = false;
    Rule bare = plain;
    bare.mark = "";
    const Case cases[] = {
        {"at the width", plain, {"CP99999"}, "CP100000"},
        {"one past", plain, {"CP99999", "CP100000"}, "CP100001"},
        {"two past", plain, {"CP99999", "CP100000", "CP100001"}, "CP100002"},
        {"receipts past four digits", sk, {"SK9999", "SK10000"}, "SK10001"},
        {"a date prefix carries on across days", daily, {"SK-20240314-9999", "SK-20240314-10000"},
         "SK-20240315-10001"},
        {"no prefix at all", bare, {"99999", "100000"}, "100001"},
    };
    for (const Case& c : cases) {
        // Rule 4 counts every receipt of its type here, so codes left by the previous case would
        // change the result. Emptying the table also lets the keys start at 1 again.
        dbs.execData(QStringLiteral("delete from ss_sale"));
        setRule(4, c.rule);
        int key = 0;
        for (const QString& code : c.stored)
            addReceipt(++key, code);
        EXPECT_EQ(next(4, today), c.expected) << c.what;
    }
}

// The number a save takes is checked against what is stored: a number stored
// outside the rule's own count (a receipt of the other kind under the same
// mark) is passed over.
TEST_F(Numbering, NextFreeCodeSkipsNumbersStoredOutsideTheCount)
{
    Rule r;
    setRule(4, r);
    setRule(5, r);
    addReceipt(1, "SK-20240315-0001", 0);
    addReceipt(2, "SK-20240315-0002", 1);
    addReceipt(3, "SK-20240315-0003", 1);
    PooledConnection con = App().database.data();
    // Rule 4 sees only 0001, of type 0, and so proposes 0002 although a type 1 receipt holds it.
    // NextFreeBillCode goes on past 0002 and 0003 to 0004.
    EXPECT_EQ(NextBillCode(4, *con, {}, today), QStringLiteral("SK-20240315-0002"));
    EXPECT_EQ(NextFreeBillCode(4, *con, {}, today), QStringLiteral("SK-20240315-0004"));
    // The comparison ignores case, so a lower-case spelling of a stored code counts as taken.
    EXPECT_TRUE(BillCodeTaken(4, *con, QStringLiteral("sk-20240315-0003")));
    EXPECT_FALSE(BillCodeTaken(4, *con, QStringLiteral("SK-20240315-0004")));
}
