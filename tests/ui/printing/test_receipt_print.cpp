/*
 * Follows receipts from the saved row through the prepared job to the print or preview hook, and
 * checks what is counted afterwards. A print that succeeds, or a preview that is shown, raises
 * printqty in ss_sale and in the list's rows and writes a log entry; a failure, a refusal or a
 * template without a receipt leaves them all alone. PrintReceipt handles one receipt directly,
 * while PrintSelectedReceipts can prepare one job in the background and then needs the event loop
 * to finish. Batches are prepared by PrintReceiptBatch and counted separately by
 * RecordBatchPrints.
 */
#include "printing_fixture.h"

#include "report/nested_sum_template.h"

#include "ui/state/app.h"
#include "report/report_render.h"
#include "ui/common/background.h"
#include "ui/printing/receipt_print.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <memory>

using namespace printing_test;

namespace {

// Adds the list's rows, with the same print counts as the database, so a test can see whether both
// move together.
class ReceiptPrint : public PrintingFixture {
protected:
    RowSet listRows;
    void SetUp() override
    {
        PrintingFixture::SetUp();
        listRows.assign({{"saleid", ColumnType::Integer}, {"printqty", ColumnType::Integer}}, {{7, 2}, {8, 0}});
    }
};

} // namespace

TEST_F(ReceiptPrint, PrintsASavedReceiptAndCountsIt)
{
    App().session.printPreview = false;
    QTemporaryDir out;
    const QString pdf = out.filePath("receipt.pdf");
    // Writes a real PDF and returns the export's own outcome, so a failed export would count as a
    // failed print.
    PrintingUi().print = [&](const report::PreparedReport& r, const QString& job) {
        printed << r;
        EXPECT_TRUE(job.contains("SK-0007"));
        return report::ExportPdf(r, pdf);
    };
    ASSERT_EQ(PrintReceipt(false, 7, &listRows, 1, 1).message(), QString());

    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(printed[0].pages.size(), 1);
    const QStringList texts = PageTexts(printed[0].pages[0]);
    EXPECT_TRUE(texts.join('|').contains("甲公司")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join('|').contains("办公桌"));
    const report::PreparedItem* title = printed[0].pages[0].find("Title");
    ASSERT_NE(title, nullptr);
    // The title joins the company name from the settings with the word for receipt.
    EXPECT_EQ(title->text, QStringLiteral("杭州示例贸易有限公司收据"));
    EXPECT_TRUE(ReadFileBytes(pdf).startsWith("%PDF"));
    // Set PRINTING_SCREENSHOTS to a folder to keep the printout.
    if (const QString shots = qEnvironmentVariable("PRINTING_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(pdf, shots + "/printed_receipt.pdf");
    // The line end after Page keeps the /Type /Pages node of the PDF's page tree out of the count.
    EXPECT_EQ(ReadFileBytes(pdf).count("/Type /Page\n") + ReadFileBytes(pdf).count("/Type /Page\r"), 1);

    // Started at 2, so one print makes 3; receipt 8 must stay untouched.
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from xt_log where billid=7 and logflag=0 and billcode='SK-0007' and "
                     "op_name='O''Hara'")
                  .toInt(),
              1);
    EXPECT_EQ(Scalar("select opcontent from xt_log where billid=7").toString(),
              QStringLiteral("【打印】单据【标准收据(有明细)】"));
    // The list's row is raised in memory, without reading the receipts again.
    EXPECT_EQ(listRows.integer(0, "printqty"), 3);
    EXPECT_EQ(listRows.integer(1, "printqty"), 0);
    EXPECT_TRUE(infos.isEmpty());
}

// A print the printer did not take counts nothing and says why.
TEST_F(ReceiptPrint, APrintThatFailsIsNotCounted)
{
    App().session.printPreview = false;
    PrintingUi().print = [](const report::PreparedReport&, const QString&) {
        return Outcome::failed(QStringLiteral("没有找到默认打印机"));
    };
    const Outcome printed = PrintReceipt(false, 7, &listRows, 1, 1);
    // Failed stands for a printer that did not take the job. A template that cannot be printed
    // gives Refused instead, as a later test shows.
    EXPECT_EQ(printed.kind(), Outcome::Kind::Failed);
    EXPECT_EQ(printed.message(), QStringLiteral("没有找到默认打印机"));
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_EQ(listRows.integer(0, "printqty"), 2);

    // Printing several, one by one: the failure is shown once.
    App().settings.printFixed = false;
    // With printFixed off the messages can be checked right after the call, without running the
    // event loop. No owner and no callback are given here.
    PrintSelectedReceipts(nullptr, {7, 8}, &listRows, 1, {});
    EXPECT_EQ(infos, QStringList{QStringLiteral("打印失败：没有找到默认打印机")});
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
}

