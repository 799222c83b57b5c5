// Laying receipts out on the sample templates and drawing them to images and
// PDF: values land in the rectangles the template gives them, batches keep
// every receipt, unknown names print nothing and failures are reported.
#include "report/receipt_fixture.h"
#include "report/report_render.h"
#include "report/template_xml.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

// The kind is the letter in the sample file's name, "Y" or "N" in these tests. The load check is
// an EXPECT because gtest's ASSERT macros return without a value and so can't be used in a
// function that returns one. After a failed load the test is marked failed but still goes on with
// whatever the template holds.
Template Sample(const char* kind)
{
    Template t;
    const QString path = QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/Sample_Receipt_%1.fr3").arg(kind);
    // An empty message means success. Comparing the message rather than a flag makes a failing
    // test print the reason.
    const QString error = LoadTemplate(path, t).message();
    EXPECT_EQ(error, QString());
    return t;
}

// Counts the pixels darker than grey level 140 in the rectangle. The rectangle is taken as image
// pixels, which matches item rectangles when the page was rendered at 96 dpi; at another
// resolution the caller would have to scale it first.
int Ink(const QImage& image, const QRectF& r)
{
    int n = 0;
    // toAlignedRect grows the rectangle outwards to whole pixels, and the intersection keeps
    // pixel() inside the image. QRect's bottom() and right() are the last row and column
    // themselves, hence <= in the loops. A rectangle wholly off the image gives no passes and a
    // count of 0.
    const QRect area = r.toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 140;
    return n;
}

ReportData EmptyReceipt()
{
    RowSet master = fixture::Master("", "", 0);
    // Keeps the column names but passes no rows, so the template's fields are still known names
    // and merely have no value. That differs from an unknown field name, which has its own test
    // below.
    master.assign(master.columns(), {});
    return ReceiptData(master, fixture::Lines({}));
}

