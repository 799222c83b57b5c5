// The preview widget: pages of a job, navigation, page setup, exports and
// the message shown instead of pages.
#include "report/nested_sum_template.h"
#include "report/preview_widget.h"
#include "report/receipt_fixture.h"
#include "report/report_render.h"
#include "report/template_xml.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Each receipt takes one page, so page 0 is SK-A and page 1 is SK-B. Every call builds a new job,
// so a change made through one widget does not show in another.
std::shared_ptr<ReportJob> TwoReceipts()
{
    Template t;
    EXPECT_EQ(LoadTemplate(QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/Sample_Receipt_N.fr3"), t).message(), QString());
    auto job = std::make_shared<ReportJob>(t);
    job->append(fixture::Receipt("SK-A", "甲", 1));
    job->append(fixture::Receipt("SK-B", "乙", 1));
    return job;
}

} // namespace

// Pages count from 0 in the widget and from 1 in the page box, hence the + 1 in the comparison.
TEST(PreviewWidget, NavigatesThePagesOfAJob)
{
    ReportPreviewWidget w;
    w.resize(900, 600);
    w.setJob(TwoReceipts());
    w.show();
    EXPECT_EQ(w.pageCount(), 2);
    EXPECT_EQ(w.findChild<QLabel*>("pageTotal")->text().trimmed(), "/ 共 2 页");
    struct Step {
        int request;
        int expected;
    };
    // Requests outside the job are brought to the nearest page: 5 gives 1, the last, and -3 gives
    // 0. The closing step returns to page 1 so that the Page Up below has a page to go back to.
    for (const Step& s : {Step{1, 1}, Step{5, 1}, Step{-3, 0}, Step{1, 1}}) {
        w.setCurrentPage(s.request);
        EXPECT_EQ(w.currentPage(), s.expected);
        EXPECT_EQ(w.findChild<QSpinBox*>("pageBox")->value(), s.expected + 1);
    }
    QTest::keyClick(&w, Qt::Key_PageUp);
    EXPECT_EQ(w.currentPage(), 0);
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.currentPage(), 1);
}

TEST(PreviewWidget, ZoomAndPageSetup)
{
    ReportPreviewWidget w;
    w.resize(900, 600);
    w.setJob(TwoReceipts());
    w.show();
    w.setZoom(1.5);
    EXPECT_DOUBLE_EQ(w.zoom(), 1.5);
    // A zoom beyond the limit is not refused but held at 8 or less.
    w.setZoom(100);
    EXPECT_LE(w.zoom(), 8.0);
    // Called while the zoom stands at its upper end, so a fitPage that did nothing would fail the
    // bound below 8.
    w.fitPage();
    EXPECT_GT(w.zoom(), 0.1);
    EXPECT_LT(w.zoom(), 8.0);

    Page paper;
    paper.paperWidth = 241;
    paper.paperHeight = 140;
    paper.leftMargin = paper.rightMargin = 12;
    ASSERT_TRUE(w.applyPageSetup(paper).isOk());
    // Guards the pages[1] below. The second page is the one examined, which shows that the new
    // paper reaches the whole job and not just the page in view.
    ASSERT_EQ(w.pageCount(), 2);
    EXPECT_DOUBLE_EQ(w.report().pages[1].heightMm, 140);
    // Customer starts exactly at the left margin, so its position proves the margin was applied:
    // 12 mm at 96 dpi are about 45.4 pixels.
    EXPECT_DOUBLE_EQ(w.report().pages[1].find("Customer")->rect.left(), MmToPx(12));

    ReportPreviewWidget fixed;
    // The job exists only within this statement. The widget is left with finished pages and no
    // template or data to lay out again, which is why the page setup is refused.
    fixed.setReport(TwoReceipts()->prepared());
    const Outcome refused = fixed.applyPageSetup(paper);
    EXPECT_EQ(refused.kind(), Outcome::Kind::Refused) << "prepared pages alone cannot be laid out again";
    EXPECT_FALSE(refused.message().isEmpty());
}

