/*
 * Checks the arithmetic and number texts behind the grids: footer summaries, display formats,
 * price formats and the calculator's expressions. Values are fed one at a time into a
 * SummaryAccumulator, whose optional result is empty where there is nothing to show, and
 * SummaryText or FormatDisplayNumber turns a number into text. Each test is a table of cases and
 * needs no database.
 */
#include "core/grids/summaries.h"

#include <gtest/gtest.h>

TEST(GridSummaries, KindsOverMixedValues)
{
    // Three values are numbers, counting the text "10", so the sum is 3.5 + 10 - 2 = 11.5 and the
    // average 11.5 / 3. The count is 4 because "abc" is counted although it adds nothing to the
    // sum; the two null values are left out everywhere.
    const QVector<QVariant> values{QVariant(3.5), QVariant(QStringLiteral("10")), QVariant(), QVariant(QString()),
                                   QVariant(-2), QVariant(QStringLiteral("abc"))};
    struct Case {
        int code;
        std::optional<double> expected;
    } cases[] = {
        {0, 11.5 / 3}, {1, 4.0}, {2, 10.0}, {3, -2.0}, {4, std::nullopt}, {5, 11.5}, {6, std::nullopt},
    };
    for (const Case& c : cases) {
        SummaryAccumulator acc(SummaryKindOf(c.code));
        for (const QVariant& v : values)
            acc.add(v);
        // Whether a result exists is asserted first, as reading an empty optional is undefined.
        const auto r = acc.result();
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.code;
        if (r) {
            EXPECT_DOUBLE_EQ(*r, *c.expected) << c.code;
        }
    }
}

// An average of no rows would divide by zero and an extreme would have no value to name, so these
// stay empty.
TEST(GridSummaries, NoRowsGiveZeroCountAndSumButNoExtremes)
{
    for (SummaryKind kind : {SummaryKind::Average, SummaryKind::Max, SummaryKind::Min})
        EXPECT_FALSE(SummaryAccumulator(kind).result().has_value());
    EXPECT_EQ(SummaryAccumulator(SummaryKind::Count).result(), 0.0);
    EXPECT_EQ(SummaryAccumulator(SummaryKind::Sum).result(), 0.0);
}

TEST(GridDisplayFormats, PlaceholdersSeparatorsAndLiterals)
{
    // A 0 forces a digit and a # drops it, so 0.5 gives ".5" with "#.##". Rounding may carry into
    // a new digit, as 999.999 does. The part after a semicolon serves negative numbers and
    // replaces the minus sign, and -0.001 rounded to zero shows none. A format without
    // placeholders is shown as it stands.
    struct Case {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0, "#,##0.00", "0.00"},
        {0.5, "#.##", ".5"},
        {12.5, "0.##", "12.5"},
        {12, "0.##", "12"},
        {999.999, "0.00", "1000.00"},
        {42, "合计", "合计"},
        {42, "小计", "小计"},
        {1500, "合计：#,##0.00元", "合计：1,500.00元"},
        {-3, "0.0;(0.0)", "(3.0)"},
        {7, "000", "007"},
        {-0.001, "0.00", "0.00"},
        {2.5, "", "2.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDisplayNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.value << " " << c.format;
    // Without a format a count has no decimals and a sum has two.
    EXPECT_EQ(SummaryText(SummaryKind::Count, 12, {}), QStringLiteral("12"));
    EXPECT_EQ(SummaryText(SummaryKind::Sum, 12, {}), QStringLiteral("12.00"));
    EXPECT_EQ(SummaryText(SummaryKind::Count, 12, QStringLiteral("合计")), QStringLiteral("合计"));
}

// Operators of equal rank work from the left: 10-2-3 is 5 and 8/2/2 is 2. Division by zero and
// incomplete input give no result. Full-width digits, brackets and operators are read like plain
// ones and "。" as the decimal point, but "×" is not an operator.
TEST(GridCalculator, Arithmetic)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"12", 12.0},     {"1+2*3", 7.0},      {"(1+2)*3", 9.0}, {" -4 / 2 ", -2.0}, {"2.5*4", 10.0},
        {"10-2-3", 5.0},  {"8/2/2", 2.0},      {"1/0", std::nullopt}, {"1+", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"(1", std::nullopt}, {"--3", 3.0},
        // Typed through a Chinese input method.
        {"（１＋２）＊３", 9.0}, {"3。5×2", std::nullopt}, {"3。5*2", 7.0}, {"１２／４", 3.0},
    };
    for (const Case& c : cases) {
        const auto r = EvaluateArithmetic(QString::fromUtf8(c.text));
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.text;
        if (r) {
            EXPECT_DOUBLE_EQ(*r, *c.expected) << c.text;
        }
    }
}

// Prices keep the decimals they have (up to six) whatever their format says;
// other numbers of the same format do not.
TEST(GridDisplayFormats, PricesShowTheirOwnDecimals)
{
    struct Case {
        double value;
        const char* format;
        int decimals;
        const char* price;
        const char* plain;
    };
    // The decimals argument is a minimum for prices: 3.3 is padded to "3.30", 3.337 keeps its
    // third digit and 3.1234567 is rounded at the sixth. Separators and literal text of the format
    // still apply, as "12.26元" shows.
    const Case cases[] = {
        {3.337, "#,##0.00", 2, "3.337", "3.34"},
        {3.3, "#,##0.00", 2, "3.30", "3.30"},
        {3.1234567, "#,##0.00", 2, "3.123457", "3.12"},
        {1234.5, "#,##0.00", 2, "1,234.50", "1,234.50"},
        {-3.337, "#,##0.00", 2, "-3.337", "-3.34"},
        {3.337, "", 2, "3.337", "3.337"},
        {3.3, "", 2, "3.30", "3.3"},
        {12.26, "0.0元", 1, "12.26元", "12.3元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatPriceNumber(c.value, QString::fromUtf8(c.format), c.decimals), QString::fromUtf8(c.price));
        EXPECT_EQ(FormatDisplayNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.plain));
    }
}