// One job of several receipts that the printer did not take counts none of
// them, in the database or in the list, and says why.
TEST_F(ReceiptPrint, ABatchThatFailsAtThePrinterIsNotCounted)
{
    App().session.printPreview = false;
    App().settings.printFixed = true;
    int handed = 0;
    PrintingUi().print = [&](const report::PreparedReport& r, const QString&) {
        ++handed;
        // One page for each receipt, handed over together.
        EXPECT_EQ(r.pages.size(), 2);
        return Outcome::failed(QStringLiteral("没有找到默认打印机"));
    };
    QWidget owner;
    bool done = false;
    PrintSelectedReceipts(&owner, {7, 8}, &listRows, 1, [&] { done = true; });
    // The job is prepared in the background, and its result comes back through the event loop that
    // qWaitFor runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // A failed joint job is not tried again receipt by receipt.
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(infos, QStringList{QStringLiteral("打印失败：没有找到默认打印机")});
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 2);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_EQ(listRows.integer(0, "printqty"), 2);
    EXPECT_EQ(listRows.integer(1, "printqty"), 0);
}

TEST_F(ReceiptPrint, PreviewCountsToo)
{
    App().session.printPreview = true;
    // Without list rows the print still works and counts in the database only.
    ASSERT_EQ(PrintReceipt(false, 7, nullptr, 0, 1).message(), QString());
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(printed.isEmpty());
    ASSERT_TRUE(lastPreview);
    // Printed from the preview it goes to the queue, and into a PDF, by the receipt's number.
    EXPECT_EQ(lastPreview->prepared().documentName, QStringLiteral("收据SK-0007"));
    // The printout shows the count before this print.
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    EXPECT_EQ(listRows.integer(0, "printqty"), 2); // no grid given
}

TEST_F(ReceiptPrint, TemplatePreviewAndDesignWriteNothing)
{
    // Receipt id 0 means no receipt: the template is shown alone, so there is nothing to count or
    // log.
    ASSERT_EQ(PrintReceipt(false, 0, nullptr, 0, 2).message(), QString());
    EXPECT_EQ(previews, 1);
    ASSERT_TRUE(lastPreview);
    EXPECT_EQ(lastPreview->prepared().pages.size(), 1);

    // With true as the first argument the call opens the designer hook with the style's file
    // instead of preparing a print.
    ASSERT_EQ(PrintReceipt(true, 0, nullptr, 0, 2).message(), QString());
    ASSERT_EQ(designed.size(), 1);
    EXPECT_EQ(designed[0], dbs.appDir() + "/Print/ss_receipt_n1.fr3");
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    // Still the starting 2 + 0.
    EXPECT_EQ(Scalar("select sum(printqty) from ss_sale").toInt(), 2);
}

