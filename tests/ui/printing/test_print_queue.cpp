// Printing to a real CUPS queue. tests/app/print_queue_test.py starts a cupsd
// of its own with a cups-pdf queue, names it in VELTRIM_TEST_PRINT_QUEUE and
// reads back what the queue wrote; without it these tests skip.
#include "ui/state/app.h"
#include "printing_fixture.h"

#include "report/print_dialog_paper.h"
#include "report/report_render.h"
#include "ui/printing/receipt_print.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

using namespace printing_test;

namespace {

QString Queue()
{
    return qEnvironmentVariable("VELTRIM_TEST_PRINT_QUEUE");
}

} // namespace

class PrintQueue : public PrintingFixture {};

// The program's direct print: the preview is off, the job goes to the default printer.
TEST_F(PrintQueue, ADirectPrintGoesToTheDefaultQueue)
{
    if (Queue().isEmpty())
        GTEST_SKIP() << "run by tests/app/print_queue_test.py with a queue of its own";
    App().session.printPreview = false;
    PrintingUi().print = nullptr;
    RowSet listRows;
    listRows.assign({{"saleid", ColumnType::Integer}, {"printqty", ColumnType::Integer}}, {{8, 0}});
    // Style 2: the delivered receipt without lines, 241 × 93 mm.
    const Outcome printed = PrintReceipt(false, 8, &listRows, 0, 2);
    EXPECT_EQ(printed.message(), QString());
    EXPECT_TRUE(infos.isEmpty()) << infos.join('|').toStdString();
    EXPECT_EQ(Scalar("select printqty from ss_sale where saleid=8").toInt(), 1);
}

// The print dialog of the preview opens on the template's paper, and what it
// hands back to the printer is that paper, not the queue's default.
TEST_F(PrintQueue, ThePrintDialogOpensOnTheTemplatesPaper)
{
    if (Queue().isEmpty())
        GTEST_SKIP() << "run by tests/app/print_queue_test.py with a queue of its own";
    const QPrinterInfo info = QPrinterInfo::printerInfo(Queue());
    ASSERT_FALSE(info.isNull());
    struct Case {
        double widthMm, heightMm;
        const char* orientation;
    } cases[] = {
        // Receipt forms lie as designed, 241 mm across the printer.
        {241, 93, "portrait"},
        {241, 140, "portrait"},
        {80, 200, "portrait"},
        // A4 wider than tall: the printer's A4, turned.
        {297, 210, "landscape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthMm) + " x " + std::to_string(c.heightMm));
        report::PreparedPage page;
        page.widthMm = c.widthMm;
        page.heightMm = c.heightMm;
        const QPageLayout layout = report::PageLayoutOf(page);
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setFullPage(true);
        printer.setPageLayout(layout);
        QPrintDialog dialog(&printer);
        EXPECT_TRUE(ShowPaperInPrintDialog(dialog, layout));
        auto* width = dialog.findChild<QDoubleSpinBox*>("pageWidth");
        auto* height = dialog.findChild<QDoubleSpinBox*>("pageHeight");
        auto* lying = dialog.findChild<QRadioButton*>(c.orientation);
        if (width && height && lying) {
            EXPECT_NEAR(width->value(), c.widthMm, 0.05);
            EXPECT_NEAR(height->value(), c.heightMm, 0.05);
            EXPECT_TRUE(lying->isChecked());
        } else {
            ADD_FAILURE() << "the dialog's paper fields were not made";
        }
        // Accepted as it opened, the dialog hands the printer the template's paper.
        dialog.accept();
        const QSizeF taken = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(taken.width(), c.widthMm, 0.5);
        EXPECT_NEAR(taken.height(), c.heightMm, 0.5);
    }
}
