// Barcode objects: what each symbology takes and refuses, and the symbols as
// printed, read back by an outside reader: the PDF rendered with pdftoppm at
// the template's own size and at 150 dpi, decoded with zbarimg.
#include "report/barcode_symbol.h"
#include "report/goods_labels.h"
#include "report/receipt_fixture.h"
#include "report/report_render.h"
#include "report/template_xml.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

// An empty errorPart makes a row a value that must encode; any other text makes it one that must
// be refused. A new row for a refused value therefore has to quote part of the reason, or the loop
// checks it as encodable.
struct EncodeCase {
    BarcodeKind kind;
    QString value;
    QString shown;       // the human-readable line, empty when refused
    QString errorPart;   // part of the reason, empty when encoded
};

// One table serves three symbologies: the loop encodes each value and takes one of two branches.
// The empty value stands apart below the loop because it fits neither.
TEST(BarcodeSymbol, TakesWhatTheSymbologyEncodesAndRefusesTheRest)
{
    // EAN-13 takes 12 digits and adds the check digit, or takes 13 and verifies it. For
    // 690123456789 the digits in odd places sum to 26 and those in even places to 34; 26 + 3 × 34
    // = 128, and 2 more reach the next multiple of ten, so the symbol ends in 2. The same digits
    // ending in 1 are refused.
    const EncodeCase cases[] = {
        {BarcodeKind::Ean13, "690123456789", "6901234567892", ""},
        {BarcodeKind::Ean13, "6901234567892", "6901234567892", ""},
        {BarcodeKind::Ean13, "6901234567891", "", "校验位"},
        {BarcodeKind::Ean13, "69012345678A", "", "数字"},
        {BarcodeKind::Ean13, "12345", "", "数字"},
        {BarcodeKind::Code128, "SK20240315-0007", "SK20240315-0007", ""},
        {BarcodeKind::Code128, "收据1", "", "西文字符"},
        {BarcodeKind::Code128, QString(300, QLatin1Char('A')), "", "太长"},
        {BarcodeKind::QrCode, "收据 SK-0007", "收据 SK-0007", ""},
        {BarcodeKind::QrCode, QString(4000, QChar(0x6536)), "", "太长"},
    };
    for (const EncodeCase& c : cases) {
        // Every row passes level H, the one that leaves the least room for data. The 4000
        // characters would fail at any level: at 3 UTF-8 bytes each they come to 12000 bytes,
        // while the largest QR symbol holds 2953 in byte mode at level L.
        const BarcodeSymbol symbol = EncodeBarcode(c.kind, QrLevel::H, c.value);
        // Cut to 40 characters so that a failure in the rows of 300 and 4000 characters still
        // prints a readable trace.
        SCOPED_TRACE(c.value.left(40).toStdString());
        if (c.errorPart.isEmpty()) {
            EXPECT_TRUE(symbol.isEncoded()) << symbol.error.toStdString();
            EXPECT_EQ(symbol.text, c.shown);
        } else {
            EXPECT_FALSE(symbol.isEncoded());
            // A refusal must leave no bars behind, since half a symbol could otherwise reach the
            // paper beside the error.
            EXPECT_TRUE(symbol.bars.isEmpty());
            EXPECT_TRUE(symbol.error.contains(c.errorPart)) << symbol.error.toStdString();
        }
    }
    // The third outcome: no error and no bars. An empty error alone therefore does not prove that
    // there is something to draw.
    const BarcodeSymbol empty = EncodeBarcode(BarcodeKind::Ean13, QrLevel::M, QString());
    EXPECT_TRUE(empty.error.isEmpty()) << "an empty value is nothing to print, not a fault";
    EXPECT_TRUE(empty.bars.isEmpty());
}

// More error correction leaves less room for data, so the same value needs a larger symbol. Sizes
// grow only in steps: the value's 22 UTF-8 bytes need version 2 at L (25 modules a side) and
// version 3 at H (29). A value that fits the same version at both levels would give equal widths
// and fail here.
TEST(BarcodeSymbol, HigherQrLevelsMakeLargerSymbols)
{
    const QString value = QStringLiteral("SK20240315-0007 收据");
    const double low = EncodeBarcode(BarcodeKind::QrCode, QrLevel::L, value).size.width();
    const double high = EncodeBarcode(BarcodeKind::QrCode, QrLevel::H, value).size.width();
    EXPECT_GT(high, low);
}

