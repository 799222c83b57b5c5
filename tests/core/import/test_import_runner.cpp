/*
 * Checks the import rules on sheets built in memory, from the proposed mapping to the rows stored
 * in the database. ProposeImportMapping assigns the sheet's headings to the fields of a kind, and
 * RunImport then takes the sheet record by record and collects success lines, failure lines and
 * skipped rows. A failed record does not stop those after it. The Import fixture supplies one
 * known product, one category and a fixed current time, so that created records and default dates
 * can be predicted.
 */
#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/import/import_runner.h"
#include "core/common/amounts.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A sheet as the readers give it: headings and rows of cells.
SheetData Sheet(const QStringList& headings, const QVector<QVector<QVariant>>& rows)
{
    SheetData s;
    s.name = "Sheet1";
    s.columnNames = headings;
    s.rows = rows;
    return s;
}

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = "管理员";
        App().settings.amtPoint = 2;
        settings.amountFormat = App().settings.amountFormat();
        settings.operatorName = "管理员";
        // Taken here and not at construction, when every member including dbs has been built.
        settings.database = App().database;
        // Receipts without a usable date and the start date of new goods take this day, so the
        // expected 2026-12-13 does not depend on when the test runs.
        settings.now = QDateTime(QDate(2026, 12, 13), QTime(9, 30));
        // The entries in xt_tablekey match the highest ids inserted here, 1 for goods and 5 for
        // categories. New goods are expected above them, which is why a test below selects
        // goodsid>1.
        dbs.execData("insert into aa_goodstype(goodstypeid,name,levelcode,parentid) values (5,'五金','01',0);"
                     "insert into aa_goods(goodsid,name,namecode,tablecode,price,unit_name,useflag) values"
                     " (1,'螺丝','LS','G001',0.5,'个',0);"
                     "delete from xt_tablekey where tablename in ('aa_goods','aa_goodstype');"
                     "insert into xt_tablekey(tablename,maxkey) values ('aa_goods',1),('aa_goodstype',5);");
    }
    // Uses the fixture's settings as they are at the time of the call, so a test can change one of
    // them beforehand.
    ImportResult run(ImportKind kind, const SheetData& sheet)
    {
        return RunImport(kind, sheet, ProposeImportMapping(kind, sheet.columnNames), settings);
    }

    TestDatabases dbs;
    ImportSettings settings;
};

} // namespace

// The mapping has one entry per field, in the order of ImportFields and not of the sheet: "单价" is
// the first heading but lands at index 11. An entry holds the heading as the sheet writes it, star
// included, and is empty where no heading fits. "其他" belongs to no field and is ignored.
TEST(ImportFields, MappingProposalAndRequiredFields)
{
    // A heading matches its field with or without the "*".
    const QStringList mapping = ProposeImportMapping(ImportKind::Goods, {"单价", "产品编号", "*产品名称", "其他"});
    ASSERT_EQ(mapping.size(), ImportFields(ImportKind::Goods).size());
    EXPECT_EQ(mapping[0], "产品编号");
    EXPECT_EQ(mapping[1], "*产品名称");
    EXPECT_EQ(mapping[11], "单价");
    EXPECT_EQ(mapping[2], "");
    EXPECT_EQ(MissingRequiredFieldText(ImportKind::Goods, mapping), "");
    QStringList missing = mapping;
    // Field 1, the product name, is required; without its heading the text asking for a new choice
    // must appear.
    missing[1].clear();
    EXPECT_EQ(MissingRequiredFieldText(ImportKind::Goods, missing), "带*号的为必选字段，请重新选择！");
    // These sizes fix the field lists, so adding or removing a field means changing the number
    // here too.
    EXPECT_EQ(ImportFields(ImportKind::Goods).size(), 20);
    EXPECT_EQ(ImportFields(ImportKind::Customers).size(), 12);
    EXPECT_EQ(ImportFields(ImportKind::ReceiptLines).size(), 36);
    EXPECT_EQ(ImportFields(ImportKind::ReceiptItems).size(), 25);
}