TEST_F(ReceiptPrint, BatchIsOneJobWithAllReceipts)
{
    // Only prepares the job and leaves counting to RecordBatchPrints, so a caller can print first
    // and count once that has worked.
    BatchPrintResult result = PrintReceiptBatch(App().database, {7, 8}, 1, App().settings.companyName);
    ASSERT_EQ(result.error, QString());
    ASSERT_TRUE(result.job);
    EXPECT_EQ(result.job->reportCount(), 2);
    const auto& pages = result.job->prepared().pages;
    ASSERT_EQ(pages.size(), 2);
    // One job, named by its first and last receipt.
    EXPECT_EQ(result.job->prepared().documentName,
              "收据" + Scalar("select billcode from ss_sale where saleid=8").toString() + "至SK-0007");
    // Walked from the last selected to the first.
    EXPECT_TRUE(PageTexts(pages[0]).join('|').contains("乙公司"));
    // The ids 7, 8 give pages for 8 and then 7. The document name and the counted list follow the
    // same order.
    EXPECT_TRUE(PageTexts(pages[1]).join('|').contains("甲公司"));
    // Preparing counts nothing: the job counts once it was printed or shown.
    EXPECT_EQ(Scalar("select sum(printqty) from ss_sale").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_TRUE(result.counted.isEmpty());
    // Fills result.counted as it raises the counts, from 2 to 3 for receipt 7 and from 0 to 1 for
    // receipt 8, with one log entry each.
    ASSERT_EQ(RecordBatchPrints(App().database, result, App().session.operatorName).message(), QString());
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from xt_log where opcontent like '【打印】%'").toInt(), 2);
    // The list is the caller's to count: the batch names what it counted.
    EXPECT_EQ(result.counted, (QVector<qint64>{8, 7}));

    QTemporaryDir out;
    EXPECT_EQ(report::ExportPdf(result.job->prepared(), out.filePath("batch.pdf")).message(), QString());
}

TEST_F(ReceiptPrint, BrokenStylesPrintNothingAndShowNothing)
{
    // Both files exist but hold no usable template: one is broken XML, the other has no content.
    WriteFile(dbs.appDir() + "/Print/broken.fr3", "<TfrxReport><not closed");
    WriteFile(dbs.appDir() + "/Print/empty.fr3", "");
    dbs.execData("insert into pr_printcfg(printcfgid,stylename,PrintFile,flag) values"
                 " (10,'缺文件','gone.fr3',0),(11,'坏文件','broken.fr3',0),(12,'空文件','empty.fr3',0),"
                 " (13,'越界','../TP_datacfg8.1.db',0),(14,'无名','',0);");
    App().session.printPreview = false;
    // In order: file missing, broken XML, empty file, a name that leads out of the Print folder,
    // no file name, and a style id without a row.
    for (int style : {10, 11, 12, 13, 14, 99}) {
        EXPECT_NE(PrintReceipt(false, 7, &listRows, 1, style).message(), QString()) << style;
        EXPECT_TRUE(PrintReceiptBatch(App().database, {7, 8}, style, App().settings.companyName).error.size() > 0) << style;
    }
    // The error is only returned; showing it is left to the caller.
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 2);
    EXPECT_EQ(listRows.integer(0, "printqty"), 2);
}

TEST_F(ReceiptPrint, ListPrintIsOneJobOnlyWhenPrintFixed)
{
    App().session.printPreview = false;
    // Both rounds print both receipts, so together each receipt is counted twice: 7 goes from 2 to
    // 4, 8 from 0 to 2, with four log entries.
    for (bool fixed : {false, true}) {
        printed.clear();
        App().settings.printFixed = fixed;
        QWidget owner;
        bool done = false;
        PrintSelectedReceipts(&owner, {7, 8}, &listRows, 1, [&] { done = true; });
        // Up to 500 rounds of 10 ms, about five seconds, ending as soon as the callback has run.
        for (int i = 0; i < 500 && !done; ++i)
            QTest::qWait(10);
        ASSERT_TRUE(done) << fixed;
        // One print call with two pages when printFixed is on, otherwise one call per receipt.
        ASSERT_EQ(printed.size(), fixed ? 1 : 2) << fixed;
        if (fixed) {
            EXPECT_EQ(printed[0].pages.size(), 2);
        } else {
            // One after the other, last selected first.
            EXPECT_TRUE(PageTexts(printed[0].pages[0]).join('|').contains("乙公司"));
            EXPECT_TRUE(PageTexts(printed[1].pages[0]).join('|').contains("甲公司"));
        }
    }
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 4);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 2);
    EXPECT_EQ(listRows.integer(0, "printqty"), 4);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 4);
}

TEST_F(ReceiptPrint, AListThatClosesWhileItsJobIsPreparedStillGetsItsReceiptsPrinted)
{
    App().session.printPreview = false;
    App().settings.printFixed = true;
    QSemaphore release;
    // Atomic because the gate sets it in the background task while the test's thread polls it.
    std::atomic<bool> held{false};
    // Stops the task before it prepares the job, so the window can be destroyed at a known moment.
    SetTaskGate([&] {
        held = true;
        release.acquire();
    });
    auto owner = std::make_unique<QWidget>();
    // A copy on the heap, so that the rows can be destroyed during the job like those of a closed
    // list.
    auto table = std::make_unique<RowSet>(listRows);
    bool done = false;
    PrintSelectedReceipts(owner.get(), {7, 8}, table.get(), 1, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 5000));
    // The list window and its rows go while the job is being prepared.
    owner.reset();
    table.reset();
    // The gate is removed before the task goes on. The semaphore gets a single permit, so a later
    // task passing the same gate would wait without end.
    SetTaskGate({});
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed.size() == 1; }, 5000));
    // The callback belongs to the closed list and must not run, but the receipts are printed and
    // still counted in the database.
    EXPECT_FALSE(done);
    EXPECT_EQ(printed[0].pages.size(), 2);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 3);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 1);
}