// Words of a PDF with their boxes in points, read with pdftotext when it is installed.
struct Word {
    QString text;
    // Measured from the page's top-left corner with y growing downwards, as item rectangles are,
    // so a factor of 0.75 is enough to compare the two.
    QRectF box;
};
// Pages count from 1. An empty result can mean that the tool is missing or that the page has no
// words, so callers look for pdftotext themselves before they require a word to be found.
QVector<Word> PdfWords(const QString& pdf, int page)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return {};
    QProcess p;
    // The same number after -f and -l limits the output to one page, and the final "-" sends it to
    // standard output instead of a file.
    p.start(tool, {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Captures 1 to 4 are the box edges and 5 is the text. The text is kept as it stands in the
    // HTML, so a character written there as an entity would not be turned back into that
    // character.
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QVector<Word> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

// Returns -1 for a file that can't be opened, which keeps it apart from a readable file in which
// no page is found.
int CountPages(const QString& pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The [^s] stops the page tree node, /Type /Pages, from being counted as a page. The search
    // runs over the raw bytes, so it finds page objects that are written uncompressed. Latin-1
    // turns each byte into one character, so binary streams in the file do no harm.
    static const QRegularExpression page(R"(/Type\s*/Page[^s])");
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// Gives the size of the first page box in the file, even when there are several pages. An
// unreadable file or a missing box gives an invalid size of -1 by -1, which fails the callers'
// size checks.
QSizeF PdfPageSizePt(const QString& pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
    const auto m = box.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

} // namespace

// Lays the same template out with and without data. The filled page is checked object by object
// for text, place and ink; then the two images are compared to show that the data left no marks
// elsewhere.
TEST(Render, ValuesLandInTheirObjectsOnTheImage)
{
    const Template t = Sample("Y");
    const PreparedReport filled = PrepareReport(t, fixture::Receipt("SK20240315001", "宁波远航贸易有限公司", 4));
    const PreparedReport empty = PrepareReport(t, EmptyReceipt());
    ASSERT_EQ(filled.pages.size(), 1);
    ASSERT_EQ(empty.pages.size(), 1);

    struct Case {
        const char* object;
        QString text;
    };
    // For 375.00 the units digit 5 is expected in AmtBox2 and the hundreds digit 3 in AmtBox4.
    // AmtBox5 lies beyond the leading digit and must stay blank, which makes it the case for the
    // no-ink branch below.
    const Case cases[] = {{"BillCode", "No. SK20240315001"},
                          {"BillDate", "日期：2024年03月15日"},
                          {"Customer", "客户名称：宁波远航贸易有限公司"},
                          {"CapitalAmount", CapitalAmount(375)},
                          {"TotalAmount", "￥375.00"},
                          {"AmtBox2", "5"},
                          {"AmtBox4", "3"},
                          {"AmtBox5", ""},
                          {"Person3", "收款人：钱收款"}};
    // At 96 dpi one image pixel is one unit of the item rectangles, so they can be used on the
    // image unscaled.
    const QImage withData = RenderPageImage(filled.pages[0], 96);
    const QImage without = RenderPageImage(empty.pages[0], 96);
    const PreparedPage& page = filled.pages[0];
    // The title band sits where it was designed; the footer follows the last
    // line; the page footer ends the printable area.
    double lastLine = 0;
    // Cell1 is repeated for the detail lines, so the largest bottom edge among its copies is where
    // the lines end.
    for (const PreparedItem& item : page.items)
        if (item.name == "Cell1")
            lastLine = std::max(lastLine, item.rect.bottom());
    const Page& paper = t.pages[0];
    // Both tops are measured from the printable area, not the paper edge, because the margin
    // offset is added once for all bands when the expected rectangle is built.
    const double footerTop = lastLine - paper.printableRectPx().top();
    const double pageFooterTop = paper.printableRectPx().height() - t.findBand("PageFooter1")->height;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const PreparedItem* item = page.find(c.object);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, c.text);
        const ReportObject* o = t.findObject(c.object);
        double bandTop = 0;
        // The band is chosen by object name: Person objects belong to the page footer, the three
        // names listed next keep a top of 0 in the title band, and the rest sit in the footer
        // below the lines. A new case from another band needs its own branch here.
        if (QByteArray(c.object).startsWith("Person"))
            bandTop = pageFooterTop;
        else if (!QByteArray("BillCode BillDate Customer").contains(c.object))
            bandTop = footerTop;
        EXPECT_EQ(item->rect, o->rect.translated(paper.printableRectPx().topLeft() + QPointF(0, bandTop)));
        // Inside the frame lines: ink where there is a value, paper where there is none.
        const QRectF inside = item->rect.adjusted(2, 2, -2, -2);
        if (c.text.isEmpty())
            EXPECT_EQ(Ink(withData, inside), 0);
        else
            EXPECT_GT(Ink(withData, inside), 10);
    }
    // Every pixel that the data changed lies inside a text object showing that data.
    QVector<QRectF> textRects;
    for (const PreparedItem& item : filled.pages[0].items)
        if (item.kind == ObjectKind::Text)
            textRects.append(item.rect.adjusted(-1, -1, 1, 1));
    // A changed pixel counts as stray when it falls in none of the text rectangles, each widened
    // by one pixel to allow for soft edges. The test point is the pixel's centre, hence the added
    // 0.5.
    int stray = 0, changed = 0;
    for (int y = 0; y < withData.height(); ++y)
        for (int x = 0; x < withData.width(); ++x)
            if (withData.pixel(x, y) != without.pixel(x, y)) {
                ++changed;
                bool inside = false;
                for (const QRectF& r : textRects)
                    inside = inside || r.contains(QPointF(x + 0.5, y + 0.5));
                stray += !inside;
            }
    // Guards the next check: if both images came out blank, nothing would differ and a stray count
    // of 0 would prove nothing.
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(stray, 0);
}

TEST(Render, DetailLinesFollowEachOtherAndBreakToNewPages)
{
    const Template t = Sample("Y");
    const PreparedReport r = PrepareReport(t, fixture::Receipt("SK1", "甲", 30));
    ASSERT_GT(r.pages.size(), 1);
    QStringList codes;
    for (const PreparedPage& page : r.pages) {
        // Reset for each page, since lines start again at the top. The value -1 also means that no
        // line has been seen on this page yet.
        double lastTop = -1;
        int headers = 0;
        for (const PreparedItem& item : page.items) {
            if (item.name == "Head2")
                ++headers;
            if (item.name != "Cell2")
                continue;
            EXPECT_GT(item.rect.top(), lastTop) << "lines go down the page";
            // The limit is the paper height less the bottom margin; the 0.01 only absorbs
            // rounding.
            EXPECT_LE(item.rect.bottom(), page.sizePx().height() - MmToPx(t.pages[0].bottomMargin) + 0.01);
            lastTop = item.rect.top();
            codes << item.text;
        }
        // A page without lines is let through, for example one that carries just what follows the
        // last line, so no column header is demanded there.
        if (lastTop >= 0) {
            EXPECT_EQ(headers, 1) << "the column header starts every page with lines";
        }
        EXPECT_NE(page.find("Person1"), nullptr) << "the page footer ends every page";
    }
    QStringList expected;
    // The codes were collected across all pages in order, so a line lost, repeated or swapped at a
    // page break makes the lists differ. The run is G1001 to G1030.
    for (int i = 0; i < 30; ++i)
        expected << QString("G%1").arg(1001 + i);
    EXPECT_EQ(codes, expected);
}

TEST(Render, PdfHasThePaperAndTheValuesAtTheirPlaces)
{
    QTemporaryDir dir;
    struct Case {
        const char* kind;
        double widthMm, heightMm;
    };
    // Points are mm / 25.4 * 72, so 241 mm is about 683.1 pt, 140 mm about 396.9 pt and 93 mm
    // about 263.6 pt. The one-point tolerance leaves room for rounding of the page size.
    for (const Case& c : {Case{"Y", 241, 140}, Case{"N", 241, 93}}) {
        SCOPED_TRACE(c.kind);
        const Template t = Sample(c.kind);
        const PreparedReport r = PrepareReport(t, fixture::Receipt("SK7", "宁波远航贸易有限公司", 1));
        const QString pdf = dir.filePath(QString("%1.pdf").arg(c.kind));
        ASSERT_EQ(ExportPdf(r, pdf).message(), QString());
        EXPECT_EQ(CountPages(pdf), 1);
        const QSizeF pt = PdfPageSizePt(pdf);
        EXPECT_NEAR(pt.width(), c.widthMm / 25.4 * 72, 1.0);
        EXPECT_NEAR(pt.height(), c.heightMm / 25.4 * 72, 1.0);

        const QVector<Word> words = PdfWords(pdf, 1);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            continue; // positions in the PDF need pdftotext (poppler-utils)
        const QRectF customer = r.pages[0].find("Customer")->rect;
        // Item rectangles are in pixels of 1/96 inch and PDF points are 1/72 inch, so the factor
        // is 72 / 96 = 0.75.
        const QRectF customerPt(customer.topLeft() * 0.75, customer.size() * 0.75);
        bool found = false;
        // The label and the name are printed without a space between them and may come back as one
        // word, so the name is searched for inside the word.
        for (const Word& w : words)
            if (w.text.contains("宁波远航贸易有限公司")) {
                found = true;
                EXPECT_TRUE(customerPt.adjusted(-1, -1, 1, 1).contains(w.box)) << w.box.x() << "," << w.box.y();
            }
        EXPECT_TRUE(found);
    }
}

TEST(Render, BatchJobAppendsEveryReceipt)
{
    QTemporaryDir dir;
    ReportJob job(Sample("N"));
    job.append(fixture::Receipt("SK-A", "甲方贸易公司", 1));
    job.append(fixture::Receipt("SK-B", "乙方建材商行", 1));
    // This reference is used only up to the template change below; after that the test asks the
    // job for its pages again.
    const PreparedReport& r = job.prepared();
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_EQ(r.pages[0].find("Customer")->text, "今收到：甲方贸易公司");
    EXPECT_EQ(r.pages[1].find("Customer")->text, "今收到：乙方建材商行");
    EXPECT_EQ(r.pages[1].find("BillCode")->text, "No. SK-B");

    const QString pdf = dir.filePath("batch.pdf");
    ASSERT_EQ(ExportPdf(r, pdf).message(), QString());
    EXPECT_EQ(CountPages(pdf), 2);
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        for (int page : {1, 2}) {
            // The words are joined before the search because the tool may split one line of text
            // into several words.
            QString text;
            for (const Word& w : PdfWords(pdf, page))
                text += w.text;
            EXPECT_TRUE(text.contains(page == 1 ? "甲方贸易公司" : "乙方建材商行")) << page;
        }
    }
    // Page setup lays every receipt out again on the new paper.
    Template wider = job.templ();
    // The change is made on a copy, so the job sees it only when the copy is handed back through
    // setTemplate.
    wider.pages[0].paperWidth = 280;
    job.setTemplate(wider);
    // Two pages without any new append show that the job keeps the receipts' data and not just
    // their finished pages.
    ASSERT_EQ(job.prepared().pages.size(), 2);
    EXPECT_DOUBLE_EQ(job.prepared().pages[1].widthMm, 280);
    EXPECT_EQ(job.prepared().pages[1].find("Customer")->text, "今收到：乙方建材商行");
}