// Each cell is read in three ways, as text, number and date, and a reading that does not fit is
// empty. The number is compared exactly, so 12.500000000000002 must lose its tail there as well as
// in the text. Outer blanks and grouping commas do not matter to a number, a time after a date is
// dropped, and 2026-02-30 gives no date because that day does not exist.
TEST(ImportFields, CellsReadAsAPersonSeesThem)
{
    const struct {
        QVariant cell;
        QString text;
        std::optional<double> number;
        std::optional<QDate> date;
    } cases[] = {
        {12.500000000000002, "12.5", 12.5, std::nullopt},
        {100.0, "100", 100, std::nullopt},
        {QString(" 1,234.5 "), "1,234.5", 1234.5, std::nullopt},
        {QString("abc"), "abc", std::nullopt, std::nullopt},
        {QVariant(), "", std::nullopt, std::nullopt},
        {QDate(2026, 12, 13), "2026-12-13", std::nullopt, QDate(2026, 12, 13)},
        {QString("2026/12/3"), "2026/12/3", std::nullopt, QDate(2026, 12, 3)},
        {QString("2026年12月13日"), "2026年12月13日", std::nullopt, QDate(2026, 12, 13)},
        {QString("2026-12-13 08:15:00"), "2026-12-13 08:15:00", std::nullopt, QDate(2026, 12, 13)},
        {QString("2026-02-30"), "2026-02-30", std::nullopt, std::nullopt},
        {true, "TRUE", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ImportCellText(c.cell), c.text);
        EXPECT_EQ(ImportCellNumber(c.cell), c.number);
        EXPECT_EQ(ImportCellDate(c.cell), c.date);
    }
}

TEST_F(Import, GoodsOneRecordPerRowWithGeneratedCodesAndDuplicates)
{
    // The three rows cover a missing code, an unknown category with an unreadable price, and a
    // code already taken. "g001" clashes with the existing "G001", so codes are compared without
    // regard to case.
    const ImportResult r = run(ImportKind::Goods,
                               Sheet({"产品编号", "产品名称", "类别", "单价", "备注"},
                                     {{QVariant(), "扳手", "五金", 12.5, "a"},
                                      {"G100", "O'Brien 螺母", "没有的类别", "abc", QVariant()},
                                      {"g001", "重复的", QVariant(), 1.0, QVariant()}}));
    // A price that is no number is stored as 0, and the success line says so.
    EXPECT_EQ(r.successes, QStringList({"导入成功！行(2)", "导入成功！行(3)（单价“abc”不是数字，已按0导入）"}));
    // The line that took a default is listed here a second time, so it can be told apart from the
    // plain successes.
    EXPECT_EQ(r.withDefaults, QStringList{r.successes.value(1)});
    EXPECT_EQ(r.failures, QStringList({"导入失败！行(4)产品编号重复！"}));
    // The category name is looked up: "五金" becomes its id 5, while an unknown name is stored as 0
    // and does not fail the row.
    EXPECT_EQ(DataRows("/", "select name,goodstypeid,price,updateop,startdate from aa_goods"
                     " where goodsid>1 order by goodsid"),
              QStringList({"扳手/5/12.5/管理员/2026-12-13", "O'Brien 螺母/0/0/管理员/2026-12-13"}));
    // The generated code is not fixed by the test, only that there is one.
    const QStringList codes = DataColumn("select tablecode from aa_goods where name='扳手'");
    ASSERT_EQ(codes.size(), 1);
    EXPECT_FALSE(codes[0].isEmpty());
    // The short code is made from the first letters of the name's pinyin, "ban shou".
    EXPECT_EQ(DataColumn("select namecode from aa_goods where name='扳手'"), QStringList({"BS"}));
}

// Nothing is set for this: a customer import capitalises the name by itself, unlike a receipt
// import, which does so only with lower2Upper.
TEST_F(Import, CustomersAreStoredInUpperCase)
{
    const ImportResult r =
        run(ImportKind::Customers, Sheet({"*客户编号", "*客户名称", "联系人"}, {{"K1", "acme ltd", "Tom"}}));
    EXPECT_EQ(r.successes, QStringList({"导入成功！行(2)"}));
    EXPECT_EQ(DataColumn("select name from aa_company where tablecode='K1'"), QStringList({"ACME LTD"}));
}