TEST_F(ReceiptPrint, ATemplateThatCannotPrintIsNeitherPrintedNorCounted)
{
    // Replaces the file of style 1 with a template whose Memo3 cannot be evaluated, so the style
    // itself loads but its job has a problem.
    ASSERT_EQ(report::SaveTemplate(fixture::TemplateWithNestedSum(), dbs.appDir() + "/Print/ss_receipt_y1.fr3").message(),
              QString());
    // Run after each of the three ways to print below. The starting counts have to hold each time,
    // and nothing may have reached the print hook.
    const auto nothingCounted = [&] {
        EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
        EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 2);
        EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 0);
        EXPECT_EQ(listRows.integer(0, "printqty"), 2);
        EXPECT_TRUE(printed.isEmpty());
    };

    // Straight to the printer: refused, with the object and the reason.
    App().session.printPreview = false;
    const Outcome direct = PrintReceipt(false, 7, &listRows, 1, 1);
    EXPECT_EQ(direct.kind(), Outcome::Kind::Refused);
    EXPECT_TRUE(direct.message().contains("对象 Memo3")) << direct.message().toStdString();
    EXPECT_TRUE(direct.message().contains(fixture::kNestedSumReason)) << direct.message().toStdString();
    nothingCounted();

    // Previewed: the preview gets the job with its problems, and nothing is counted.
    App().session.printPreview = true;
    // An empty message although the job has problems: a preview may show a faulty template, since
    // the problems travel with the job.
    EXPECT_EQ(PrintReceipt(false, 7, &listRows, 1, 1).message(), QString());
    ASSERT_EQ(previews, 1);
    ASSERT_TRUE(lastPreview);
    ASSERT_EQ(lastPreview->problems().size(), 1);
    EXPECT_EQ(lastPreview->problems().first().objectName, "Memo3");
    nothingCounted();

    // The list's one job: the operator is told, nothing is counted.
    App().session.printPreview = false;
    App().settings.printFixed = true;
    const BatchPrintResult batch = PrintReceiptBatch(App().database, {7, 8}, 1, App().settings.companyName);
    EXPECT_FALSE(batch.job);
    // Two receipts, but one problem: the fault lies in the template, so it is not repeated for
    // each receipt.
    ASSERT_EQ(batch.problems.size(), 1);
    EXPECT_TRUE(batch.counted.isEmpty());
    QWidget owner;
    bool done = false;
    PrintSelectedReceipts(&owner, {7, 8}, &listRows, 1, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // The direct print only returned its refusal, so the list print's message is the only one
    // shown.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].startsWith("打印失败：模板有 1 处错误")) << infos[0].toStdString();
    EXPECT_TRUE(infos[0].contains("对象 Memo3")) << infos[0].toStdString();
    // Still the one preview from the step before; the refused list job does not open another.
    EXPECT_EQ(previews, 1);
    nothingCounted();
}

TEST_F(ReceiptPrint, ABarcodeValueTheSymbologyRefusesIsNeitherPrintedNorCounted)
{
    // Starts from the same template but turns the faulty object into a barcode, so the remaining
    // problem comes from the data and not from the template.
    report::Template t = fixture::TemplateWithNestedSum();
    report::ReportObject* o = t.findObject("Memo3");
    ASSERT_NE(o, nullptr);
    o->kind = report::ObjectKind::Barcode;
    o->className.clear();
    o->name = QStringLiteral("BillEan");
    o->barcode = report::BarcodeKind::Ean13;
    o->text = QStringLiteral("[frxDBDataset1.\"单据编号\"]"); // the numbers carry letters
    ASSERT_EQ(report::SaveTemplate(t, dbs.appDir() + "/Print/ss_receipt_y1.fr3").message(), QString());

    App().session.printPreview = false;
    // EAN-13 encodes digits only, so the value SK-0007 is refused when the receipt is prepared;
    // saving the template gave no error.
    const Outcome direct = PrintReceipt(false, 7, &listRows, 1, 1);
    EXPECT_EQ(direct.kind(), Outcome::Kind::Refused);
    EXPECT_TRUE(direct.message().contains("对象 BillEan：条码无法生成：EAN-13")) << direct.message().toStdString();
    const BatchPrintResult batch = PrintReceiptBatch(App().database, {7, 8}, 1, App().settings.companyName);
    EXPECT_FALSE(batch.job);
    // SK-0008 and SK-0007 fail separately, unlike the template fault above, which is listed once
    // for the batch.
    ASSERT_EQ(batch.problems.size(), 2) << "each receipt's number is its own value";
    EXPECT_TRUE(batch.counted.isEmpty());
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=7").toInt(), 2);
}
