// The import on real workbooks: the delivered templates, sheets LibreOffice
// wrote, and sheets from the libxlsxwriter-based and our own xls writers.

#include "core/db/connection_pool.h"
#include "core/import/import_runner.h"
#include "core/sheets/sheet_export.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failure to open or read is recorded without stopping, and the caller gets an empty sheet.
// value(0) yields an empty name for a workbook without sheets where an index would be out of
// range.
SheetData ReadFirstSheet(const QString& path)
{
    Workbook book;
    const Outcome opened = book.open(path);
    EXPECT_EQ(opened.message(), QString()) << path.toStdString();
    SheetData sheet;
    if (opened.isOk()) {
        EXPECT_EQ(book.readSheet(book.sheetNames().value(0), sheet).message(), QString()) << path.toStdString();
    }
    return sheet;
}

class ImportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = "管理员";
        // Set before amountFormat() is taken from the same settings, so that the import works with
        // these two decimals.
        App().settings.amtPoint = 2;
        settings.amountFormat = App().settings.amountFormat();
        settings.operatorName = "管理员";
    }
    // The mapping comes from the sheet's own headings, so a test also fails when a heading is not
    // recognised.
    ImportResult run(ImportKind kind, const SheetData& sheet)
    {
        return RunImport(kind, sheet, ProposeImportMapping(kind, sheet.columnNames), settings);
    }
    TestDatabases dbs;
    // Members are initialised in the order they are declared; placed above dbs, this would copy
    // App().database before the test databases exist.
    ImportSettings settings{.database = App().database}; // after dbs: its folder
};

const QString kFixtures = QStringLiteral(VELTRIM_TEST_DATA_DIR "/import/");

} // namespace

// All four kinds import into the same database without clearing it in between, so the final counts
// are totals: one receipt from each of the two receipt templates makes 2.
TEST_F(ImportFiles, DeliveredTemplatesHaveEveryHeadingOfTheirKindAndAnExampleThatImports)
{
    for (const ImportKind kind :
         {ImportKind::Goods, ImportKind::Customers, ImportKind::ReceiptLines, ImportKind::ReceiptItems}) {
        const QString path = QStringLiteral(VELTRIM_PROGRAM_DIR "/") + ImportTemplatePath(kind);
        SCOPED_TRACE(path.toStdString());
        const SheetData sheet = ReadFirstSheet(path);
        QStringList captions;
        for (const ImportField& f : ImportFields(kind))
            captions << f.caption;
        // Comparing the lists checks the order of the headings too, not just their presence.
        EXPECT_EQ(sheet.columnNames, captions);
        ASSERT_EQ(sheet.rows.size(), 1);
        const ImportResult r = run(kind, sheet);
        EXPECT_EQ(r.failures, QStringList());
        EXPECT_EQ(r.successes.size(), 1);
    }
    // The example receipts created their customer once and their goods only where the sheet named none.
    EXPECT_EQ(DataColumn("select count(*) from ss_sale"), QStringList({"2"}));
    EXPECT_EQ(DataColumn("select count(*) from aa_company where name='示例客户有限公司'"), QStringList({"1"}));
}

TEST_F(ImportFiles, GoodsFromLibreOfficeInBothFormats)
{
    for (const char* file : {"goods.xls", "goods.xlsx"}) {
        SCOPED_TRACE(file);
        // Emptied for each file, since the second one holds the same product codes and would fail
        // on duplicates.
        dbs.execData("delete from aa_goods");
        const SheetData sheet = ReadFirstSheet(kFixtures + file);
        const ImportResult r = run(ImportKind::Goods, sheet);
        // Row numbers are those of the sheet, where the headings take row 1, so the first record
        // is row 2.
        EXPECT_EQ(r.successes, QStringList({"导入成功！行(2)", "导入成功！行(3)", "导入成功！行(4)"}));
        EXPECT_EQ(r.failures, QStringList());
        EXPECT_EQ(DataRows("|", "select tablecode,name,goodsmodal,price,remark from aa_goods"
                         " where tablecode like 'LO-%' order by tablecode"),
                  QStringList({"LO-001|六角螺栓|M8×30|0.35|带\"引号\"的备注", "LO-002|O'Brien扳手|12寸|45.5|"}));
        // The third product has no code in the sheet and falls outside the LO- filter above. It is
        // found by name and must have been given a code.
        EXPECT_EQ(DataColumn("select price from aa_goods where name='无编号产品' and tablecode<>''"),
                  QStringList({"1200"}));
    }
}

TEST_F(ImportFiles, ReceiptsFromLibreOfficeWithDateCellsAndFormulas)
{
    for (const char* file : {"receipts.xls", "receipts.xlsx"}) {
        SCOPED_TRACE(file);
        // Both files hold the same receipts, so the tables are cleared to keep the second pass
        // from seeing rows of the first.
        dbs.execData("delete from ss_saledetail; delete from ss_sale;");
        const ImportResult r = run(ImportKind::ReceiptLines, ReadFirstSheet(kFixtures + file));
        EXPECT_EQ(r.failures, QStringList());
        EXPECT_EQ(r.successes, QStringList({"导入成功！第(1)笔收据！", "导入成功！第(2)笔收据！"}));
        EXPECT_EQ(DataRows("|", "select kh_name,billdate,totalamt from ss_sale order by saleid"),
                  QStringList({"杭州示例商行|2026-12-13|115.5", "O'Neil贸易|2026-11-02|91"}));
        // The lines must add up to the totals above: 35 + 80.5 is the 115.5 of the first receipt.
        EXPECT_EQ(DataRows("|", "select name,qty,amt from ss_saledetail order by saledetailid"),
                  QStringList({"六角螺栓|100|35", "安装服务|1|80.5", "O'Brien扳手|2|91"}));
    }
}

// Sends one table through a writer, the workbook reader and the import, so the writer and the
// reader have to agree on the format.
TEST_F(ImportFiles, SheetsFromTheXlsxAndXlsWriters)
{
    QTemporaryDir dir;
    SheetTable table;
    table.captions = {"*客户编号", "*客户名称", "联系人"};
    table.kinds = {SheetColumnKind::text(), SheetColumnKind::text(), SheetColumnKind::text()};
    table.rows = {{"W1", "writer co", "李'四"}};
    for (const QString& name : {QStringLiteral("c.xlsx"), QStringLiteral("c.xls")}) {
        SCOPED_TRACE(name.toStdString());
        dbs.execData("delete from aa_company");
        const QString path = dir.filePath(name);
        // The ending picks the writer: "c.xls" does not end in "xlsx" and goes to WriteXls.
        ASSERT_EQ(name.endsWith("xlsx") ? WriteXlsx(path, table).message() : WriteXls(path, table).message(), QString());
        const ImportResult r = run(ImportKind::Customers, ReadFirstSheet(path));
        EXPECT_EQ(r.successes, QStringList({"导入成功！行(2)"}));
        // The customer's name is stored in capitals, and the quote in the contact must come back
        // unchanged.
        EXPECT_EQ(DataRows("|", "select name,linkman from aa_company"), QStringList({"WRITER CO|李'四"}));
    }
}
