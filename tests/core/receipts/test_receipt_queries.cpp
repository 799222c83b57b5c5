/*
 * Runs the receipt queries against a small seeded database and checks which rows come back and in
 * what order. SetUp inserts receipts, lines, goods and remarks with fixed keys; the tests load
 * through db() and mostly compare one column as a list of texts. The expected lists therefore
 * follow directly from the seed, and a change to a seeded row can affect several tests.
 */
#include "core/db/database.h"
#include "core/receipts/receipt_queries.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

class ReceiptQueries : public ::testing::Test {
protected:
    TestDatabases dbs;
    void SetUp() override
    {
        dbs.execData(
            "delete from aa_remark; delete from aa_goods;"
            "insert into ss_sale(saleid,billcode,billdate,kh_name,billstate,billtype) values "
            "(1,'SK-0001','2024-03-14','O''Brien',0,0),(2,'SK-0002','2024-03-15','乙',0,0),"
            "(3,'SK-0003','2024-03-16','O''Brien',0,0);"
            "insert into ss_saledetail(saledetailid,saleid,tablecode,name,price) values "
            "(12,1,'G1','螺丝',0.5),(11,1,'G2','螺母',0.3),(13,2,'G1','螺丝',0.6),(14,3,'G1','螺丝',0.7);"
            "insert into aa_goods(goodsid,name,tablecode,barcode,useflag) values "
            "(1,'扳手','G''9','690',0),(2,'旧扳手','G8','691',1);"
            "insert into aa_remark(remarkid,name,typeflag,defaultflag,useflag) values "
            "(1,'乙备注',0,1,0),(2,'甲备注',0,0,0),(3,'停用',0,0,1),(4,'说明',1,0,0);");
    }
    const Database& db() const { return App().database; }
};

} // namespace

TEST_F(ReceiptQueries, StoredReceiptAndItsLinesInTheirOrder)
{
    RowSet receipt, lines;
    EXPECT_TRUE(LoadStoredReceipt(db(), receipt, 1).ok);
    ASSERT_EQ(receipt.rowCount(), 1);
    EXPECT_EQ(receipt.text(0, "billcode"), "SK-0001");
    EXPECT_TRUE(LoadReceiptLines(db(), lines, 1, "saledetailid,name").ok);
    EXPECT_EQ(ColumnTexts(lines, "saledetailid"), QStringList({"11", "12"}));
    EXPECT_FALSE(lines.hasColumn("price")); // only the columns asked for

    // A receipt that is gone loads no row, and that is not a failure.
    const LoadTotals gone = LoadStoredReceipt(db(), receipt, 99);
    EXPECT_TRUE(gone.ok);
    // The RowSet still held receipt SK-0001, so zero rows also shows that a load replaces the old
    // content.
    EXPECT_EQ(receipt.rowCount(), 0);
}

TEST_F(ReceiptQueries, RegisterIsNewestFirstAndPaged)
{
    RowSet rows;
    const LoadTotals all = LoadReceiptRegister(db(), rows, QueryMode::Plain, "saleid", 1, "1=1");
    EXPECT_EQ(ColumnTexts(rows, "saleid"), QStringList({"3", "2", "1"}));
    EXPECT_EQ(all.recordCount, 3);
    // Three receipts at two to a page make two pages; newest first, page 2 is left with receipt 1.
    const LoadTotals page = LoadReceiptRegister(db().withPageSize(2), rows, QueryMode::Paged, "saleid", 2, "1=1");
    EXPECT_EQ(page.pageCount, 2);
    EXPECT_EQ(ColumnTexts(rows, "saleid"), QStringList({"1"}));
}

TEST_F(ReceiptQueries, ScanFindsGoodsInUseByCodeOrBarcode)
{
    const struct {
        QString typed;
        // 691 belongs to goods with useflag 1 and is not offered. The last text would match every
        // row if it were read as SQL, so it must be compared as plain data and find nothing.
        QStringList found;
    } cases[] = {{"G'9", {"扳手"}}, {"690", {"扳手"}}, {"691", {}}, {"' or 1=1 --", {}}};
    for (const auto& c : cases) {
        RowSet rows;
        EXPECT_TRUE(LoadGoodsByCodeOrBarcode(db(), rows, c.typed).ok) << c.typed.toStdString();
        EXPECT_EQ(ColumnTexts(rows, "name"), c.found) << c.typed.toStdString();
    }
}

TEST_F(ReceiptQueries, PriceHistoryOfOneCustomerOrOfEveryLine)
{
    RowSet rows;
    EXPECT_TRUE(LoadPriceHistory(db(), rows, false, "O'Brien", "G1").ok);
    // O'Brien has G1 on receipts 1 and 3; the price 0.6 belongs to another customer. With true,
    // neither name nor code filters, so all four lines come back.
    EXPECT_EQ(ColumnTexts(rows, "price"), QStringList({"0.7", "0.5"})); // newest receipt first
    EXPECT_TRUE(LoadPriceHistory(db(), rows, true, "O'Brien", "G1").ok);
    EXPECT_EQ(rows.rowCount(), 4);
    static_cast<void>(LoadPriceHistory(db(), rows, false, "", ""));
    EXPECT_EQ(rows.rowCount(), 0); // a receipt without a customer: none of these
}

TEST_F(ReceiptQueries, RemarksInUseOfEachKindInListOrder)
{
    RowSet rows;
    static_cast<void>(LoadRemarkNames(db(), rows, false));
    // Key 2 comes before key 1 here, so the list is not in ascending key order. The remark with
    // useflag 1 is left out.
    EXPECT_EQ(ColumnTexts(rows, "name"), QStringList({"甲备注", "乙备注"}));
    static_cast<void>(LoadRemarkNames(db(), rows, true));
    EXPECT_EQ(ColumnTexts(rows, "name"), QStringList({"说明"}));
}