TEST_F(Import, ReceiptsSpanTheirRowsAndFailOneByOne)
{
    const QStringList headings{"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "开单日期", "客户名称", "联系人",
                               "产品编号", "产品名称", "数量", "单价", "金额"};
    // The first column tells how many rows a receipt takes up, counting its own. Receipt 1
    // therefore covers three rows and receipt 2 starts at the fourth. A count that cannot be used
    // costs one row, so receipt 4 is still found after the bad one.
    const ImportResult r = run(
        ImportKind::ReceiptLines,
        Sheet(headings,
              {
                  // Receipt 1: three rows; the customer of the later rows is not read.
                  {3, 0, "2026/11/5", "new shop", "Ann", "G001", QVariant(), 10, 0.5, QVariant()},
                  {QVariant(), QVariant(), QVariant(), "其他客户", QVariant(), QVariant(), "安装费", 1, 0, 30},
                  {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "X9", "新零件", 2, 7, QVariant()},
                  // Receipt 2: a negative total; its new goods item stays and is named.
                  {1, 0, QVariant(), "老客户", QVariant(), QVariant(), "退货", 1, -5, QVariant()},
                  // Receipt 3: a count that is no whole number; the next row starts receipt 4.
                  {"x", 0, QVariant(), "某客户", QVariant(), "G001", QVariant(), 1, 1, QVariant()},
                  // Receipt 4: a count running past the end of the sheet.
                  {5, 0, QVariant(), "某客户", QVariant(), "G001", QVariant(), 1, 1, QVariant()},
              }));
    ASSERT_EQ(r.successes, QStringList({"导入成功！第(1)笔收据！"}));
    ASSERT_EQ(r.failures.size(), 3);
    // Only the start is compared, because the message goes on to name the product that was
    // created.
    EXPECT_TRUE(r.failures[0].startsWith("导入失败！第(2)笔收据！总金额不能为负数！（已新建产品：")) << r.failures[0].toStdString();
    EXPECT_EQ(r.failures[1], "导入失败！第(3)笔收据！明细行数错误！");
    EXPECT_EQ(r.failures[2], "导入失败！第(4)笔收据！明细行数超出表格的行数！");

    // The totals come from the three lines: quantity 10 + 1 + 2 = 13 and amount 5 + 30 + 14 = 49.
    // The amount in words is calculated from the same 49.
    EXPECT_EQ(DataRows("/", "select kh_name,billdate,totalqty,totalamt,cnamt,billtype,op_name"
                     " from ss_sale"),
              QStringList({"new shop/2026-11-05/13/49/" + CapitalAmount(49) + "/0/管理员"}));
    const QStringList lines = DataRows("/", "select tablecode,name,qty,price,amt from ss_saledetail"
                                     " order by saledetailid");
    ASSERT_EQ(lines.size(), 3);
    // The sheet gives only the code G001; the name is filled in from the stored product, and the
    // missing amount is 10 × 0.5 = 5.
    EXPECT_EQ(lines[0], "G001/螺丝/10/0.5/5");
    // A fee typed as an amount becomes the price; unknown goods are created with a code.
    EXPECT_TRUE(lines[1].endsWith("/安装费/1/30/30")) << lines[1].toStdString();
    // The code is the first part of the joined row, so a leading slash would mean that the new
    // product has none.
    EXPECT_FALSE(lines[1].startsWith("/"));
    EXPECT_TRUE(lines[2].endsWith("/新零件/2/7/14")) << lines[2].toStdString();
    // "退货" is among the three although its receipt failed, because goods created on the way are
    // kept.
    EXPECT_EQ(DataColumn("select count(*) from aa_goods where name in ('安装费','新零件','退货')"), QStringList({"3"}));
    // The new customer keeps the receipt's name as typed (no upper-case setting) and its contact.
    EXPECT_EQ(DataColumn("select linkman from aa_company where name='new shop'"), QStringList({"Ann"}));
    // The customer, in contrast to the goods, must not remain from a failed receipt.
    EXPECT_TRUE(DataColumn("select name from aa_company where name='老客户'").isEmpty());

    // Every failure line is in the error log.
    QFile log(App().database.errorLog().pathOf(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log is UTF-16 with two bytes to a unit, hence half the byte count as the length.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains("C_10000")) << text.toStdString();
    EXPECT_TRUE(text.contains("明细行数超出表格的行数！"));
}

TEST_F(Import, ReceiptItemsMakeOneLinePerNonZeroItem)
{
    // With this set, the customer named on a receipt is stored in capitals; without it the name
    // stays as typed, as in the test above.
    settings.lower2Upper = true;
    const ImportResult r = run(ImportKind::ReceiptItems,
                               Sheet({"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "客户名称", "项目1", "项目2",
                                      "项目3", "说明"},
                                     {{1, 1, "shop o'neil", 100, QVariant(), 0, "年费"}}));
    EXPECT_EQ(r.failures, QStringList());
    // The mode 1 of the sheet is stored as the bill type.
    EXPECT_EQ(DataRows("/", "select kh_name,billtype,totalamt from ss_sale"),
              QStringList({"SHOP O'NEIL/1/100"}));
    // Of the three items one is empty and one is 0, so a single line remains. The item's heading
    // becomes the product name, its amount the price for a quantity of 1, and the note goes to the
    // line's remark.
    EXPECT_EQ(DataRows("/", "select name,qty,price,d_remark from ss_saledetail"),
              QStringList({"项目1/1/100/年费"}));
}

// Empty lines between records or receipts are skipped and counted, never
// stored as nameless records; cells that hold no number or date where one is
// needed are named on the success line with the default taken.
TEST_F(Import, BlankRowsAreSkippedAndUnreadableCellsNamed)
{
    // The second record has no code, an empty name and no price, which makes it a blank row. It is
    // reported as row 3, and the record after it keeps its sheet number 4.
    const ImportResult goods = run(ImportKind::Goods, Sheet({"产品编号", "产品名称", "单价"},
                                                            {{"G7", "扳手", "十二元"},
                                                             {QVariant(), "", QVariant()},
                                                             {"G8", "钳子", 3.5}}));
    EXPECT_EQ(goods.successes,
              QStringList({"导入成功！行(2)（单价“十二元”不是数字，已按0导入）", "导入成功！行(4)"}));
    EXPECT_EQ(goods.skippedRows, QList<int>{3});
    EXPECT_EQ(goods.skippedText(), QStringLiteral("已跳过空行：第 3 行"));
    EXPECT_EQ(DataColumn("select count(*) from aa_goods where name=''"), QStringList{"0"});

    const QStringList headings{"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "开单日期", "客户名称",
                               "产品编号", "产品名称", "数量", "单价"};
    // The blank row lies between two receipts of one row each. It is skipped without using up a
    // receipt number, so the next one is receipt 2, while skippedRows still counts by sheet row.
    const ImportResult receipts =
        run(ImportKind::ReceiptLines, Sheet(headings, {{1, 0, "下周一", "宏达", "G001", QVariant(), "abc", 2},
                                                       {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                                        QVariant(), QVariant(), QVariant()},
                                                       {1, 0, "2026-12-01", "宏达", "G001", QVariant(), 3, 2}}));
    // Two defaults on one receipt share a single pair of brackets, in the order of date and
    // quantity.
    EXPECT_EQ(receipts.successes,
              QStringList({"导入成功！第(1)笔收据！（开单日期“下周一”不是日期，已按今天导入；数量“abc”不是数字，已按1导入）",
                           "导入成功！第(2)笔收据！"}));
    EXPECT_TRUE(receipts.failures.isEmpty()) << receipts.failures.join('\n').toStdString();
    EXPECT_EQ(receipts.skippedRows, QList<int>{3});
    // The first receipt shows the defaults as stored: the day from settings.now and a quantity of
    // 1.
    EXPECT_EQ(DataRows("/", "select billdate,totalqty from ss_sale order by saleid"),
              QStringList({"2026-12-13/1", "2026-12-01/3"}));
}

// An amount beyond what a receipt holds fails its row or receipt with the
// same message the entry screens give.
TEST_F(Import, AmountsBeyondTheReceiptLimitFail)
{
    // The price is typed as text but is still read as a number, so it fails for its size and is
    // not turned into 0 like a cell that holds no number.
    const ImportResult goods =
        run(ImportKind::Goods, Sheet({"产品编号", "产品名称", "单价"}, {{"G9", "金条", "123456789012345678"}}));
    ASSERT_EQ(goods.failures.size(), 1);
    EXPECT_TRUE(goods.failures[0].startsWith(QStringLiteral("导入失败！行(2)金额超出范围：单价")))
        << goods.failures[0].toStdString();
    // The failure must leave no record behind, not even one with a price of 0.
    EXPECT_EQ(DataColumn("select count(*) from aa_goods where tablecode='G9'"), QStringList{"0"});

    const ImportResult receipts = run(
        ImportKind::ReceiptLines,
        Sheet({"明细行数", "收据模式(0-有明细模式 1-无明细模式)", "客户名称", "产品编号", "产品名称", "数量", "单价"},
              {{1, 0, "宏达", "G001", QVariant(), 1, "100000000000000000000"}}));
    ASSERT_EQ(receipts.failures.size(), 1);
    // The row named here counts within the receipt: its first line is row 1, although it stands in
    // row 2 of the sheet.
    EXPECT_TRUE(receipts.failures[0].contains(QStringLiteral("金额超出范围：第 1 行的单价")))
        << receipts.failures[0].toStdString();
    EXPECT_EQ(DataColumn("select count(*) from ss_sale"), QStringList{"0"});
}
