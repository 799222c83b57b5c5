#include "core/db/load_rows.h"
#include "core/receipts/receipt_entry.h"
#include "ui/state/app.h"
#include "core/state/settings.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

// The amount format of the stored settings reaches a posted receipt line: its
// amount takes the configured decimals and its digit boxes the configured unit.
TEST(AmountSettings, PostedLinesFollowTheStoredFormat)
{
    TestDatabases dbs;
    struct Case {
        const char* unit;
        const char* decimals;
        double expectedAmount;
        const char* expectedBoxes[8]; // f1 … w1 of the posted amount, then the box left of it
    };
    const Case cases[] = {
        {"￥", "1", 1234.5, {"0", "5", "4", "3", "2", "1", "￥", ""}},
        {"", "0", 1234, {"0", "0", "4", "3", "2", "1", "", ""}},
    };
    const char* columns[] = {"f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1"};
    for (const Case& c : cases) {
        dbs.execData(QStringLiteral("update xt_accountset set cfgvalues='%1' where cfgkey='amtunit';"
                                    "update xt_accountset set cfgvalues='%2' where cfgkey='amtpoint';")
                         .arg(QString::fromUtf8(c.unit), QString::fromUtf8(c.decimals)));
        ASSERT_TRUE(LoadSettings().isOk());
        RowSet lines;
        ASSERT_TRUE(LoadRows(App().database, lines, QueryMode::Plain, "ss_saledetail a", "*", "saledetailid asc", false,
                             {}, 1, "saleid=0")
                        .ok);
        const int row = lines.appendRow();
        lines.setValue(row, "qty", 1);
        lines.setValue(row, "price", 1234.47);
        PostReceiptLine(lines, row, App().settings.amountFormat());
        EXPECT_DOUBLE_EQ(lines.number(row, "amt"), c.expectedAmount) << c.decimals;
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(lines.text(row, columns[p]), QString::fromUtf8(c.expectedBoxes[p])) << columns[p] << " " << c.unit;
    }
}
