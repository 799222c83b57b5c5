/*
 * Runs receipt printing against seeded test databases and reads the stored rows back with plain
 * SQL. The fixture writes two receipts, their lines and one style row, and its tests go through
 * App(), which supplies the database, the operator and the program folder. Loading tests compare
 * the data sets a report is filled from, and recording tests follow a print into the receipt's
 * counter, the log and the log's key counter. The last two suites need no database: they check
 * composed text and a row set held in memory.
 */
#include "core/db/connection_pool.h"
#include "core/db/row_set.h"
#include "core/printing/receipt_printing.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// Reads a single value back through the pool. The connection is a local, so it is held just for
// this one statement.
QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

class ReceiptPrinting : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, and the recording tests count on that:
    // they expect the counters to start at the seeded 2 and 0 and the log to be empty.
    TestDatabases dbs;
    void SetUp() override
    {
        // The apostrophe is deliberate: the name ends up in a log statement, where an undoubled
        // quote would end the SQL literal early.
        App().session.operatorName = QStringLiteral("O'Hara");
        dbs.execData(
            "insert into ss_sale(saleid,billcode,billdate,kh_name,op_name,totalamt,totalqty,cnamt,printqty,y1,s1,b1,j1)"
            " values (7,'SK-0007','2024-03-05','甲公司','王小明',125.5,3,'壹佰贰拾伍元伍角',2,'5','2','1','5'),"
            " (8,'SK-0008','2024-11-20','乙公司','王小明',10,1,'壹拾元整',0,'0','1','','');"
            "insert into ss_saledetail(saledetailid,saleid,tablecode,name,qty,price,amt,unit_name) values"
            " (12,7,'G2','第二行',1,25.5,25.5,'个'),(11,7,'G1','第一行',2,50,100,'件'),(13,8,'G3','别的',1,10,10,'台');"
            "insert into pr_printcfg(printcfgid,stylename,DefaultName,MydefineName,PrintFile,curno,flag,defaultstyle)"
            " values (30,'店''s style','有明细收据','收款收据','ss_receipt_y1.fr3',1,0,1);");
    }
};

} // namespace

TEST_F(ReceiptPrinting, LoadsMasterAndLinesUnderTheAliasNames)
{
    const ReceiptPrintData data = LoadReceiptPrintData(App().database, 7);
    ASSERT_TRUE(data.ok);
    EXPECT_EQ(data.billCode, QStringLiteral("SK-0007"));
    ASSERT_EQ(data.master.rowCount(), 1);
    struct Field {
        const char* name;
        QString value;
    };
    // The date 2024-03-05 arrives in three parts that keep their leading zeros. The digit boxes
    // spell the amount: 1 hundred, 2 tens, 5 yuan and 5 jiao make 125.5.
    const Field fields[] = {
        {"单据编号", "SK-0007"}, {"客户名称", "甲公司"}, {"开单人", "王小明"},
        {"大写人民币", "壹佰贰拾伍元伍角"}, {"年", "2024"}, {"月", "03"}, {"日", "05"},
        {"打印次数", "2"}, {"元", "5"}, {"十", "2"}, {"百", "1"}, {"角", "5"},
    };
    for (const Field& f : fields)
        EXPECT_EQ(data.master.text(0, QString::fromUtf8(f.name)), f.value) << f.name;
    EXPECT_DOUBLE_EQ(data.master.number(0, QStringLiteral("总金额")), 125.5);

    // Only the receipt's own lines, in saledetailid order.
    ASSERT_EQ(data.lines.rowCount(), 2);
    EXPECT_EQ(data.lines.text(0, QStringLiteral("名称")), QStringLiteral("第一行"));
    EXPECT_EQ(data.lines.text(1, QStringLiteral("名称")), QStringLiteral("第二行"));
    EXPECT_EQ(data.lines.text(0, QStringLiteral("单位")), QStringLiteral("件"));
    EXPECT_DOUBLE_EQ(data.lines.number(1, QStringLiteral("金额")), 25.5);
    // Every alias of both lists is a column of the data sets.
    for (const QString& part : App().facts.billDetailAliases.split(',', Qt::SkipEmptyParts))
        EXPECT_TRUE(data.lines.hasColumn(part.section(" as ", 1))) << part.toStdString();
}

TEST_F(ReceiptPrinting, NoReceiptGivesEmptySetsWithColumns)
{
    // Key 0 matches no receipt. That still counts as a successful load, so callers have to look at
    // the row count and not at ok to learn whether there is anything to print.
    const ReceiptPrintData data = LoadReceiptPrintData(App().database, 0);
    EXPECT_TRUE(data.ok);
    EXPECT_EQ(data.master.rowCount(), 0);
    EXPECT_EQ(data.lines.rowCount(), 0);
    EXPECT_TRUE(data.master.hasColumn(QStringLiteral("客户名称")));
    EXPECT_TRUE(data.billCode.isEmpty());
}

TEST_F(ReceiptPrinting, LoadsTheStyleRow)
{
    const PrintStyle style = LoadPrintStyle(App().database, 30);
    EXPECT_TRUE(style.found);
    EXPECT_EQ(style.printFile, QStringLiteral("ss_receipt_y1.fr3"));
    // The header text is the row's MydefineName, not its DefaultName, which holds a different text
    // here.
    EXPECT_EQ(style.headerText, QStringLiteral("收款收据"));
    EXPECT_EQ(style.styleName, QStringLiteral("店's style"));
    // An unknown key gives found = false and an empty file name, which StyleFilePath in turn
    // answers with an empty path instead of the bare folder.
    const PrintStyle missing = LoadPrintStyle(App().database, 99);
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.printFile.isEmpty());
    EXPECT_TRUE(StyleFilePath(App().facts.appDir, missing.printFile).isEmpty());
}

