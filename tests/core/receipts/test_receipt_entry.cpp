/*
 * These tests follow a receipt from lines in memory to stored rows and back. Lines start as an
 * empty RowSet shaped like ss_saledetail, AddLine fills it, and Amounts sums it for
 * SaveReceiptDocument. A save with key 0 and an empty stored row creates a receipt, while a save
 * with a loaded row compares against that row and writes the differences. Amount settings are read
 * through App() at each step, so the fixture sets them before a test adds its first line.
 */
#include "core/db/load_rows.h"
#include "core/common/amounts.h"
#include "core/receipts/receipt_entry.h"
#include "ui/state/app.h"
#include "support/receipt_packets.h"
#include "support/test_databases.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The filter saleid=0 is there to match nothing, as saved receipts get keys above 0. What the
// caller needs is the column layout of ss_saledetail, and a load that finds no row must still
// report ok.
RowSet EmptyLines()
{
    RowSet lines;
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), lines, QueryMode::Plain, "ss_saledetail a", "*", "saledetailid asc", false, {}, 1, "saleid=0")
                    .ok);
    return lines;
}

void AddLine(RowSet& lines, const QString& name, double qty, double price)
{
    AppendReceiptLine(lines, name, qty, price, App().settings.amountFormat());
}

// The totals are summed from the lines as they stand at the call, so a test that edits a line has
// to call this again to see the new amounts.
ReceiptAmounts Amounts(const RowSet& lines)
{
    return {ReceiptKind::WithLines, SumReceiptLines(lines, App().settings.amountFormat()), {}, App().settings.amountFormat()};
}

// The load result is dropped here, so a failed load is not reported; the row count tells a caller
// whether the receipt was found.
RowSet Stored(int key)
{
    RowSet rows;
    static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "ss_sale a", "*", "saleid asc", false, {}, 1, "saleid=" + QString::number(key)));
    return rows;
}

class ReceiptEntry : public ::testing::Test {
protected:
    // These settings live in App(), not in the fixture, so they are set again for each test. The
    // expected texts rest on two decimals and no unit.
    void SetUp() override
    {
        App().settings.amtPoint = 2;
        App().settings.amtUnit.clear();
        App().session.operatorName = "管理员";
    }
    // The apostrophe in the customer name would end an SQL string early if the save did not handle
    // it. The contact stays empty, which a test below uses to see a null column.
    ReceiptHeader Header() const
    {
        ReceiptHeader h;
        h.billdate = QDate(2026, 12, 13);
        h.khName = "O'Neil 商行";
        h.skrName = "张三";
        return h;
    }
    // googletest builds a new fixture for each test, so every test here gets its own
    // TestDatabases, constructed before SetUp runs.
    TestDatabases dbs;
};

} // namespace

TEST_F(ReceiptEntry, LinesAreRoundedWhenStored)
{
    RowSet lines = EmptyLines();
    // 3 × 3.337 is 10.011, stored as 10.01 with two decimals. With 2 × 10.5 = 21 the total becomes
    // 31.01, for a quantity of 5.
    AddLine(lines, "a", 3, 3.337);
    AddLine(lines, "b", 2, 10.5);
    EXPECT_DOUBLE_EQ(lines.number(0, "amt"), 10.01);
    EXPECT_EQ(lines.text(0, "y1"), DigitBox(2, 10.01, {}));
    const ReceiptTotals totals = SumReceiptLines(lines, App().settings.amountFormat());
    EXPECT_DOUBLE_EQ(totals.qty, 5);
    EXPECT_DOUBLE_EQ(totals.amt, 31.01);
    // Whole numbers print without a decimal point, and fractions without padding zeros.
    EXPECT_EQ(ReceiptNumberText(24), "24");
    EXPECT_EQ(ReceiptNumberText(10.5), "10.5");
}