// A receipt page with one of each symbology: the receipt number as QR code and
// as Code 128, the first line's goods code as EAN-13.
const char* const kBarcodes = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxReportPage Name="Page1" PaperWidth="90" PaperHeight="110" PaperSize="256" LeftMargin="0" TopMargin="0" RightMargin="0" BottomMargin="0">
    <TfrxReportTitle Name="ReportTitle1" Top="0" Height="260" Width="340">
      <TfrxBarCodeView Name="BillQr" Left="20" Top="10" Width="120" Height="120" BarType="bcCodeQR" ErrorLevel="ecLevelQ" ShowText="False" Text="[frxDBDataset1.&#34;单据编号&#34;]"/>
      <TfrxBarCodeView Name="Bill128" Left="10" Top="150" Width="320" Height="90" BarType="bcCode128" Font.Name="Arial" Font.Height="-12" Text="[frxDBDataset1.&#34;单据编号&#34;]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Top="300" Height="110" DataSet="frxDBDataset2">
      <TfrxBarCodeView Name="GoodsEan" Left="30" Top="0" Width="280" Height="100" BarType="bcCodeEAN13" Font.Name="Arial" Font.Height="-12" Text="[frxDBDataset2.&#34;编号&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

// A parse error is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The test then goes on with whatever was read, so look at this failure first when several
// follow it.
Template Parsed(const QString& xml)
{
    Template t;
    EXPECT_EQ(ParseTemplate(xml.toUtf8(), t).message(), QString());
    return t;
}

// There is one goods line, so the master data band prints once and the page carries exactly one
// GoodsEan. billCode feeds both BillQr and Bill128, and goodsCode feeds only GoodsEan, which lets
// a test spoil one symbol and keep the other two good.
ReportData Receipt(const QString& billCode, const QString& goodsCode)
{
    return ReceiptData(fixture::Master(billCode, "客户", 12.5), fixture::Lines({{goodsCode, "产品", "", "个", 1, 12.5}}));
}

bool HaveReaders()
{
    // findExecutable returns an empty path for a program it does not find. Both programs are
    // needed, as one makes the picture that the other reads.
    return !QStandardPaths::findExecutable("pdftoppm").isEmpty() && !QStandardPaths::findExecutable("zbarimg").isEmpty();
}

// The symbols zbarimg finds on a page of the PDF rendered at dpi: symbology -> text.
QMultiMap<QString, QString> Decoded(const QString& pdf, int dpi, const QString& dir, int page = 1)
{
    // Page and resolution are part of the name, so renderings in the same folder do not overwrite
    // each other and a scan cannot pick up the picture of another page.
    const QString stem = dir + QStringLiteral("/page%1-%2").arg(page).arg(dpi);
    const QString number = QString::number(page);
    QProcess render;
    // With -singlefile pdftoppm writes exactly stem.png, without adding a page number of its own;
    // the scan below relies on that name. -f and -l with the same number limit the rendering to
    // the one page.
    render.start(QStandardPaths::findExecutable("pdftoppm"),
                 {"-gray", "-r", QString::number(dpi), "-f", number, "-l", number, "-singlefile", "-png", pdf, stem});
    render.waitForFinished(60000);
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    QProcess scan;
    scan.start(QStandardPaths::findExecutable("zbarimg"), {"--quiet", stem + ".png"});
    scan.waitForFinished(60000);
    // A multimap, so that a symbol found twice stays two entries. When nothing is read the map is
    // empty, and the callers' comparisons with the expected values fail.
    QMultiMap<QString, QString> out;
    for (const QString& line : QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // Only the first colon separates symbology from value, so a value may contain colons
        // itself. For "CODE-128:SK-1" the colon is at 8, the key is the 8 characters before it and
        // the value starts at 9.
        const qsizetype colon = line.indexOf(':');
        out.insert(line.left(colon), line.mid(colon + 1));
    }
    return out;
}

