#include "core/common/amounts.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>


namespace {

// Decodes as UTF-8 whatever the locale, so expected Chinese text can stay in plain char tables.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// NaN is unequal even to itself, so its results are tested with std::isnan or as empty text, not
// with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// RoundAmount

struct RoundCase {
    double amount;
    double expected;
};

TEST(RoundAmount, RoundsToCentsWithHalvesAwayFromZero)
{
    // Take 1.005: times 100 it comes out just under 100.5, the extra 1e-9 lifts it over the half,
    // and 101 cents give 1.01. For 0.004999999 the product 0.4999999 is 1e-7 short of the half,
    // more than that allowance, so the result is 0. Negative amounts mirror this, so the allowance
    // has to follow the sign.
    const RoundCase cases[] = {
        {24.0, 24.0},
        {1234.567, 1234.57},
        {1234.564, 1234.56},
        {-1234.567, -1234.57},
        // Exact binary halves go away from zero in both directions.
        {0.125, 0.13},
        {-0.125, -0.13},
        {1.375, 1.38},
        // Stored just below the half, still rounded up thanks to the extra 1e-9.
        {2.675, 2.68},
        {-2.675, -2.68},
        {1.005, 1.01},
        {1.015, 1.02},
        {9999.995, 10000.0},
        {0.005, 0.01},
        {-0.005, -0.01},
        // Below the half.
        {0.004, 0.0},
        {1.0049999, 1.0},
        // The hair: x*100 within 1e-9 of the half rounds up, further away does not.
        {0.0049999999995, 0.01},
        {0.004999999, 0.0},
        {-0.0049999999995, -0.01},
        {-0.004999999, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundAmount(c.amount), c.expected) << "amount " << c.amount;
}

TEST(RoundAmount, ZeroIsNeverNegative)
{
    for (double amount : {0.0, -0.0, -0.004, 0.004, -0.0000001, -1e-300}) {
        const double r = RoundAmount(amount);
        EXPECT_EQ(r, 0.0) << "amount " << amount;
        // -0.0 compares equal to 0.0, so the check above cannot see a negative zero; the sign bit
        // can.
        EXPECT_FALSE(std::signbit(r)) << "amount " << amount;
    }
}

// The comparison is exact because these values must come back untouched; scaling by 100 and back
// could alter the last bit.
TEST(RoundAmount, LeavesWholeHugeAndNonFiniteValuesAlone)
{
    // Beyond 2^53 every double is a whole number: nothing to round.
    for (double amount : {9007199254740992.0, 1e17, -1e17, 1e19, 1e300})
        EXPECT_EQ(RoundAmount(amount), amount);
    EXPECT_EQ(RoundAmount(kInf), kInf);
    EXPECT_EQ(RoundAmount(-kInf), -kInf);
    EXPECT_TRUE(std::isnan(RoundAmount(kNaN)));
}

// ---------------------------------------------------------------------------
// CapitalAmount

struct CapitalCase {
    double amount;
    const char* expected;
};

TEST(CapitalAmount, DocumentedExamples)
{
    // 整 closes the text when both 角 and 分 are zero, so 24 ends in 元整 but 24.5 in 伍角. A zero 角
    // before a non-zero 分 is written as 零 after a yuan part: 24.05 gives 元零伍分, while 0.05 has no
    // yuan part and is just 伍分.
    const CapitalCase cases[] = {
        {0, "零元整"},
        {24, "贰拾肆元整"},
        {24.5, "贰拾肆元伍角"},
        {24.05, "贰拾肆元零伍分"},
        {10.05, "壹拾元零伍分"},
        {0.5, "伍角"},
        {0.05, "伍分"},
        {105, "壹佰零伍元整"},
        {1005, "壹仟零伍元整"},
        {10500, "壹万零伍佰元整"},
        {100000, "壹拾万元整"},
        {1000001, "壹佰万零壹元整"},
        {100000001, "壹亿零壹元整"},
        {1234.567, "壹仟贰佰叁拾肆元伍角柒分"},
        {-24, "负贰拾肆元整"},
        {-0.5, "负伍角"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalAmount(c.amount), U(c.expected)) << "amount " << c.amount;
}

TEST(CapitalAmount, RoundsBeforeWriting)
{
    // The sign is decided after rounding: -0.004 becomes plain zero without 负, -0.005 becomes one
    // cent and keeps it. Carries may reach a new position, as 9999.995 turns into 10000 and is
    // written with 万.
    const CapitalCase cases[] = {
        {-0.004, "零元整"},
        {0.004, "零元整"},
        {-0.0, "零元整"},
        {0.005, "壹分"},
        {-0.005, "负壹分"},
        {2.675, "贰元陆角捌分"},
        {-2.675, "负贰元陆角捌分"},
        {1.999, "贰元整"},
        {9999.995, "壹万元整"},
        {0.0049999999995, "壹分"},
        {0.004999999, "零元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalAmount(c.amount), U(c.expected)) << "amount " << c.amount;
}

TEST(CapitalAmount, JiaoAndFen)
{
    // Zeros at the end of the yuan part leave no 零 of their own: 1000.5 is 壹仟元伍角. The 零 in 100.05
    // stands for its empty 角.
    const CapitalCase cases[] = {
        {0.1, "壹角"},
        {0.01, "壹分"},
        {0.55, "伍角伍分"},
        {0.99, "玖角玖分"},
        {1.1, "壹元壹角"},
        {5.05, "伍元零伍分"},
        {5.5, "伍元伍角"},
        {100.05, "壹佰元零伍分"},
        {1000.5, "壹仟元伍角"},
        {-0.05, "负伍分"},
        {-7.07, "负柒元零柒分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalAmount(c.amount), U(c.expected)) << "amount " << c.amount;
}

TEST(CapitalAmount, ZerosInsideTheIntegerPart)
{
    // Zeros between two digits shrink to one 零 and zeros at the end vanish: 1001 is 壹仟零壹, 1100 is
    // 壹仟壹佰. Across 万, compare 100100 with 101000: in the first the zeros go on below the 万 digit
    // and 零 is written, in the second the run ends on that digit and 壹仟 follows directly.
    const CapitalCase cases[] = {
        {1, "壹元整"},
        {10, "壹拾元整"},
        {1001, "壹仟零壹元整"},
        {1010, "壹仟零壹拾元整"},
        {1100, "壹仟壹佰元整"},
        {9999, "玖仟玖佰玖拾玖元整"},
        // 万 is written when its group of four holds a digit.
        {10000, "壹万元整"},
        {110000, "壹拾壹万元整"},
        {101000, "壹拾万壹仟元整"},
        {100100, "壹拾万零壹佰元整"},
        {10001000, "壹仟万壹仟元整"},
        {10000100, "壹仟万零壹佰元整"},
        {12345678, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元整"},
        // Zeros running across the 万 boundary give one 零 ...
        {100010000, "壹亿零壹万元整"},
        // ... unless the run ends on the 万 digit itself: the group word is
        // dropped with it and the next digit follows directly (the short form
        // the banking rules allow, as in 壹拾万柒仟 for 107000).
        {100001000, "壹亿壹仟元整"},
        {107000, "壹拾万柒仟元整"},
        {1680.32, "壹仟陆佰捌拾元叁角贰分"},
        {1000000000, "壹拾亿元整"},
        {20000000000.5, "贰佰亿元伍角"},
        {100000000000, "壹仟亿元整"},
        {-100000001.01, "负壹亿零壹元零壹分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalAmount(c.amount), U(c.expected)) << "amount " << c.amount;
}

TEST(CapitalAmount, HighPositionsUpToTwentyDigits)
{
    // 1e19 has twenty integer digits, the widest amount in this table; 1e20 has one more and gives
    // empty text in the next test.
    const CapitalCase cases[] = {
        {1e12, "壹万亿元整"},
        {1e13, "壹拾万亿元整"},
        {1e14, "壹佰万亿元整"},
        {1e16, "壹亿亿元整"},
        // Positions 18..20 continue the group of four that 亿亿 opens.
        {1e17, "壹拾亿亿元整"},
        {1e18, "壹佰亿亿元整"},
        {1e19, "壹仟亿亿元整"},
        {-1e19, "负壹仟亿亿元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalAmount(c.amount), U(c.expected)) << "amount " << c.amount;
}

// Empty text is the failure result and cannot be mistaken for zero, which is written 零元整.
TEST(CapitalAmount, UnwritableAmountsGiveEmptyText)
{
    // 21 or more integer digits, and things that are not numbers at all.
    for (double amount : {1e20, -1e20, 123456789012345678901.0, 1e25, 1e30, 1e300,
                          std::numeric_limits<double>::max(), kInf, -kInf, kNaN})
        EXPECT_TRUE(CapitalAmount(amount).isEmpty()) << "amount " << amount;
}

TEST(CapitalAmount, NegativeIsMinusSignInFrontOfThePositiveText)
{
    // A fixed seed repeats the same amounts on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937_64 rng(20240601);
    // Starts at one cent because zero takes no 负; the top value is 999999999.99 yuan.
    std::uniform_int_distribution<long long> cents(1, 99999999999LL);
    const QString minus = U("负");
    for (int i = 0; i < 2000; ++i) {
        const double amount = static_cast<double>(cents(rng)) / 100.0;
        EXPECT_EQ(CapitalAmount(-amount), minus + CapitalAmount(amount)) << "amount " << amount;
    }
}

// Rounding beforehand must make no difference, so a caller may pass the raw or the rounded amount.
TEST(CapitalAmount, DependsOnlyOnTheRoundedAmount)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> any(-1e9, 1e9);
    for (int i = 0; i < 2000; ++i) {
        const double amount = any(rng);
        EXPECT_EQ(CapitalAmount(amount), CapitalAmount(RoundAmount(amount))) << "amount " << amount;
    }
}

TEST(CapitalAmount, UsesOnlyCapitalNumeralsAndUnitWords)
{
    const QString allowed = U("零壹贰叁肆伍陆柒捌玖元拾佰仟万亿角分整负");
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> any(-1e15, 1e15);
    for (int i = 0; i < 2000; ++i) {
        const double amount = any(rng);
        const QString text = CapitalAmount(amount);
        // Needed before the loop, which would pass on empty text without checking a character.
        // Amounts below 1e15 fit the twenty digits, so empty text is wrong here.
        ASSERT_FALSE(text.isEmpty()) << "amount " << amount;
        for (QChar ch : text)
            ASSERT_TRUE(allowed.contains(ch)) << "amount " << amount << " text " << text.toStdString();
        // Never two 零 in a row, never a trailing 零.
        EXPECT_FALSE(text.contains(U("零零"))) << text.toStdString();
        EXPECT_FALSE(text.endsWith(U("零"))) << text.toStdString();
    }
}

// ---------------------------------------------------------------------------
// CapitalDigit

struct DigitCase {
    const char* character;
    const char* expected;
};

TEST(CapitalDigit, MapsDigitsAndMinusEverythingElseIsZero)
{
    // The whole text has to match, not its first character: "12" and "5 " give 零. The result 零
    // therefore does not prove that the input was a zero.
    const DigitCase cases[] = {
        {"0", "零"}, {"1", "壹"}, {"2", "贰"}, {"3", "叁"}, {"4", "肆"},
        {"5", "伍"}, {"6", "陆"}, {"7", "柒"}, {"8", "捌"}, {"9", "玖"},
        {"-", "负"},
        // Not a single digit or minus.
        {"", "零"}, {"¥", "零"}, {"$", "零"}, {".", "零"}, {" ", "零"}, {"a", "零"},
        {"+", "零"}, {"12", "零"}, {"-1", "零"}, {"5 ", "零"}, {"５", "零"}, {"伍", "零"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalDigit(U(c.character)), U(c.expected)) << "character '" << c.character << "'";
}

// ---------------------------------------------------------------------------
// DigitBox

struct BoxCase {
    // Goes to the left of the highest digit and of any minus sign, one character per box until the
    // last box.
    const char* amtUnit;
    double amount;
    const char* boxes[14]; // positions 0 (分) .. 13 (仟亿 and further left)
};

TEST(DigitBox, EveryPosition)
{
    // Each row is the unit, sign and two-decimal text without its point, dealt out from the right.
    // ¥-1234.50 becomes ¥-123450, so position 0 gets the final 0, position 6 the minus and
    // position 7 the unit. Position 13 takes all that is left: ¥-9876543210987650 loses its 13
    // rightmost digits to the lower boxes and keeps ¥-987.
    const BoxCase cases[] = {
        // The documented example: ¥1234.50.
        {"¥", 1234.5, {"0", "5", "4", "3", "2", "1", "¥", "", "", "", "", "", "", ""}},
        // No unit: the box left of the highest digit stays empty.
        {"", 1234.5, {"0", "5", "4", "3", "2", "1", "", "", "", "", "", "", "", ""}},
        // Negative: the "-" sits between the unit and the highest digit.
        {"¥", -1234.5, {"0", "5", "4", "3", "2", "1", "-", "¥", "", "", "", "", "", ""}},
        {"", -1234.5, {"0", "5", "4", "3", "2", "1", "-", "", "", "", "", "", "", ""}},
        // Zero and amounts below one yuan still fill 分, 角 and 元.
        {"¥", 0, {"0", "0", "0", "¥", "", "", "", "", "", "", "", "", "", ""}},
        {"", 0.07, {"7", "0", "0", "", "", "", "", "", "", "", "", "", "", ""}},
        {"", -0.004, {"0", "0", "0", "", "", "", "", "", "", "", "", "", "", ""}},
        // Rounded like the capital text.
        {"", 2.675, {"8", "6", "2", "", "", "", "", "", "", "", "", "", "", ""}},
        {"", 9999.995, {"0", "0", "0", "0", "0", "0", "1", "", "", "", "", "", "", ""}},
        // Eleven integer digits: the unit alone in 仟亿.
        {"¥", 12345678901.23,
         {"3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1", "¥"}},
        // Twelve integer digits: 仟亿 holds its digit; with a unit, two characters.
        {"", 123456789012.34,
         {"4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        {"¥", 123456789012.34,
         {"4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "¥1"}},
        // Further left still: everything beyond 佰亿 goes to the last box.
        {"¥", -98765432109876.5,
         {"0", "5", "6", "7", "8", "9", "0", "1", "2", "3", "4", "5", "6", "¥-987"}},
        // A unit of several characters takes as many boxes.
        {"RMB", 5, {"0", "0", "5", "B", "M", "R", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        for (int position = 0; position < 14; ++position) {
            EXPECT_EQ(DigitBox(position, c.amount, U(c.amtUnit)), U(c.boxes[position]))
                << "unit '" << c.amtUnit << "' amount " << c.amount << " position " << position;
        }
    }
}

TEST(DigitBox, OutOfRangePositionsAndUnwritableAmountsAreEmpty)
{
    // The amount is writable, so the empty result comes from the position alone.
    for (int position : {-100, -1, 14, 15, 1000})
        EXPECT_TRUE(DigitBox(position, 1234.5, U("¥")).isEmpty()) << "position " << position;
    for (double amount : {kNaN, kInf, -kInf})
        for (int position = 0; position < 14; ++position)
            EXPECT_TRUE(DigitBox(position, amount, U("¥")).isEmpty()) << "amount " << amount;
}

TEST(DigitBox, BoxesSpellTheAmountWithTwoDecimals)
{
    // Read from 仟亿 down to 分, the boxes are the amount text without its point.
    std::mt19937_64 rng(3);
    // Three decimals make the boxes and AmountText round alike. With up to twelve integer digits,
    // a negative amount can put its sign and a digit together in the last box, so the join must
    // not assume one character per box.
    std::uniform_int_distribution<long long> thousandths(-999999999999999LL, 999999999999999LL);
    for (int i = 0; i < 2000; ++i) {
        const double amount = static_cast<double>(thousandths(rng)) / 1000.0;
        QString joined;
        for (int position = 13; position >= 0; --position)
            joined += DigitBox(position, amount, QString());
        EXPECT_EQ(joined, AmountText(amount, 2).remove(QLatin1Char('.'))) << "amount " << amount;
    }
}

// ---------------------------------------------------------------------------
// ReportDigitBox

struct ReportBoxCase {
    double amount;
    const char* boxes[10]; // positions 0 (分) .. 9 (仟万 and further left)
};

TEST(ReportDigitBox, EveryPosition)
{
    // Works like DigitBox without a unit, but the collecting box is already position 9. For
    // 123456789012.34 the nine lower boxes take 678901234 and the last one holds 12345.
    const ReportBoxCase cases[] = {
        {1234.5, {"0", "5", "4", "3", "2", "1", "", "", "", ""}},
        {0, {"0", "0", "0", "", "", "", "", "", "", ""}},
        {-5, {"0", "0", "5", "-", "", "", "", "", "", ""}},
        {2.675, {"8", "6", "2", "", "", "", "", "", "", ""}},
        {12345678.9, {"0", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        // Everything from 仟万 leftwards lands in the last box.
        {123456789012.34, {"4", "3", "2", "1", "0", "9", "8", "7", "6", "12345"}},
        {-12345678.9, {"0", "9", "8", "7", "6", "5", "4", "3", "2", "-1"}},
    };
    for (const auto& c : cases) {
        for (int position = 0; position < 10; ++position) {
            EXPECT_EQ(ReportDigitBox(position, c.amount), U(c.boxes[position]))
                << "amount " << c.amount << " position " << position;
        }
    }
}

TEST(ReportDigitBox, OutOfRangePositionsAndUnwritableAmountsAreEmpty)
{
    // 10, 11 and 13 are valid in DigitBox, and this amount has digits there, so the test catches a
    // limit shared by mistake.
    for (int position : {-1, 10, 11, 13, 100})
        EXPECT_TRUE(ReportDigitBox(position, 123456789012.34).isEmpty()) << "position " << position;
    for (double amount : {kNaN, kInf, -kInf})
        for (int position = 0; position < 10; ++position)
            EXPECT_TRUE(ReportDigitBox(position, amount).isEmpty()) << "amount " << amount;
}

TEST(ReportDigitBox, MatchesDigitBoxWithoutUnitBelowTheLastBox)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> any(-1e13, 1e13);
    for (int i = 0; i < 1000; ++i) {
        const double amount = any(rng);
        // Stops before position 9, where this function gathers the remaining digits while DigitBox
        // still gives one per box.
        for (int position = 0; position < 9; ++position)
            EXPECT_EQ(ReportDigitBox(position, amount), DigitBox(position, amount, QString()))
                << "amount " << amount << " position " << position;
    }
}

// ---------------------------------------------------------------------------
// AmountText

struct TextCase {
    double amount;
    // 0 to 6 is the number of decimals; the other settings tested, negative or above 6, write the
    // number unrounded.
    int amtPoint;
    const char* expected;
};

TEST(AmountText, FixedDecimalsRoundHalvesAwayFromZero)
{
    // The sign goes when nothing but zeros remains: -0.4 with no decimals is "0", -0.004 with two
    // is "0.00". Unlike the capital text, 1e20 is still written here, and without an exponent.
    const TextCase cases[] = {
        {24, 0, "24"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.4, 0, "0"},
        {-0.4, 0, "0"},
        {24.25, 1, "24.3"},
        {-24.25, 1, "-24.3"},
        {24, 1, "24.0"},
        {24, 2, "24.00"},
        {2.675, 2, "2.68"},
        {-2.675, 2, "-2.68"},
        {0.125, 2, "0.13"},
        {0.1 + 0.2, 2, "0.30"},
        {3 * 10.5, 2, "31.50"},
        {-0.004, 2, "0.00"},
        {0.05, 2, "0.05"},
        {1.0005, 3, "1.001"},
        {1, 3, "1.000"},
        {1.00005, 4, "1.0001"},
        {1, 4, "1.0000"},
        {1.000005, 5, "1.00001"},
        {1, 5, "1.00000"},
        {0.1234565, 6, "0.123457"},
        {1, 6, "1.000000"},
        {1234567.891, 2, "1234567.89"},
        {1e20, 2, "100000000000000000000.00"},
        {-1e20, 0, "-100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountText(c.amount, c.amtPoint), U(c.expected))
            << "amount " << c.amount << " amtPoint " << c.amtPoint;
}

TEST(AmountText, OtherSettingsWriteTheNumberUnrounded)
{
    // Expects the shortest decimal text, not the stored binary expansion, so 2.675 stays 2.675.
    // Small values must not switch to exponent form, and negative zero loses its sign.
    const TextCase cases[] = {
        {0.5, -1, "0.5"},
        {24, -1, "24"},
        {2.675, -1, "2.675"},
        {1234.5678, -1, "1234.5678"},
        {-0.125, -1, "-0.125"},
        {1000000, -1, "1000000"},
        {0, -1, "0"},
        {-0.0, -1, "0"},
        {0.0000001, -1, "0.0000001"},
        {2.675, 7, "2.675"},
        {2.675, 99, "2.675"},
        {2.675, -5, "2.675"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountText(c.amount, c.amtPoint), U(c.expected))
            << "amount " << c.amount << " amtPoint " << c.amtPoint;
}

TEST(AmountText, ReadsBackAsTheRoundedAmount)
{
    // The entry screens take AmountText back as a number: with two decimals it
    // must be RoundAmount's value, without rounding the value itself.
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> any(-1e9, 1e9);
    for (int i = 0; i < 2000; ++i) {
        const double amount = any(rng);
        bool ok = false;
        EXPECT_DOUBLE_EQ(AmountText(amount, 2).toDouble(&ok), RoundAmount(amount)) << "amount " << amount;
        EXPECT_TRUE(ok);
        // Compared exactly, unlike the line with two decimals: unrounded text has to carry enough
        // digits to give back the very same double.
        EXPECT_EQ(AmountText(amount, -1).toDouble(&ok), amount) << "amount " << amount;
        EXPECT_TRUE(ok);
    }
}

TEST(AmountText, UnwritableAmountsGiveEmptyText)
{
    // Covers both branches: 0, 2 and 6 round, -1 and 7 do not.
    for (int amtPoint : {-1, 0, 2, 6, 7})
        for (double amount : {kNaN, kInf, -kInf})
            EXPECT_TRUE(AmountText(amount, amtPoint).isEmpty()) << "amtPoint " << amtPoint;
}

} // namespace

// A price shows the decimals it has, at least the configured ones and at most
// six: 3 x 3.337 is 10.01 on paper only when the price reads 3.337.
TEST(PriceText, ShowsThePriceWithTheDecimalsItHas)
{
    struct Case {
        double price;
        int amtPoint;
        const char* text;
    };
    const Case cases[] = {
        {3.337, 2, "3.337"},      {3.3, 2, "3.30"},       {3.1234567, 2, "3.123457"}, {3, 2, "3.00"},
        {3, 0, "3"},              {3.3, 0, "3.3"},        {-3.337, 2, "-3.337"},       {0.0000004, 2, "0.00"},
        {0.0000005, 2, "0.000001"}, {12.5, 4, "12.5000"}, {2.675, 2, "2.675"},        {3.337, 9, "3.337000"},
        {123456789.123456, 2, "123456789.123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(PriceText(c.price, c.amtPoint), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(PriceDecimals(std::nan(""), 2), 2);
}
