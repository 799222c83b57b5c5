#include "core/receipts/amount_settings.h"
#include "core/common/amounts.h"
#include "core/state/app_state.h"

#include <gtest/gtest.h>

TEST(AmountSettings, FollowTheLoadedSettings)
{
    App().amtUnit = QStringLiteral("￥");
    App().amtPoint = 1;
    // 1234.5 boxes right to left: 0 5 4 3 2 1 and the unit after the highest digit.
    const char* expected[] = {"0", "5", "4", "3", "2", "1", "￥", ""};
    for (int position = 0; position < 8; ++position)
        EXPECT_EQ(DigitBox(position, 1234.5), QString::fromUtf8(expected[position])) << kDigitBoxColumns[position];
    EXPECT_EQ(AmountText(2.25), QStringLiteral("2.3"));
    App().amtUnit.clear();
    App().amtPoint = 0;
    EXPECT_EQ(DigitBox(6, 1234.5), QString());
    EXPECT_EQ(AmountText(2.5), QStringLiteral("3"));
}