TEST(PreviewWidget, ExportsAndErrors)
{
    QTemporaryDir dir;
    ReportPreviewWidget w;
    w.setJob(TwoReceipts());
    // The widget is never shown in this test; exporting must not depend on that.
    EXPECT_EQ(w.exportPdfTo(dir.filePath("a.pdf")).message(), QString());
    EXPECT_TRUE(QFile::exists(dir.filePath("a.pdf")));
    EXPECT_EQ(w.exportImagesTo(dir.filePath("a.png")).message(), QString());
    // With several pages the number goes before the extension: page 2 of a.png is a_2.png.
    EXPECT_TRUE(QFile::exists(dir.filePath("a_2.png")));
    EXPECT_FALSE(w.exportPdfTo("/nonexistent-folder/a.pdf").message().isEmpty());

    // The error text replaces the job set above: the page count falls to 0, and the export below
    // must fail instead of writing the earlier pages.
    w.setErrorText("模板文件格式错误（第3行第5列）");
    EXPECT_EQ(w.pageCount(), 0);
    auto* label = w.findChild<QLabel*>("errorLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "模板文件格式错误（第3行第5列）");
    EXPECT_FALSE(w.exportPdfTo(dir.filePath("b.pdf")).message().isEmpty());
}

TEST(PreviewWidget, OpensAtTheWidthItSays)
{
    // The dialog as printing opens it: the widget is laid out only when shown.
    ReportPreviewDialog dialog;
    dialog.resize(1000, 700);
    dialog.preview()->setJob(TwoReceipts());
    dialog.show();
    // The wait runs the event loop so that the layout and resize events arrive; the zoom is
    // settled by them, not by setJob.
    QTest::qWait(50);
    auto* scroll = dialog.preview()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QSizeF page = dialog.preview()->report().pages.at(0).sizePx();
    // maximumViewportSize is the viewport as if no scroll bar were shown, so a bar that appears
    // does not alter the expected zoom. With a viewport of 990 and a page 794 pixels wide the
    // result is (990 - 40) / 794, about 1.20.
    const double fit = (scroll->maximumViewportSize().width() - 40) / page.width();
    EXPECT_EQ(dialog.preview()->findChild<QComboBox*>("zoomBox")->currentText(), "适合宽度");
    EXPECT_NEAR(dialog.preview()->zoom(), fit, 0.02);
    // Shown wider later (maximised), the page follows.
    dialog.resize(1400, 800);
    QTest::qWait(50);
    EXPECT_NEAR(dialog.preview()->zoom(), (scroll->maximumViewportSize().width() - 40) / page.width(), 0.02);
    // fit still holds the value for the first size, so this fails if the zoom stayed put after the
    // resize.
    EXPECT_GT(dialog.preview()->zoom(), fit);
}

TEST(PreviewWidget, ATemplateThatCannotPrintSaysWhichObjectAndWhyAndDoesNotPrint)
{
    QTemporaryDir dir;
    auto job = std::make_shared<ReportJob>(fixture::TemplateWithNestedSum());
    job->append(fixture::Receipt("SK-A", "甲", 2));
    ReportPreviewDialog dialog;
    dialog.resize(1000, 700);
    ReportPreviewWidget& w = *dialog.preview();
    w.setJob(job);
    // Shown before the checks because isVisible is true only when all the parent widgets are
    // visible too.
    dialog.show();
    auto* bar = w.findChild<QLabel*>("templateProblems");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().contains("对象 Memo3")) << bar->text().toStdString();
    EXPECT_TRUE(bar->text().contains(fixture::kNestedSumReason)) << bar->text().toStdString();
    // The pages stay in view to show where; nothing of them leaves the preview.
    EXPECT_EQ(w.pageCount(), 1);
    // The outputs are counted because the loop finds them by their text: if one were renamed, its
    // check would silently drop out, and the count of 3 catches that.
    int outputs = 0;
    for (QAction* a : w.findChildren<QAction*>())
        if (QStringList{"打印", "导出PDF", "导出图片"}.contains(a->text())) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            ++outputs;
        }
    EXPECT_EQ(outputs, 3);
    // Disabled buttons are not enough, since exportPdfTo can be called directly; it has to refuse
    // by itself and leave no file.
    const Outcome exported = w.exportPdfTo(dir.filePath("a.pdf"));
    EXPECT_EQ(exported.kind(), Outcome::Kind::Refused);
    EXPECT_TRUE(exported.message().contains("Memo3"));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.pdf")));
    // Set PREVIEW_SCREENSHOTS to a folder to look at it.
    if (const QString shots = qEnvironmentVariable("PREVIEW_SCREENSHOTS"); !shots.isEmpty())
        dialog.grab().save(shots + "/preview_template_problems.png");

    // Prepared pages alone carry them too; a sound job clears the bar.
    w.setReport(job->prepared());
    // The pages come without their job here, so the bar must take its text from the prepared
    // report.
    EXPECT_TRUE(bar->isVisible());
    w.setJob(TwoReceipts());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(w.exportPdfTo(dir.filePath("b.pdf")).message(), QString());
}

TEST(PreviewWidget, ABarcodeValueTheSymbologyRefusesShowsInTheBarAndDoesNotExport)
{
    // Turns the faulty Memo3 into a barcode, which also removes the nested SUM, its only problem.
    // What remains is a template that is in order until data arrives.
    Template t = fixture::TemplateWithNestedSum();
    ReportObject* o = t.findObject("Memo3");
    ASSERT_NE(o, nullptr);
    o->kind = ObjectKind::Barcode;
    o->className.clear();
    o->name = QStringLiteral("BillEan");
    o->barcode = BarcodeKind::Ean13;
    // The receipt number SK-A becomes the value. It is not 12 or 13 digits, so EAN-13 refuses it
    // as soon as the receipt is appended.
    o->text = QStringLiteral("[frxDBDataset1.\"单据编号\"]");
    auto job = std::make_shared<ReportJob>(t);
    EXPECT_TRUE(job->problems().isEmpty()) << "the value is known only once a receipt is laid out";
    job->append(fixture::Receipt("SK-A", "甲", 2));
    ReportPreviewDialog dialog;
    ReportPreviewWidget& w = *dialog.preview();
    w.setJob(job);
    dialog.show();
    auto* bar = w.findChild<QLabel*>("templateProblems");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().contains("对象 BillEan：条码无法生成：EAN-13")) << bar->text().toStdString();
    QTemporaryDir dir;
    EXPECT_EQ(w.exportPdfTo(dir.filePath("a.pdf")).kind(), Outcome::Kind::Refused);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.pdf")));
}