TEST(BarcodePrint, EverySymbologyDecodesToItsValueAtTheTemplatesSizeAndAt150Dpi)
{
    if (!HaveReaders())
        GTEST_SKIP() << "pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed";
    // The goods code is given with 12 digits on purpose: the decoded symbol must show the
    // thirteenth.
    const PreparedReport report = PrepareReport(Parsed(kBarcodes), Receipt("SK20240315-0007", "690123456789"));
    ASSERT_TRUE(report.problems.isEmpty()) << TemplateProblemsText(report.problems).toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    ASSERT_TRUE(ExportPdf(report, pdf).isOk());
    // 96 dpi: one pixel of the rendering per pixel of the template.
    for (const int dpi : {96, 150}) {
        SCOPED_TRACE(dpi);
        const QMultiMap<QString, QString> found = Decoded(pdf, dpi, dir.path());
        EXPECT_EQ(found.values("QR-Code"), QStringList{"SK20240315-0007"});
        EXPECT_EQ(found.values("CODE-128"), QStringList{"SK20240315-0007"});
        EXPECT_EQ(found.values("EAN-13"), QStringList{"6901234567892"}) << "the check digit is added";
        // With the three values matched above, a total of 3 rules out an extra symbol misread from
        // the bars or the text.
        EXPECT_EQ(found.size(), 3);
    }
}

TEST(BarcodePrint, BarsAreVectorRectanglesInThePdf)
{
    const PreparedReport report = PrepareReport(Parsed(kBarcodes), Receipt("SK-1", "690123456789"));
    const PreparedItem* ean = report.pages.value(0).find("GoodsEan");
    ASSERT_NE(ean, nullptr);
    // The leading digit of an EAN-13 has no bars of its own: it is carried by the choice of
    // patterns for the left six digits. That leaves 12 drawn digits with 2 bars each, 24, and with
    // the 6 guard bars 30.
    EXPECT_GE(ean->bars.size(), 30) << "a bar per dark run: 2 guard bars each at both ends and the middle, 2 per digit";
    // Bars and rect share the page's coordinates. Bars measured from the object's own corner would
    // start left of a rect that begins at 30 and fail here.
    for (const QRectF& bar : ean->bars)
        EXPECT_TRUE(ean->rect.contains(bar));
    EXPECT_EQ(ean->text, "6901234567892");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    ASSERT_TRUE(ExportPdf(report, pdf).isOk());
    QProcess images;
    images.start(QStandardPaths::findExecutable("pdfimages"), {"-list", pdf});
    // waitForFinished also returns false when the program could not be started, so a missing
    // pdfimages skips the test here. The checks on the bars above have run by then.
    if (!images.waitForFinished(30000) || images.exitCode() != 0)
        GTEST_SKIP() << "pdfimages is needed";
    const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(rows.size(), 2) << "only the heading lines: no image on the page";
}

TEST(BarcodePrint, AValueTheSymbologyRefusesIsReportedWithTheObjectAndNotDrawn)
{
    // AB-12 is bad for EAN-13 only, and SK-1 suits the other two symbols, so exactly one problem
    // is due.
    const PreparedReport report = PrepareReport(Parsed(kBarcodes), Receipt("SK-1", "AB-12"));
    ASSERT_EQ(report.problems.size(), 1);
    const TemplateProblem& problem = report.problems.first();
    EXPECT_EQ(problem.objectName, "GoodsEan");
    EXPECT_TRUE(problem.text().contains("GoodsEan"));
    EXPECT_TRUE(problem.text().contains("AB-12"));
    EXPECT_TRUE(problem.text().contains("EAN-13"));
    // The refused object stays on the page as an item, only with nothing in it to draw.
    const PreparedItem* ean = report.pages.value(0).find("GoodsEan");
    ASSERT_NE(ean, nullptr);
    EXPECT_TRUE(ean->bars.isEmpty());
    EXPECT_TRUE(ean->lines.isEmpty()) << "no human-readable line either";
    // The skip comes this late so that the checks above, which need no outside program, run on
    // every machine.
    if (!HaveReaders())
        GTEST_SKIP() << "pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    ASSERT_TRUE(ExportPdf(report, pdf).isOk());
    const QMultiMap<QString, QString> found = Decoded(pdf, 150, dir.path());
    EXPECT_FALSE(found.contains("EAN-13"));
    EXPECT_EQ(found.values("QR-Code"), QStringList{"SK-1"}) << "the other symbols still print";
}

