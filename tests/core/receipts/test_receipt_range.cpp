// The receipts of a range of days, as the command line exports and prints them.
#include "core/receipts/receipt_range.h"
#include "support/print_qstring.h"
#include "support/test_databases.h"
#include "ui/state/app.h"

#include <gtest/gtest.h>

namespace {

// Receipts around the range 2024-02-28 .. 2024-03-01 (a leap year), stored
// with and without a time of day; R5 is voided.
void SeedReceipts(const TestDatabases& dbs)
{
    // R1 ends one second before the range and R6 starts just after it. R4, in the last second of
    // the last day, would be lost if the upper bound were taken as midnight at the start of that
    // day.
    dbs.execData(
        "insert into ss_sale(saleid,billcode,billdate,kh_name,totalamt,billstate) values"
        " (1,'R1','2024-02-27 23:59:59','甲',1,0),"
        " (2,'R2','2024-02-28','乙',2,0),"
        " (3,'R3','2024-02-29 12:00:00','丙',3,1),"
        " (4,'R4','2024-03-01 23:59:59','丁',4,0),"
        " (5,'R5','2024-03-01','戊',5,2),"
        " (6,'R6','2024-03-02','己',6,0);");
}

} // namespace

TEST(ReceiptRange, TableHoldsEveryReceiptOfTheWholeDaysInDateOrder)
{
    TestDatabases dbs;
    SeedReceipts(dbs);
    SheetTable table;
    const Outcome outcome = LoadReceiptRangeTable(App().database, QDate(2024, 2, 28), QDate(2024, 3, 1), table);
    ASSERT_TRUE(outcome.isOk()) << outcome.message();
    const int codeColumn = int(table.captions.indexOf("单据编号"));
    // indexOf gives -1 for a missing caption, so this stops the test before the rows are read with
    // a bad index.
    ASSERT_GE(codeColumn, 0) << table.captions.join(',');
    EXPECT_TRUE(table.captions.contains("大写人民币"));
    QStringList codes;
    for (const auto& row : table.rows)
        codes << row.at(codeColumn).toString();
    // The voided R5 is still listed. It precedes R4 despite its higher key, because its date has
    // no time while R4 is at 23:59:59 that day.
    EXPECT_EQ(codes, QStringList({"R2", "R3", "R5", "R4"}));
    EXPECT_EQ(table.title, "收据20240228至20240301");
}

TEST(ReceiptRange, PrintableKeysLeaveVoidedReceiptsOut)
{
    TestDatabases dbs;
    SeedReceipts(dbs);
    QVector<qint64> keys;
    ASSERT_TRUE(LoadPrintableReceiptKeys(App().database, QDate(2024, 2, 28), QDate(2024, 3, 1), keys).isOk());
    // Only billstate 2 is left out: receipt 3 has billstate 1 and stays printable.
    EXPECT_EQ(keys, QVector<qint64>({2, 3, 4}));
}

TEST(ReceiptRange, AnEmptyRangeIsNothingToDoWithCaptions)
{
    TestDatabases dbs;
    // The receipts are seeded so that the empty answer comes from the range and not from an empty
    // table.
    SeedReceipts(dbs);
    SheetTable table;
    QVector<qint64> keys;
    EXPECT_EQ(LoadReceiptRangeTable(App().database, QDate(2023, 1, 1), QDate(2023, 12, 31), table).kind(),
              Outcome::Kind::NothingToDo);
    EXPECT_TRUE(table.rows.isEmpty());
    // The captions are filled in even when no row follows.
    EXPECT_TRUE(table.captions.contains("单据编号"));
    EXPECT_EQ(LoadPrintableReceiptKeys(App().database, QDate(2023, 1, 1), QDate(2023, 12, 31), keys).kind(),
              Outcome::Kind::NothingToDo);
}