// "打印" opens the print dialog on the printer the job goes to (the system's
// default one), never on a file; without any printer it says so instead.
TEST(PreviewWidget, PrintGoesToTheDefaultPrinterNotToAFile)
{
    // On a machine without printers this is a null entry with an empty name; the comparisons below
    // then hold with empty names, and the loop over the printers has nothing to do.
    const QPrinterInfo expected = QPrinterInfo::defaultPrinter();
    EXPECT_EQ(ChoosePrinter(QString()).printerName(), expected.printerName());
    EXPECT_EQ(ChoosePrinter(QStringLiteral("没有这台打印机")).printerName(), expected.printerName())
        << "a printer the template names but this system lacks gives way to the default one";
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        EXPECT_EQ(ChoosePrinter(p.printerName()).printerName(), p.printerName());

    ReportPreviewWidget w;
    w.setJob(TwoReceipts());
    w.show();
    QAction* print = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == QStringLiteral("打印"))
            print = a;
    ASSERT_NE(print, nullptr);
    // Whatever modal window the command opens is looked at and closed.
    QString dialogPrinter, message;
    bool printDialog = false, toFile = false;
    QTimer watcher;
    // The command is expected to open a modal window, which keeps trigger() from returning. The
    // timer still fires in that window's own event loop, and closing the window from here is what
    // lets the test go on.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            printDialog = true;
            dialogPrinter = dialog->printer()->printerName();
            // Either sign counts as printing to a file: an output format other than the native
            // one, or a file name already set.
            toFile = dialog->printer()->outputFormat() != QPrinter::NativeFormat
                     || !dialog->printer()->outputFileName().isEmpty();
            // Rejected, so that the test never sends a page to a real printer.
            dialog->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            box->reject();
        } else {
            // An unexpected window is closed as well; it sets none of the variables, so the test
            // fails below instead of hanging.
            modal->close();
        }
    });
    // Has to run before trigger(), which does not return while a window is open.
    watcher.start(20);
    print->trigger();
    watcher.stop();
    // Which half is checked depends on the machine: without a default printer the message is due,
    // with one the dialog.
    if (expected.isNull()) {
        EXPECT_FALSE(printDialog) << "a print dialog with no printer only offers a file";
        EXPECT_TRUE(message.startsWith(QStringLiteral("没有找到默认打印机"))) << message.toStdString();
    } else {
        EXPECT_TRUE(printDialog);
        EXPECT_EQ(dialogPrinter, expected.printerName());
        EXPECT_FALSE(toFile);
    }
}

namespace {

// The Title line pdfinfo reads from a PDF.
QString PdfTitle(const QString& path)
{
    // The result is empty when the PDF has no title and also when pdfinfo cannot be run. The
    // callers compare it with a name that is not empty, so either case fails the test.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(10000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Title:")))
            return line.mid(6).trimmed();
    return {};
}

} // namespace

// A named job keeps its name through a change of paper, prints under it on
// the queue and gives it to its PDF as the title, also from the preview.
TEST(PreviewWidget, AJobPrintsAndExportsUnderItsName)
{
    QTemporaryDir dir;
    auto job = TwoReceipts();
    job->setDocumentName(QStringLiteral("收据SK-A至SK-B"));
    // The template is the job's own, so only the new layout matters: a name kept just in the old
    // pages would be lost here.
    job->setTemplate(job->templ()); // laid out again, as a page setup does
    ASSERT_EQ(job->prepared().documentName, QStringLiteral("收据SK-A至SK-B"));

    ReportPreviewWidget w;
    w.setJob(job);
    const QString exported = dir.filePath("preview.pdf");
    ASSERT_EQ(w.exportPdfTo(exported).message(), QString());
    EXPECT_EQ(PdfTitle(exported), QStringLiteral("收据SK-A至SK-B"));

    // Printed without a name of its own, the printer takes the job's.
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets PrintReport run without any printer installed, and leaves a file whose title
    // can be read back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    ASSERT_EQ(PrintReport(job->prepared(), printer).message(), QString());
    // The test sets no docName itself, so the name found here was put there by PrintReport.
    EXPECT_EQ(printer.docName(), QStringLiteral("收据SK-A至SK-B"));
    EXPECT_EQ(PdfTitle(dir.filePath("printed.pdf")), QStringLiteral("收据SK-A至SK-B"));
}
