// Texts with bracket expressions evaluated against the receipt data sets, and
// the display formats of numbers and dates.
#include "report/display_format.h"
#include "report/expression.h"
#include "report/receipt_fixture.h"

#include "core/common/amounts.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// Page 2 of 3 and the time 2024-05-06 07:08:09 are fixed here, so the expected strings can be
// written out. The format serves expressions that bring none of their own, and line is what
// [Line#] prints.
QString Eval(const QString& text, const ReportData& data, const DisplayFormat& format = {}, int line = 1)
{
    const FunctionRegistry functions = ReceiptFunctions();
    // The context holds pointers to the data and the function registry, so both must live until
    // evaluate returns; the registry is therefore a named local.
    EvalContext ctx;
    ctx.data = &data;
    ctx.functions = &functions;
    ctx.line = line;
    ctx.page = 2;
    ctx.totalPages = 3;
    ctx.now = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The key is lower case while the texts write MasterData1, so COUNT and SUM also need the band
    // name to match in any case.
    ctx.bandDataSets.insert("masterdata1", kDetailDataSet);
    return CompiledText::compile(text, true).evaluate(ctx, format, false);
}

} // namespace

TEST(Expression, TextsWithFieldsFunctionsAndFormats)
{
    // 1 × 12.5 + 2 × 25 + 3 × 37.5 = 175
    const ReportData data = fixture::Receipt("SK001", "宁波远航", 3);
    struct Case {
        const char* text;
        QString expected;
    };
    // 1234.567 is rounded to the cent first, hence 伍角柒分 (0.57). FormatFloat of 2.25, which binary
    // holds exactly, must give 2.3: halves go away from zero, where rounding to even would give
    // 2.2. A closing bracket inside quotes does not end the expression.
    const Case cases[] = {
        {"客户：[frxDBDataset1.\"客户名称\"]", "客户：宁波远航"},
        {"[<frxDBDataset1.\"单据编号\">]", "SK001"},
        {"[frxdbdataset1.\"客户名称\"]", "宁波远航"},
        {"[AmtToCN(<frxDBDataset1.\"总金额\">)]", CapitalAmount(175)},
        {"[amttocn(<frxDBDataset1.\"总金额\">)]", CapitalAmount(175)},
        {"[AMTTOCN(1234.567)]", "壹仟贰佰叁拾肆元伍角柒分"},
        {"[NumToCN('7')]", "柒"},
        {"[NumToCN(<frxDBDataset1.\"百\">)]", CapitalDigit(DigitBox(4, 175, QString()))},
        {"[AmtToNum(2,<frxDBDataset1.\"总金额\">)][AmtToNum(1, 175)][AmtToNum(0, 175)]",
         ReportDigitBox(2, 175) + ReportDigitBox(1, 175) + ReportDigitBox(0, 175)},
        {"[AmtToNum(9, 123456789012)]", ReportDigitBox(9, 123456789012.0)},
        {"[AmtToNum(12, 175)]", ""},
        {"[<frxDBDataset1.\"总金额\"> #n%2.2f]", "175.00"},
        {"[<frxDBDataset1.\"总金额\"> * 1000 #n#,##0.00]", "175,000.00"},
        {"[frxDBDataset1.\"收款日期\" #dyyyy年m月d日]", "2024年3月15日"},
        {"[<frxDBDataset1.\"收款日期\"> #dyyyy-mm-dd]", "2024-03-15"},
        {"[frxDBDataset2.\"名称\"]", "办公用品1号"},
        {"[SUM(<frxDBDataset2.\"金额\">, MasterData1)]", "175"},
        {"[COUNT(MasterData1)]行", "3行"},
        {"[IIF(<frxDBDataset1.\"总金额\"> > 100, '大额', '小额')]", "大额"},
        {"['a' + 'b' + 1]", "ab1"},
        {"[(1 + 2) * 3 - 4 / 2]", "7"},
        {"第[Page#]页/共[TotalPages#]页 第[Line#]行", "第2页/共3页 第5行"},
        {"[Date #dyyyy.mm.dd]", "2024.05.06"},
        {"[FormatFloat('0.0', 2.25)]", "2.3"},
        {"[Copy('收款收据', 3, 2)]", "收据"},
        {"['方括号]在文字里']", "方括号]在文字里"},
        // Unknown names and broken expressions print nothing; literal text stays.
        {"A[frxDBDataset1.\"不存在的字段\"]B", "AB"},
        {"A[frxDBDataset9.\"客户名称\"]B", "AB"},
        {"A[NoSuchFunction(1, 2)]B", "AB"},
        {"A[NoSuchVariable]B", "AB"},
        {"A[1 +]B", "AB"},
        {"A[(((]B", "AB"},
        {"A[1/0]B", "AB"},
        {"未闭合的 [frxDBDataset1.\"客户名称\"", "未闭合的 [frxDBDataset1.\"客户名称\""},
        {"没有表达式", "没有表达式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(QString::fromUtf8(c.text), data, {}, 5), c.expected);
    }
}

TEST(Expression, EmptyDataSetsGiveEmptyFields)
{
    // The template preview of a style shows the template without a receipt.
    RowSet master = fixture::Master("x", "y", 1);
    RowSet lines = fixture::Lines({});
    // Assigning the same columns without rows keeps the field names known but leaves no row to
    // read. Fields then print nothing, while a sum over no rows is still the number 0.
    master.assign(master.columns(), {});
    const ReportData data = ReceiptData(master, lines);
    EXPECT_EQ(Eval("客户：[frxDBDataset1.\"客户名称\"]", data), "客户：");
    EXPECT_EQ(Eval("[SUM(<frxDBDataset2.\"金额\">)]", data), "0");
}

TEST(Expression, ObjectFormatAppliesToExpressionsWithoutTheirOwn)
{
    const ReportData data = fixture::Receipt("SK001", "宁波远航", 1);
    DisplayFormat money{FormatKind::Number, "%2.2f", "."};
    // The receipt has one line of 12.5. The first field takes the object's format and prints
    // 12.50; the second brings #n0, which wins, and the half rounds up to 13.
    EXPECT_EQ(Eval("￥[frxDBDataset1.\"总金额\"] / [frxDBDataset1.\"总金额\" #n0]", data, money), "￥12.50 / 13");
}

TEST(DisplayFormat, Numbers)
{
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    // 2.675 is stored slightly below its decimal value, so rounding the binary number would give
    // 2.67; the expected 2.68 needs rounding by the decimal digits. Width 10 pads the seven
    // characters of 1234.50 with three spaces. Semicolons part the patterns for positive, negative
    // and zero values, and -0.001 must lose its sign once it rounds to zero.
    const Case cases[] = {
        {1234.5, "%2.2f", "1234.50"},     {1234.5, "%10.2f", "   1234.50"}, {1234567.891, "%.2n", "1,234,567.89"},
        {-1234.5, "%2.2n", "-1,234.50"},  {2.675, "%2.2f", "2.68"},          {12.3, "%d", "12"},
        {1234.5, "#,##0.00", "1,234.50"}, {0.5, "#,##0.00", "0.50"},         {3, "0.##", "3"},
        {3.14159, "0.##", "3.14"},        {7, "000", "007"},                 {1234.5, "￥#,##0.00元", "￥1,234.50元"},
        {-5, "0.00;(0.00)", "(5.00)"},    {0, "0.00;-0.00;零", "零"},         {-0.001, "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatNumber(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(FormatNumber(1234.5, "%2.2f", ","), "1234,50");
}

TEST(DisplayFormat, DatesAndPlainValues)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // mm is the month, but after the hour it is the minutes: in "yyyy-mm-dd hh:mm" the first
    // prints 03 and the second 07. Quoted text is copied as it is.
    const Case cases[] = {{"yyyy-mm-dd", "2024-03-05"},        {"yyyy年m月d日", "2024年3月5日"},
                          {"yy/mm/dd", "24/03/05"},           {"hh:nn:ss", "14:07:09"},
                          {"yyyy-mm-dd hh:mm", "2024-03-05 14:07"}, {"dddd", "星期二"},
                          {"'日期：'yyyy", "日期：2024"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(t, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(PlainText(24.0), "24");
    EXPECT_EQ(PlainText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(PlainText(QVariant()), "");
    EXPECT_EQ(FormatValue("不是日期", {FormatKind::DateTime, "yyyy", "."}), "不是日期");
    EXPECT_EQ(FormatValue("12.5", {FormatKind::Number, "%2.2f", "."}), "12.50");
}

TEST(DisplayFormat, DateTextsOfEveryShapeAreRead)
{
    struct Case {
        const char* text;
        QDateTime expected; // invalid: not a date, shown as it is
    };
    // A date alone reads as midnight, and outer spaces, slashes, single digits, a T or missing
    // seconds are accepted. Refused are days and hours that do not exist, digits without
    // separators, and a sign or hex prefix that a lenient number parser could let through.
    const Case cases[] = {
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-03-05 14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {" 2024-03-05 ", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-03-05 14:07", QDateTime(QDate(2024, 3, 5), QTime(14, 7))},
        {"2024/03/05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-3-5", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-03-05T14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"2024-02-30", {}},
        {"2024-03-05 25:00:00", {}},
        {"-024-03-05", {}},
        {"2024-0x-05", {}},
        {"20240305", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        const QDateTime read = ToDateTime(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected);
        }
    }
}

TEST(Expression, AnAggregateInsideAnAggregateIsRefusedWithItsReason)
{
    const ReportData data = fixture::Receipt("SK001", "宁波远航", 10);
    const QString amount = QStringLiteral("<frxDBDataset2.\"金额\">");
    // Eight levels over ten lines took minutes; now it is refused as written.
    QString nested = amount;
    // If each level ran its argument once per line, eight levels over ten lines would read the
    // amount 10^8 times, so the refusal has to come before any evaluation.
    for (int i = 0; i < 8; ++i)
        nested = "SUM(" + nested + ")";
    // Aggregates side by side are allowed; only nesting is refused. It must be found through other
    // functions too: the fourth source has its COUNT in the condition of an IIF inside a
    // lower-case sum.
    const struct {
        QString source;
        bool valid;
    } cases[] = {
        {"SUM(" + amount + ")", true},
        {"SUM(" + amount + ") + COUNT(MasterData1)", true},
        {"SUM(SUM(" + amount + "))", false},
        {"sum(IIF(COUNT(MasterData1) > 1, " + amount + ", 0))", false},
        {nested, false},
    };
    for (const auto& c : cases) {
        const Expression e = Expression::parse(c.source);
        EXPECT_EQ(e.isValid(), c.valid) << c.source.toStdString();
        if (!c.valid) {
            // The fragment says "cannot be written inside another", so the error must give this
            // reason and not a general syntax message.
            EXPECT_TRUE(e.error().contains("不能写在另一个")) << e.error().toStdString();
        }
    }
    // In a text it prints nothing, like every broken expression, and ends at once.
    EXPECT_EQ(Eval("合计：[" + nested + "]元", data), "合计：元");
}