TEST(Render, ImagesInEachFormatOnePerPage)
{
    QTemporaryDir dir;
    ReportJob job(Sample("N"));
    job.append(fixture::Receipt("SK-A", "甲", 1));
    job.append(fixture::Receipt("SK-B", "乙", 1));
    for (const char* suffix : {"png", "jpg", "bmp"}) {
        SCOPED_TRACE(suffix);
        const QString path = dir.filePath(QString("receipt.%1").arg(suffix));
        ASSERT_EQ(ExportImages(job.prepared(), path, 100).message(), QString());
        // With more than one page the page number goes before the suffix, so the second file for
        // receipt.png is receipt_2.png.
        const QStringList files = ImageFileNames(path, 2);
        EXPECT_TRUE(files[1].endsWith(QString("receipt_2.%1").arg(suffix)));
        for (const QString& f : files) {
            QImage image(f);
            ASSERT_FALSE(image.isNull()) << f.toStdString();
            // At 100 dpi the 241 x 93 mm form is about 948.8 by 366.1 pixels; the tolerance allows
            // for rounding to whole pixels either way.
            EXPECT_NEAR(image.width(), 241 / 25.4 * 100, 1.5);
            EXPECT_NEAR(image.height(), 93 / 25.4 * 100, 1.5);
        }
    }
}

