/*
 * Runs FoldTypedNumber over pairs of typed and expected text: full-width digits, signs, brackets
 * and spaces become ASCII, words stay.
 */
#include "core/common/typed_numbers.h"

#include <gtest/gtest.h>

TEST(TypedNumbers, FullWidthFormsAndTheIdeographicStopReadAsAscii)
{
    const struct {
        const char* typed;
        const char* read;
    } cases[] = {
        {"１２．５", "12.5"},         {"3。5", "3.5"},           {"－３", "-3"},
        {"＋７", "+7"},               {"（２＋１）＊３", "(2+1)*3"}, {"１２／４", "12/4"},
        {"１，２３４", "1,234"},      {"１ｅ３", "1e3"},          {"　１２　", " 12 "},
        {"12.5", "12.5"},             {"", ""},
        // Nothing else changes: no word, no other Chinese punctuation.
        {"螺丝", "螺丝"},             {"3、5", "3、5"},           {"×÷", "×÷"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const QString read = FoldTypedNumber(typed);
        EXPECT_EQ(read, QString::fromUtf8(c.read)) << c.typed;
        // Each character is replaced by exactly one, so positions in the text still hold: "１２．５"
        // and "12.5" are both 4 long.
        EXPECT_EQ(read.size(), typed.size()) << c.typed;
    }
}