TEST(BarcodePrint, AJobCollectsTheRefusedValuesOfEveryReceipt)
{
    // The job has a template but no receipt yet. All three values come from data, so nothing can
    // be refused before the first append.
    ReportJob job(Parsed(kBarcodes));
    EXPECT_TRUE(job.problems().isEmpty());
    job.append(Receipt("SK-1", "690123456789"));
    EXPECT_TRUE(job.problems().isEmpty());
    // Both receipts carry the same bad value, so the two reports are alike and merge into one. Two
    // different bad values are not covered by this count.
    job.append(Receipt("SK-2", "12"));
    job.append(Receipt("SK-3", "12"));
    ASSERT_EQ(job.problems().size(), 1) << "the same fault once";
    EXPECT_TRUE(job.problems().first().text().contains("GoodsEan"));
    // The laid-out pages carry the same list as the job, so code that is handed only the pages
    // still sees the problems.
    EXPECT_EQ(job.prepared().problems, job.problems());
}

TEST(BarcodeTemplate, AFixedValueTheSymbologyRefusesIsFoundByTheCheck)
{
    QString xml = QString::fromUtf8(kBarcodes);
    // The text is replaced in its escaped form because the template is still raw XML here; with
    // plain quotes nothing would match and the check would find no fault. Only GoodsEan uses this
    // field, so the other two objects stay as they were.
    xml.replace("[frxDBDataset2.&#34;编号&#34;]", "12345X");
    const QVector<TemplateProblem> problems = CheckTemplate(Parsed(xml));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.first().objectName, "GoodsEan");
    EXPECT_TRUE(problems.first().barcodeValue);
    EXPECT_TRUE(CheckTemplate(Parsed(kBarcodes)).isEmpty()) << "values from data are checked when they print";
}

TEST(BarcodeTemplate, WrittenAndReadBack)
{
    Template t = Parsed(kBarcodes);
    // findObject gives a pointer into t, so the change of level below alters the template that is
    // then written.
    ReportObject* qr = t.findObject("BillQr");
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->kind, ObjectKind::Barcode);
    EXPECT_EQ(qr->barcode, BarcodeKind::QrCode);
    EXPECT_EQ(qr->qrLevel, QrLevel::Q);
    EXPECT_FALSE(qr->showText);
    // Changed from the Q that was read to H, so that the second reading proves the writer stores
    // the object's present level and not the attribute it came with.
    qr->qrLevel = QrLevel::H;
    Template again = Parsed(QString::fromUtf8(WriteTemplate(t)));
    const ReportObject* back = again.findObject("BillQr");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, ObjectKind::Barcode);
    EXPECT_EQ(back->qrLevel, QrLevel::H);
    EXPECT_EQ(back->text, qr->text);
    EXPECT_EQ(back->rect, qr->rect);
    const ReportObject* ean = again.findObject("GoodsEan");
    EXPECT_EQ(ean->barcode, BarcodeKind::Ean13);
    EXPECT_TRUE(ean->showText);
    // The template writes the height as -12; the font takes it as 12 pixels, without the sign.
    EXPECT_EQ(ean->font.pixelSize(), 12);
    // Two written forms are compared, not the written form with kBarcodes, whose spacing and
    // attribute order the writer need not keep.
    EXPECT_EQ(WriteTemplate(again), WriteTemplate(t)) << "nothing drifts on each save";
}