TEST(Render, ExportsToUnwritablePlacesReportFailure)
{
    // A valid one-page report is used for the first three calls, so the failure must come from the
    // folder or the format and not from the content.
    const PreparedReport r = PrepareReport(Sample("N"), fixture::Receipt("SK", "甲", 1));
    EXPECT_FALSE(ExportPdf(r, "/nonexistent-folder/x.pdf").message().isEmpty());
    EXPECT_FALSE(ExportImages(r, "/nonexistent-folder/x.png").message().isEmpty());
    EXPECT_FALSE(ExportImages(r, "/tmp/x.gif").message().isEmpty()) << "unsupported format";
    EXPECT_FALSE(ExportPdf(PreparedReport(), "/tmp/never.pdf").message().isEmpty()) << "nothing to export";
}

TEST(Render, AnyPaperSize)
{
    QTemporaryDir dir;
    struct Case {
        double w, h;
    };
    // Sample N is a 241 x 93 mm form, so these sizes include its own, taller ones, a turned one
    // and one far narrower than the design. Only the paper size is checked; where objects end up
    // is not.
    for (const Case& c : {Case{241, 93}, Case{241, 140}, Case{241, 280}, Case{210, 297}, Case{297, 210}, Case{80, 200}}) {
        SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
        Template t = Sample("N");
        t.pages[0].paperWidth = c.w;
        t.pages[0].paperHeight = c.h;
        const PreparedReport r = PrepareReport(t, fixture::Receipt("SK", "甲", 1));
        ASSERT_FALSE(r.pages.isEmpty());
        const QString pdf = dir.filePath("p.pdf");
        ASSERT_EQ(ExportPdf(r, pdf).message(), QString());
        const QSizeF pt = PdfPageSizePt(pdf);
        EXPECT_NEAR(pt.width(), c.w / 25.4 * 72, 1.0);
        EXPECT_NEAR(pt.height(), c.h / 25.4 * 72, 1.0);
        const QImage image = RenderPageImage(r.pages[0], 96);
        // Rendering at 96 dpi must agree with MmToPx: 80 mm is 80 / 25.4 * 96, about 302.4 pixels.
        EXPECT_NEAR(image.width(), MmToPx(c.w), 1.0);
    }
}