TEST_F(ReceiptEntry, NewReceiptSavesTotalsCapitalsDigitsAndLines)
{
    RowSet lines = EmptyLines();
    AddLine(lines, "螺丝", 2, 10.5);
    AddLine(lines, "螺母", 1, 3);
    // Key 0 asks for a new receipt; the save puts the key it was given into this variable, and the
    // reads below depend on it.
    int key = 0;
    ASSERT_TRUE(SaveReceiptDocument(App().database, key, Header(), Amounts(lines), RowSet(), lines, ActingOperator{0, "管理员", {}}).isOk());
    ASSERT_GT(key, 0);
    const RowSet stored = Stored(key);
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_DOUBLE_EQ(stored.number(0, "totalqty"), 3);
    // 2 × 10.5 + 1 × 3 = 24, the same figure the capitals must spell.
    EXPECT_DOUBLE_EQ(stored.number(0, "totalamt"), 24);
    EXPECT_EQ(stored.text(0, "cnamt"), CapitalAmount(24));
    EXPECT_EQ(stored.text(0, "kh_name"), "O'Neil 商行");
    EXPECT_EQ(stored.text(0, "op_name"), "管理员");
    // Only the first ten characters are compared, so a time of day behind the date would not
    // matter.
    EXPECT_EQ(stored.text(0, "billdate").left(10), "2026-12-13");
    EXPECT_TRUE(stored.value(0, "linkman").isNull()); // empty texts are not written
    const QString firstCode = stored.text(0, "billcode");
    EXPECT_TRUE(firstCode.startsWith("SK-")) << firstCode.toStdString();
    RowSet storedLines;
    static_cast<void>(LoadRows(App().pagedDatabase(), storedLines, QueryMode::Plain, "ss_saledetail a", "*", "saledetailid asc", false, {}, 1,
             "saleid=" + QString::number(key)));
    ASSERT_EQ(storedLines.rowCount(), 2);
    EXPECT_DOUBLE_EQ(storedLines.number(0, "amt"), 21);

    // The next receipt gets the following number.
    RowSet more = EmptyLines();
    AddLine(more, "x", 1, 1);
    int second = 0;
    ASSERT_TRUE(SaveReceiptDocument(App().database, second, Header(), Amounts(more), RowSet(), more, ActingOperator{0, "管理员", {}}).isOk());
    // The codes are compared as text, which follows the numbering as long as both have the same
    // prefix and width.
    EXPECT_GT(Stored(second).text(0, "billcode"), firstCode);
}

TEST_F(ReceiptEntry, StoredReceiptWritesOnlyWhatChanged)
{
    RowSet lines = EmptyLines();
    AddLine(lines, "螺丝", 2, 10.5);
    int key = 0;
    ASSERT_TRUE(SaveReceiptDocument(App().database, key, Header(), Amounts(lines), RowSet(), lines, ActingOperator{0, "管理员", {}}).isOk());
    const RowSet stored = Stored(key);
    RowSet loadedLines;
    static_cast<void>(LoadRows(App().pagedDatabase(), loadedLines, QueryMode::Plain, "ss_saledetail a", "*", "saledetailid asc", false, {}, 1,
             "saleid=" + QString::number(key)));

    ReceiptHeader header = ReceiptHeader::FromRow(stored, 0);
    // Header, amounts and lines all equal what was loaded, so the save must answer NothingToDo. It
    // must also leave no log entry, which the count of two further down confirms.
    EXPECT_EQ(SaveReceiptDocument(App().database, key, header, Amounts(loadedLines), stored, loadedLines, ActingOperator{0, "管理员", {}}).kind(),
              Outcome::Kind::NothingToDo);

    header.remark = "改了备注";
    EXPECT_EQ(ChangedReceiptFields(header, Amounts(loadedLines), stored), (SaveFields{{"m_remark", QString("改了备注")}}));
    ASSERT_TRUE(SaveReceiptDocument(App().database, key, header, Amounts(loadedLines), stored, loadedLines, ActingOperator{0, "管理员", {}}).isOk());
    RowSet log;
    static_cast<void>(LoadRows(App().pagedDatabase(), log, QueryMode::Plain, "xt_log", "*", "logid asc", false, {}, 1, "billid=" + QString::number(key)));
    // One entry comes from creating the receipt and one from the remark; the save that had nothing
    // to do added none.
    ASSERT_EQ(log.rowCount(), 2);
    EXPECT_EQ(log.text(0, "opcontent"), "【新增】单据");
    EXPECT_EQ(log.text(1, "opcontent"), "【修改】主单据");

    // A changed line changes the totals and the capitals.
    loadedLines.setValue(0, "qty", 4);
    // Posting the line after the edit brings its amount in step with the new quantity: 4 × 10.5 =
    // 42, where 21 was stored.
    PostReceiptLine(loadedLines, 0, App().settings.amountFormat());
    const SaveFields changed = ChangedReceiptFields(header, Amounts(loadedLines), Stored(key));
    // The first three changes are checked by position, so their order matters; further columns may
    // follow them.
    ASSERT_GE(changed.size(), 3);
    EXPECT_EQ(changed[0], (SaveField{"totalqty", 4.0}));
    EXPECT_EQ(changed[1], (SaveField{"totalamt", 42.0}));
    EXPECT_EQ(changed[2].column, "cnamt");
}