TEST_F(ReceiptPrinting, StyleFileStaysInThePrintFolder)
{
    EXPECT_EQ(StyleFilePath(App().facts.appDir, QStringLiteral("ss_receipt_y1.fr3")), App().facts.appDir + "/Print/ss_receipt_y1.fr3");
    // Blank names, parent steps, either kind of slash and a drive prefix all give an empty path,
    // so a caller must treat empty as "no usable style file".
    for (const char* bad : {"", "  ", "..", "../TP_datacfg8.1.db", "sub/x.fr3", "..\\x.fr3", "C:x.fr3", "/etc/passwd"})
        EXPECT_TRUE(StyleFilePath(App().facts.appDir, QString::fromUtf8(bad)).isEmpty()) << bad;
}

TEST_F(ReceiptPrinting, RecordsOneLogRowAndCountsEachPrint)
{
    // Operator and style name both contain an apostrophe, and both must come back from the log
    // unchanged below.
    ASSERT_TRUE(RecordPrints(App().database, {{7, "SK-0007"}}, QStringLiteral("店's style"), App().session.operatorName).isOk());
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    // The other receipt keeps its 0, which shows that the update is limited to the keys passed in.
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 1);
    EXPECT_EQ(Scalar("select opcontent from xt_log where billid=7").toString(), QStringLiteral("【打印】单据【店's style】"));
    EXPECT_EQ(Scalar("select op_name from xt_log where billid=7").toString(), QStringLiteral("O'Hara"));
    EXPECT_EQ(Scalar("select billcode from xt_log where billid=7").toString(), QStringLiteral("SK-0007"));
    EXPECT_EQ(Scalar("select logflag from xt_log where billid=7").toInt(), 0);
    const QDateTime at = QDateTime::fromString(Scalar("select opdate from xt_log where billid=7").toString(),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Time passes between the insert and this check, so a difference of up to five seconds either
    // way is accepted.
    EXPECT_LE(std::abs(at.secsTo(QDateTime::currentDateTime())), 5);
    // The key counter must keep up with the highest logid. If it lagged behind, the next log row
    // would be given a key already in use.
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='xt_log'").toInt(),
              Scalar("select max(logid) from xt_log").toInt());
}

TEST_F(ReceiptPrinting, BatchCommitsTogetherOrNotAtAll)
{
    // One call takes several receipts: 7 goes from 2 to 3, 8 from 0 to 1, and each gets its own
    // log row.
    ASSERT_TRUE(RecordPrints(App().database, {{8, "SK-0008"}, {7, "SK-0007"}}, QStringLiteral("A"), App().session.operatorName).isOk());
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from xt_log where opcontent='【打印】单据【A】'").toInt(), 2);

    // A log key already taken makes the second insert fail: nothing of the job stays.
    const int next = Scalar("select maxkey from xt_tablekey where tablename='xt_log'").toInt() + 2;
    // With maxkey at n, a job of two receipts takes n+1 and n+2. Occupying n+2 lets the first log
    // row go in and the second fail, so there is finished work to undo.
    dbs.execData(QString("insert into xt_log(logid,opcontent) values (%1,'taken');").arg(next));
    EXPECT_EQ(RecordPrints(App().database, {{8, "SK-0008"}, {7, "SK-0007"}}, QStringLiteral("B"), App().session.operatorName).kind(), Outcome::Kind::Failed);
    // A partly kept job would show up as 1 turning into 2 for receipt 8, which comes first in the
    // list.
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from xt_log where opcontent='【打印】单据【B】'").toInt(), 0);
}

TEST(ReceiptPrintingTexts, TitleAndLogText)
{
    // Company name and header text are joined without a separator.
    EXPECT_EQ(TitleText(QStringLiteral("杭州某某公司"), QStringLiteral("收据")), QStringLiteral("杭州某某公司收据"));
    // The statement is built from its arguments alone, so a fixed time can be checked exactly.
    // Quotes are doubled in all three texts, the time is zero-padded to 08:09:10, and the numbers
    // stand unquoted.
    const QString sql = PrintLogStatement(QStringLiteral("O'Hara"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
                                          QStringLiteral("a'b"), QStringLiteral("S'1"), 7, 42);
    EXPECT_TRUE(sql.contains(QStringLiteral("'O''Hara','2024-03-05 08:09:10','【打印】单据【a''b】','S''1',7,0,42)")))
        << sql.toStdString();
}

TEST(ReceiptPrintingGrid, BumpsTheRowOfTheReceipt)
{
    RowSet rows;
    rows.assign({{"saleid", ColumnType::Integer}, {"printqty", ColumnType::Integer}}, {{5, 0}, {7, 2}});
    // The row is found by its saleid, not by position: key 7 sits in row 1, whose count goes from
    // 2 to 3 while row 0 keeps its 0.
    EXPECT_TRUE(BumpPrintCount(rows, 7));
    EXPECT_EQ(rows.integer(1, "printqty"), 3);
    EXPECT_EQ(rows.integer(0, "printqty"), 0);
    EXPECT_FALSE(BumpPrintCount(rows, 9));

    RowSet noCounter;
    // Without a printqty column there is nothing to raise, so the result is false even though the
    // receipt is in the set.
    noCounter.assign({{"saleid", ColumnType::Integer}}, {{7}});
    EXPECT_FALSE(BumpPrintCount(noCounter, 7));
}