TEST(BarcodeTemplate, ASymbologyTheProgramDoesNotDrawIsKeptAsItIs)
{
    Template t = Parsed(R"(<TfrxReport><TfrxReportPage Name="Page1"><TfrxReportTitle Name="R" Height="100">
      <TfrxBarCodeView Name="B" Left="0" Top="0" Width="80" Height="40" BarType="bcCodePDF417" Text="x"/>
      </TfrxReportTitle></TfrxReportPage></TfrxReport>)");
    ASSERT_NE(t.findObject("B"), nullptr);
    // The object is read as Unknown instead of being dropped, and its BarType must come out again
    // on writing, so saving a template does not lose what the program cannot draw.
    EXPECT_EQ(t.findObject("B")->kind, ObjectKind::Unknown);
    EXPECT_TRUE(WriteTemplate(t).contains("BarType=\"bcCodePDF417\""));
}

// A delivered template: a style's file in Print/, a sample in Print_bak/.
Template Delivered(const QString& file)
{
    Template t;
    EXPECT_EQ(LoadTemplate(QStringLiteral(VELTRIM_SQL_DIR "/../") + file, t).message(), QString());
    return t;
}

TEST(DeliveredBarcodeStyles, TheQrReceiptCarriesItsNumber)
{
    if (!HaveReaders())
        GTEST_SKIP() << "pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed";
    const PreparedReport report = PrepareReport(Delivered("Print_bak/Sample_Receipt_QR.fr3"), Receipt("SK20261213-0042", "P0001"));
    ASSERT_TRUE(report.problems.isEmpty()) << TemplateProblemsText(report.problems).toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("receipt.pdf");
    ASSERT_TRUE(ExportPdf(report, pdf).isOk());
    for (const int dpi : {96, 150})
        EXPECT_EQ(Decoded(pdf, dpi, dir.path()).values("QR-Code"), QStringList{"SK20261213-0042"}) << dpi;
}

TEST(DeliveredBarcodeStyles, GoodsLabelsOneAPageDecodeToTheGoodsCodeOrBarcode)
{
    if (!HaveReaders())
        GTEST_SKIP() << "pdftoppm (poppler-utils) and zbarimg (zbar-tools) are needed";
    // The first field is the goods code and the last the barcode; each kind of label encodes one
    // of the two. Both barcodes are complete 13-digit numbers with a matching check digit.
    const QVector<GoodsLabel> goods{{"P0001", "六角螺栓", "M8×40", "个", 0.35, "6901234567892"},
                                    {"GX-2026-117", "不锈钢合页（加厚）", "4寸", "副", 12.8, "4006381333931"}};
    struct Case {
        GoodsLabelKind kind;
        const char* symbology;
        QStringList values;
    };
    // The values stand in the order of goods, because page n is compared with entry n - 1.
    const Case cases[] = {{GoodsLabelKind::Code128, "CODE-128", {"P0001", "GX-2026-117"}},
                          {GoodsLabelKind::Ean13, "EAN-13", {"6901234567892", "4006381333931"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbology);
        const PreparedReport report = PrepareReport(Delivered("Print/" + GoodsLabelFileName(c.kind)), GoodsLabelData(goods));
        ASSERT_TRUE(report.problems.isEmpty()) << TemplateProblemsText(report.problems).toStdString();
        // Must stop the test when it fails, as pages[1] is read right below.
        ASSERT_EQ(report.pages.size(), 2) << "one label a page";
        EXPECT_EQ(report.pages[1].find("GoodsName")->text, "不锈钢合页（加厚）");
        // The price 12.8 is printed with two decimals and followed by the unit of the same goods
        // entry.
        EXPECT_EQ(report.pages[1].find("GoodsPrice")->text, "￥12.80/副");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("labels.pdf");
        ASSERT_TRUE(ExportPdf(report, pdf).isOk());
        // 150 dpi and a label printer's 300; at 96 the bars of a long code on a
        // 56 mm label come to barely more than a pixel each.
        for (const int dpi : {150, 300})
            for (int page = 1; page <= 2; ++page)
                EXPECT_EQ(Decoded(pdf, dpi, dir.path(), page).values(c.symbology), QStringList{c.values.at(page - 1)})
                    << dpi << " dpi, page " << page;
    }
}

} // namespace