TEST(Render, UnknownNamesPrintNothingAndTitleTextIsLiteral)
{
    // Field asks a used data set for a field it lacks, Set asks for a customer name in an unknown
    // data set, and Func wraps a field in an unknown function. Title starts hidden. The entities
    // are needed because the expressions contain quotes and angle brackets inside XML attributes.
    const char* xml = R"(<TfrxReport><TfrxReportPage PaperWidth="100" PaperHeight="50" LeftMargin="0" TopMargin="0">
      <TfrxReportTitle Name="T" Height="150">
        <TfrxMemoView Name="Field" Left="0" Top="0" Width="300" Height="30" Text="[frxDBDataset1.&#34;没有这个字段&#34;]"/>
        <TfrxMemoView Name="Set" Left="0" Top="40" Width="300" Height="30" Text="[frxDBDataset7.&#34;客户名称&#34;]"/>
        <TfrxMemoView Name="Func" Left="0" Top="80" Width="300" Height="30" Text="[Unknown(&lt;frxDBDataset1.&#34;总金额&#34;&gt;)]"/>
        <TfrxMemoView Name="Title" Left="0" Top="120" Width="300" Height="30" Visible="False" Text="旧抬头"/>
      </TfrxReportTitle></TfrxReportPage></TfrxReport>)";
    Template t;
    ASSERT_EQ(ParseTemplate(xml, t).message(), QString());
    // In the other objects square brackets enclose an expression to evaluate. The title contains a
    // bracketed word on purpose: it must be printed as typed and not be looked up and blanked.
    ASSERT_TRUE(SetTitleText(t, "[华东]商行收据"));
    const PreparedReport r = PrepareReport(t, fixture::Receipt("SK", "甲", 1));
    const QImage image = RenderPageImage(r.pages[0], 96);
    for (const char* name : {"Field", "Set", "Func"}) {
        SCOPED_TRACE(name);
        const PreparedItem* item = r.pages[0].find(name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, "");
        // The whole rectangle can be checked without an inset because these objects have no frame.
        EXPECT_EQ(Ink(image, item->rect), 0);
    }
    ASSERT_NE(r.pages[0].find("Title"), nullptr) << "the title is made visible";
    EXPECT_EQ(r.pages[0].find("Title")->text, "[华东]商行收据");
    // A page without any objects parses without error but has no title to set, and SetTitleText
    // reports that by returning false.
    Template none;
    ASSERT_EQ(ParseTemplate(R"(<TfrxReport><TfrxReportPage/></TfrxReport>)", none).message(), QString());
    EXPECT_FALSE(SetTitleText(none, "x"));
}

TEST(Render, TemplatePreviewWithoutReceiptShowsTheForm)
{
    const Template t = Sample("Y");
    // With no master or detail rows the form still makes one page: the column header stays, the
    // detail band is not printed, and a label such as the customer's is followed by nothing.
    const PreparedReport r = PrepareReport(t, EmptyReceipt());
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].find("Cell2"), nullptr) << "no detail lines";
    EXPECT_NE(r.pages[0].find("Head2"), nullptr);
    EXPECT_EQ(r.pages[0].find("Customer")->text, "客户名称：");
}

