/*
 * Tests numbering rules and the system settings packet, first on values and rows built by hand,
 * then against test databases. The database tests load settings and rules into two row sets, edit
 * them, turn both into one save packet and read the stored rows back. They share the global App()
 * state, so each creates its databases first, and settings loaded into that state have to be reset
 * afterwards.
 */
#include "core/admin/system_settings.h"
#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "core/state/settings.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

TEST(SystemSettings, ExamplesOfTheDateParts)
{
    // A fixed day keeps the expected texts independent of the clock, and May shows that the month
    // is padded to 05.
    const QDate day(2024, 5, 31);
    const struct {
        QString type, separator;
        bool dateSeparator;
        QString example;
    } cases[] = {
        {"年月日", "-", true, "SK-2024-05-31-0001"}, {"年月日", "-", false, "SK-20240531-0001"},
        {"月年", ".", true, "SK.05.2024.0001"},      {"年", "", false, "SK20240001"},
        {"月日年", "-", true, "SK-05-31-2024-0001"}, {"自定义", "-", true, "SK-0001"},
    };
    // Switching the date separator off joins only the parts of the date: 2024-05-31 becomes
    // 20240531, while the mark and the number keep their separators. The type 自定义 puts in no date
    // at all.
    for (const auto& c : cases)
        EXPECT_EQ(NumberingExample("SK", c.type, c.separator, "0001", c.dateSeparator, day), c.example)
            << c.type.toStdString();
}

TEST(SystemSettings, PostedRulesTakeAllowedValues)
{
    RowSet rules;
    rules.assign({{"billmark", ColumnType::Text}, {"codetype", ColumnType::Text}, {"separator", ColumnType::Text},
                  {"startno", ColumnType::Text}, {"dateseparator", ColumnType::Integer}, {"example", ColumnType::Text}},
                 {{"KH", "季度", "-", "5", 0, ""}});
    // Both posted values are replaced, not refused: 季度 becomes 自定义, so the example has no date,
    // and the start number 5 becomes 0001 rather than being padded to 0005.
    PostNumberingRule(rules, 0, QDate(2024, 5, 31));
    EXPECT_EQ(rules.text(0, "codetype"), "自定义");
    EXPECT_EQ(rules.text(0, "startno"), "0001");
    EXPECT_EQ(rules.text(0, "example"), "KH-0001");
}

TEST(SystemSettings, SavingWritesChangedRowsAndTheLog)
{
    TestDatabases dbs;
    RowSet settings, rules;
    static_cast<void>(LoadRows(App().pagedDatabase(), settings, QueryMode::Plain, "xt_accountset", "*", "remark asc,cfgkey asc", false, {}, 1, "typeflag=0"));
    static_cast<void>(LoadRows(App().pagedDatabase(), rules, QueryMode::Plain, "xt_billconfig", "*", "billconfigid asc"));
    int pageSizeRow = -1;
    for (int r = 0; r < settings.rowCount(); ++r)
        if (settings.text(r, "cfgkey") == "pagesize")
            pageSizeRow = r;
    // Stops here if the row was not found, because -1 must not reach setValue.
    ASSERT_GE(pageSizeRow, 0);
    settings.setValue(pageSizeRow, "cfgvalues", "50");
    rules.setValue(0, "billmark", "HP");
    // Posting after the new mark is set renews the example, which the check on the stored row
    // relies on.
    PostNumberingRule(rules, 0);
    ASSERT_TRUE(ExecuteSavePacket(App().database, SystemSettingsPacket(settings, rules), App().session.acting()).outcome.isOk());
    // Reading the settings again from the database makes the 50 below a proof of storage, not of
    // the edited row set.
    ASSERT_TRUE(LoadSettings().isOk());
    EXPECT_EQ(App().settings.pageSize, 50);
    ResetLoadedState(); // the other tests start from the state before loading
    RowSet stored;
    static_cast<void>(LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, "xt_billconfig", "*", "billconfigid asc"));
    EXPECT_EQ(stored.text(0, "billmark"), "HP");
    EXPECT_TRUE(stored.text(0, "example").startsWith("HP"));
    RowSet log;
    static_cast<void>(LoadRows(App().pagedDatabase(), log, QueryMode::Plain, "xt_log", "*", "logid asc", false, {}, 1, "logflag=100"));
    // One log entry covers the changed setting and the changed rule together.
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_TRUE(log.text(0, "opcontent").startsWith("【修改】系统设置、")) << log.text(0, "opcontent").toStdString();
}

// The settings window shows each rule's example with today's date, not the
// date stored when the rule was last saved; showing it changes nothing.
TEST(SystemSettings, LoadedRulesShowTodaysExampleWithoutAChange)
{
    TestDatabases dbs;
    RowSet settings, rules;
    ASSERT_TRUE(LoadSystemSettings(App().database, settings, rules));
    ASSERT_GE(rules.rowCount(), 4);
    const int row = 3; // rule 4: SK, 年月日, "-", 0001; delivered with the example SK-20220314-0001
    EXPECT_EQ(rules.text(row, "example"), "SK-" + QDate::currentDate().toString("yyyyMMdd") + "-0001");
    // The example is refreshed without marking the row as changed; otherwise merely loading the
    // rules would lead to a save.
    EXPECT_FALSE(rules.hasChanges());
    const SavePacket unchanged = SystemSettingsPacket(settings, rules);
    // The packet keeps two details even when nothing changed; the size is asserted before the
    // second one is read.
    ASSERT_EQ(unchanged.details.size(), 2);
    EXPECT_TRUE(unchanged.details[1].edits.isEmpty());
}