TEST_F(ReceiptEntry, CollectionTextListsTheLines)
{
    App().settings.companyName = "Veltrim";
    RowSet lines = EmptyLines();
    AddLine(lines, "螺丝", 2, 10.5);
    lines.setValue(0, "unit_name", "个");
    const QString text = ReceiptCollectionText(App().settings, Header(), lines);
    // The frame is mirrored: dashes then stars at the top, stars then dashes at the end, with no
    // line break after the last dash.
    EXPECT_TRUE(text.startsWith(QString(50, '-') + "\r\n" + QString(50, '*') + "\r\n【收款单位】:Veltrim\r\n"));
    EXPECT_TRUE(text.contains("      #1、螺丝  X 2个 ￥21.00;\r\n"));
    EXPECT_TRUE(text.contains("【收款金额】：￥21.00\r\n\r\n"));
    EXPECT_TRUE(text.endsWith(QString(50, '*') + "\r\n" + QString(50, '-')));
}

// One limit for every amount a receipt holds, the same for the screens, the
// import and veltrim-cli: what the capitals spell and the digit boxes and the
// stored numbers keep exact to the cent.
TEST(ReceiptAmountRange, PricesAmountsAndTotalsWithinTheLimit)
{
    RowSet lines;
    // The check needs just these two columns, so no database is set up. The total is passed
    // separately: 20 + 5 = 25.
    lines.assign({{"price", ColumnType::Float}, {"amt", ColumnType::Float}}, {{10.0, 20.0}, {5.0, 5.0}});
    EXPECT_EQ(AmountRangeProblem(lines, 25), QString());
    EXPECT_EQ(AmountRangeProblem(RowSet(), kLargestReceiptAmount), QString());
    EXPECT_EQ(AmountRangeProblem(RowSet(), -kLargestReceiptAmount), QString());
    // The limit itself is still allowed with either sign, and the capitals can still spell it.
    EXPECT_FALSE(CapitalAmount(kLargestReceiptAmount).isEmpty());

    // Each case puts one value out of range, and the message must name that one. Rows are counted
    // from 1 in the message, so index 1 reads as row 2. NaN needs its own case because every
    // ordering comparison with it is false, so a plain "greater than the limit" test would let it
    // pass.
    const struct {
        double price, amt, total;
        const char* named;
    } cases[] = {{123456789012345678.0, 1, 1, "第 2 行的单价"},
                 {1, 1e12, 1, "第 2 行的金额"},
                 {1, 1, 1e20, "总金额"},
                 {1, 1, -1e12, "总金额"},
                 {1, 1, std::nan(""), "总金额"}};
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one case's bad value out of the next.
        RowSet two = lines;
        two.setValue(1, "price", c.price);
        two.setValue(1, "amt", c.amt);
        const QString problem = AmountRangeProblem(two, c.total);
        EXPECT_TRUE(problem.startsWith(QStringLiteral("金额超出范围：") + QString::fromUtf8(c.named)))
            << problem.toStdString();
    }
}