TEST(Render, PrinterGetsEachPageOnItsOwnPaper)
{
    // A printer writing to a file: the same path as a real printer, each page with its own paper.
    QTemporaryDir dir;
    // The appended report brings a page of another height, 93 mm after 140 mm, so one paper size
    // applied to the whole job would fail the checks below.
    PreparedReport job = PrepareReport(Sample("Y"), fixture::Receipt("SK-Y", "甲", 2));
    job.append(PrepareReport(Sample("N"), fixture::Receipt("SK-N", "乙", 1)));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("printed.pdf");
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(PrintReport(job, printer, "收据").isOk());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // PdfPageSizePt stops at the first page box, while this test needs the boxes of all pages in
    // file order.
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
    QVector<QSizeF> sizes;
    for (auto it = box.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(sizes[0].height(), 140 / 25.4 * 72, 1.0);
    EXPECT_NEAR(sizes[1].height(), 93 / 25.4 * 72, 1.0);
    for (const QSizeF& s : sizes)
        EXPECT_NEAR(s.width(), 241 / 25.4 * 72, 1.0);
}

// A printer that cannot take the job (here one writing into a folder that does
// not exist) fails with a reason instead of reporting a print.
TEST(Render, APrinterThatCannotStartFailsWithItsReason)
{
    const PreparedReport job = PrepareReport(Sample("Y"), fixture::Receipt("SK-Y", "甲", 2));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/nonexistent-folder-for-the-test/printed.pdf");
    // The outcome must be of the Failed kind and its message must begin with the word for
    // printing, so that the reader can tell which step went wrong.
    const Outcome printed = PrintReport(job, printer, "收据");
    EXPECT_EQ(printed.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(printed.message().startsWith(QStringLiteral("打印"))) << printed.message().toStdString();
}

// A number wider than its box shrinks to fit instead of running into the
// neighbouring box or being cut: every digit is printed, inside its own box.
TEST(Render, AWideNumberShrinksIntoItsBoxWithAllItsDigits)
{
    struct Case {
        const char* what;
        const char* attributes; // of the price box
        double price;
        QString shown;
    };
    // The first case has 18 characters for a box 70 px wide, or 66 px inside the 2 px side
    // margins, which leaves under 4 px per character. The cases also differ in alignment and
    // wrapping, so that shrinking is not tied to one of these settings.
    const Case cases[] = {
        {"price, right-aligned, one line", R"(HAlign="haRight" WordWrap="False" DisplayFormat.FormatStr="#,##0.000000")",
         123456789.123456, "123,456,789.123456"},
        {"amount, wrapping allowed", R"(HAlign="haRight" DisplayFormat.FormatStr="%2.2f")", 98765432109.5,
         "98765432109.50"},
        {"centred, no format", R"(HAlign="haCenter" WordWrap="False")", 1234567.891, "1234567.891"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Qty ends at x = 100, where Price begins, so a right-aligned number that overflowed would
        // run left into the quantity. The attributes go in with a single arg() call, which does
        // not scan the inserted text again; a second call would take the %2 of "%2.2f" for a
        // placeholder.
        const QString xml = QString(R"(<TfrxReport><TfrxReportPage PaperWidth="100" PaperHeight="50" LeftMargin="0" TopMargin="0">
          <TfrxReportTitle Name="T" Height="100">
            <TfrxMemoView Name="Qty" Left="40" Top="10" Width="60" Height="24" HAlign="haRight" WordWrap="False" Frame.Typ="15" Font.Height="-13" Text="[frxDBDataset2.&#34;数量&#34;]"/>
            <TfrxMemoView Name="Price" Left="100" Top="10" Width="70" Height="24" VAlign="vaCenter" Frame.Typ="15" Font.Height="-13" DisplayFormat.Kind="fkNumeric" %1 Text="[frxDBDataset2.&#34;单价&#34;]"/>
          </TfrxReportTitle></TfrxReportPage></TfrxReport>)")
                                .arg(c.attributes);
        Template t;
        ASSERT_EQ(ParseTemplate(xml.toUtf8(), t).message(), QString());
        const PreparedReport r = PrepareReport(
            t, ReceiptData(fixture::Master("SK", "甲", 0), fixture::Lines({{"G1", "螺栓", "", "个", 3, c.price}})));
        const PreparedItem* price = r.pages[0].find("Price");
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->text, c.shown);
        ASSERT_EQ(price->lines.size(), 1) << "a number is not broken into lines";
        EXPECT_EQ(price->lines[0].text, c.shown);
        // The text area is the box less 2 px at the sides and 1 px above and below. The line's
        // start and its start plus width must both lie inside, give or take half a pixel.
        const QRectF inner = price->rect.adjusted(2, 1, -2, -1);
        EXPECT_GE(price->lines[0].origin.x(), inner.left() - 0.5);
        EXPECT_LE(price->lines[0].origin.x() + price->lines[0].width, inner.right() + 0.5);
        // Font.Height="-13" in the template is a 13 px font, so a smaller size shows that
        // shrinking took place.
        EXPECT_LT(price->font.pixelSize(), 13) << "shrunk to fit";

        // Read back from the PDF: all the digits, and nothing outside the box.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            continue;
        const QString pdf = dir.filePath("narrow.pdf");
        ASSERT_EQ(ExportPdf(r, pdf).message(), QString());
        const QRectF boxPt(price->rect.topLeft() * 0.75, price->rect.size() * 0.75);
        const QRectF qty = r.pages[0].find("Qty")->rect;
        const QRectF qtyPt(qty.topLeft() * 0.75, qty.size() * 0.75);
        // The price is put together from its words, in case the tool splits the number, and then
        // compared as a whole, so a missing digit shows up.
        QString printedPrice;
        for (const Word& w : PdfWords(pdf, 1)) {
            if (w.text == "3")
                continue; // the quantity
            printedPrice += w.text;
            EXPECT_TRUE(boxPt.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
                << w.text.toStdString() << " at " << w.box.left() << ".." << w.box.right();
            // The two boxes share an edge, so the quantity's box is drawn in by half a point to
            // keep a mere touch from counting as an overlap.
            EXPECT_FALSE(qtyPt.adjusted(0.5, 0.5, -0.5, -0.5).intersects(w.box));
        }
        EXPECT_EQ(printedPrice, c.shown);
    }
}

// The sample template prints the price with "%2.2f"; a price of 3.337 still
// prints as 3.337 (3 x 3.337 = 10.01 reads right), the amount with two decimals.
TEST(Render, APricePrintsWithTheDecimalsItHas)
{
    struct Case {
        double price;
        QString shown;
    };
    QTemporaryDir dir;
    // The three cases show the range: 3.3 is filled up to two decimals, 3.337 keeps its three, and
    // 3.1234567 is rounded to six.
    for (const Case& c : {Case{3.337, "3.337"}, Case{3.3, "3.30"}, Case{3.1234567, "3.123457"}}) {
        SCOPED_TRACE(c.price);
        RowSet lines = fixture::Lines({{"G1", "螺栓", "", "个", 3, c.price}});
        // The line amount is rounded to cents to match the price under test: 3 * 3.337 = 10.011,
        // times 100 is 1001.1, rounds to 1001 and gives 10.01.
        lines.setValue(0, "金额", std::round(3 * c.price * 100) / 100);
        const PreparedReport r = PrepareReport(Sample("Y"), ReceiptData(fixture::Master("SK", "甲", 10.01), lines));
        const PreparedItem* price = r.pages[0].find("Cell7");
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->text, c.shown);
        const PreparedItem* qty = r.pages[0].find("Cell6");
        ASSERT_NE(qty, nullptr);
        EXPECT_EQ(qty->text, "3");
        // Comparing doubles with == works here because both sides come from the same literal. The
        // amount and the PDF are checked for this case alone.
        if (c.price == 3.337) {
            EXPECT_EQ(r.pages[0].find("Cell8")->text, "10.01");
            if (QStandardPaths::findExecutable("pdftotext").isEmpty())
                continue;
            const QString pdf = dir.filePath("price.pdf");
            ASSERT_EQ(ExportPdf(r, pdf).message(), QString());
            QStringList words;
            for (const Word& w : PdfWords(pdf, 1))
                words << w.text;
            EXPECT_TRUE(words.contains("3.337")) << words.join(' ').toStdString();
            // 3.34 is what "%2.2f" would make of 3.337, so finding it would mean that the format
            // had rounded the price.
            EXPECT_FALSE(words.contains("3.34"));
        }
    }
}

TEST(PageLayoutOf, FormsLieAsDesignedAndStandardSizesAreTurned)
{
    // 297 x 210 is recognised as A4 turned to landscape, while 241 x 93 stays portrait although it
    // is wider than tall. A custom form keeps its own width and height, and calling it landscape
    // would swap them.
    struct Case {
        double widthMm, heightMm;
        QPageSize::PageSizeId id;
        QPageLayout::Orientation orientation;
    } cases[] = {
        {241, 93, QPageSize::Custom, QPageLayout::Portrait},
        {241, 140, QPageSize::Custom, QPageLayout::Portrait},
        {93, 241, QPageSize::Custom, QPageLayout::Portrait},
        {210, 297, QPageSize::A4, QPageLayout::Portrait},
        {297, 210, QPageSize::A4, QPageLayout::Landscape},
        {148, 210, QPageSize::A5, QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthMm) + " x " + std::to_string(c.heightMm));
        report::PreparedPage page;
        page.widthMm = c.widthMm;
        page.heightMm = c.heightMm;
        const QPageLayout layout = report::PageLayoutOf(page);
        EXPECT_EQ(layout.pageSize().id(), c.id);
        EXPECT_EQ(layout.orientation(), c.orientation);
        // Whatever the paper is called, the page is the template's, width across.
        const QSizeF full = layout.fullRect(QPageLayout::Millimeter).size();
        // fullRect already takes the orientation into account, so a turned A4 must give 297 across
        // and 210 down, just as the page states.
        EXPECT_NEAR(full.width(), c.widthMm, 0.01);
        EXPECT_NEAR(full.height(), c.heightMm, 0.01);
    }
}
