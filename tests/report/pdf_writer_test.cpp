// Our PDF writer: text shaped as Qt shapes it, fonts embedded as subsets that
// keep the outlines of the glyphs shown, text that pdftotext reads back, pages
// that look like the painter's image of them, Qt's engine for fonts we cannot
// embed, and long jobs written while they are laid out.
#include "report/receipt_fixture.h"
#include "report/report_render.h"
#include "report/streamed_pdf.h"
#include "report/template_xml.h"
#include "report/text_shaping.h"
#include "report/truetype_subset.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace report;

namespace {

TextFont Font(const QString& family, double pointSize, bool bold = false, bool italic = false, bool underline = false)
{
    return TextFont{.family = family, .pointSize = pointSize, .bold = bold, .italic = italic, .underline = underline};
}

QFont TemplateFont(const QString& family, double pointSize, bool bold = false, bool italic = false)
{
    return Font(family, pointSize, bold, italic).toFont();
}

// What a poppler tool prints for a PDF; empty when the tool is missing.
QString PopplerOutput(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Asks for the three tools together, so that a test is skipped as a whole. Without this,
// PopplerOutput would return an empty string for a missing tool and the checks would fail.
bool HavePoppler()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty()
        && !QStandardPaths::findExecutable("pdffonts").isEmpty()
        && !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

QVector<quint32> GlyphsOfQtLayout(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The line gets no width, so nothing wraps and the whole text ends up in this one line.
    layout.createLine();
    layout.endLayout();
    QVector<quint32> glyphs;
    // Qt starts a new run where the font changes, for example for a character taken from a
    // fallback font. The indexes are joined in order without their fonts, as the shaping test does
    // with its own runs.
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs += run.glyphIndexes();
    return glyphs;
}

// The object sits at the origin with only a size; its place on the page is passed separately. Word
// wrap is off so that each text stays on one line, as the read-back test compares whole lines.
PreparedItem TextItem(const QString& text, const TextFont& font, const QRectF& rect)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = QRectF(QPointF(0, 0), rect.size());
    o.font = font;
    o.wordWrap = false;
    return PrepareObject(o, rect.topLeft(), text);
}

PreparedPage Paper(double widthMm, double heightMm)
{
    PreparedPage page;
    page.widthMm = widthMm;
    page.heightMm = heightMm;
    return page;
}

} // namespace

TEST(TextShaping, GivesTheWidthsAndGlyphsOfQtsOwnLayout)
{
    const QFont fonts[] = {TemplateFont(DefaultFontFamily(), 9), TemplateFont(DefaultFontFamily(), 16, true),
                           TemplateFont("DejaVu Sans", 10), TemplateFont("DejaVu Sans", 11, false, true)};
    // Some of these need more than one glyph per character looked up in one font: letters that may
    // join or kern (ffi, AV), an e with a separate combining accent beside a ready-made é, and an
    // emoji that takes two UTF-16 units. The empty string and the spaces at both ends check the
    // limits.
    const char* texts[] = {"收款日期：2024-03-15", "No. SK20240315001", "￥3,157.89", "Veltrim通用收据打印",
                           "office fit AV", "e\xcc\x81t\xc3\xa9", "合计金额（大写）叁仟壹佰", "\xf0\x9f\x98\x80 ok",
                           "한국어 텍스트", "", "  两端空格  "};
    for (const QFont& font : fonts) {
        const TextShaper shaper(font);
        const QFontMetricsF metrics(font);
        for (const char* t : texts) {
            const QString text = QString::fromUtf8(t);
            SCOPED_TRACE((font.families().value(0) + " " + text).toStdString());
            EXPECT_DOUBLE_EQ(shaper.advance(text), metrics.horizontalAdvance(text));
            QVector<quint32> glyphs;
            for (const ShapedRun& run : shaper.shape(text).runs) {
                EXPECT_EQ(run.glyphs.size(), run.positions.size());
                glyphs += run.glyphs;
            }
            EXPECT_EQ(glyphs, GlyphsOfQtLayout(font, text));
        }
    }
    // The templates' font shapes plain text character by character.
    EXPECT_TRUE(TextShaper(TemplateFont(DefaultFontFamily(), 9)).looksUpDirectly());
    EXPECT_TRUE(TextShaper(TemplateFont(DefaultFontFamily(), 9)).shape("收据 No.1").oneGlyphPerCharacter);
}

TEST(TrueTypeSubset, KeepsTheOutlinesOfTheGlyphsShownAndNoOthers)
{
    for (const QString& family : {DefaultFontFamily(), QStringLiteral("DejaVu Sans")}) {
        SCOPED_TRACE(family.toStdString());
        const QRawFont original = QRawFont::fromFont(TemplateFont(family, 20));
        ASSERT_TRUE(original.isValid());
        const QVector<quint32> shown = original.glyphIndexesForString(QStringLiteral("收据Aé1"));
        const QVector<quint32> other = original.glyphIndexesForString(QStringLiteral("Z"));
        // The subset must keep the original glyph numbers: below, the same index is looked up in
        // both fonts, so renumbering would compare different characters.
        const QByteArray subset = SubsetTrueType(original, shown);
        ASSERT_FALSE(subset.isEmpty());
        // The whole subset, with all its tables, must be smaller than the original's outline table
        // alone.
        EXPECT_LT(subset.size(), original.fontTable("glyf").size());
        const QRawFont cut(subset, original.pixelSize());
        ASSERT_TRUE(cut.isValid());
        for (const quint32 g : shown) {
            if (g == 0)
                continue; // a character the face lacks
            const QPainterPath before = original.pathForGlyph(g), after = cut.pathForGlyph(g);
            EXPECT_FALSE(after.isEmpty()) << g;
            EXPECT_EQ(after.elementCount(), before.elementCount()) << g;
            EXPECT_EQ(after.boundingRect(), before.boundingRect()) << g;
        }
        ASSERT_EQ(other.size(), 1);
        // Z has an outline in the original, so its empty path in the subset shows that it was
        // dropped, not that it was blank from the start.
        EXPECT_FALSE(original.pathForGlyph(other[0]).isEmpty());
        EXPECT_TRUE(cut.pathForGlyph(other[0]).isEmpty());
    }
}

TEST(PdfWriter, TextReadsBackInEveryFontAndStyle)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext, pdffonts and pdftoppm (poppler-utils) are needed";
    struct Case {
        const char* text;
        TextFont font;
    };
    const Case cases[] = {{"示例商贸有限公司收据", Font(DefaultFontFamily(), 16, true)},
                          {"客户名称：宁波远航贸易有限公司", Font(DefaultFontFamily(), 10)},
                          {"斜体的备注 Remark", Font(DefaultFontFamily(), 10, false, true)},
                          {"下划线的合计￥1,234.50", Font(DefaultFontFamily(), 10, false, false, true)},
                          {"office fit AV", Font("DejaVu Sans", 10)},
                          {"e\xcc\x81t\xc3\xa9 caf\xc3\xa9", Font("DejaVu Sans", 10)}};
    PreparedReport report;
    // Both pages carry the same texts, so the font count below also shows that a face is shared
    // between pages and not embedded once for each.
    for (int pageNo = 0; pageNo < 2; ++pageNo) {
        PreparedPage page = Paper(241, 140);
        double y = 20;
        for (const Case& c : cases) {
            page.items.append(TextItem(QString::fromUtf8(c.text), c.font, QRectF(30, y, 700, 40)));
            y += 60;
        }
        report.pages.append(page);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("texts.pdf");
    ASSERT_EQ(ExportPdf(report, pdf).message(), QString());
    for (int pageNo : {1, 2}) {
        // With -layout, pdftotext keeps the place on the page as leading spaces, which is why the
        // lines are trimmed before they are compared.
        const QStringList lines =
            PopplerOutput("pdftotext", {"-f", QString::number(pageNo), "-l", QString::number(pageNo), "-layout", pdf, "-"})
                .split('\n', Qt::SkipEmptyParts);
        QStringList trimmed;
        for (const QString& line : lines)
            trimmed.append(line.trimmed());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Combining accents may come back composed.
            EXPECT_TRUE(trimmed.contains(QString::fromUtf8(c.text).normalized(QString::NormalizationForm_C))
                        || trimmed.contains(QString::fromUtf8(c.text)))
                << trimmed.join(" | ").toStdString();
        }
    }
    // Each face once, embedded as a subset, with its map back to the text.
    const QStringList fonts = PopplerOutput("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    // Two families make two entries: plain, bold, italic and underlined text of the default family
    // must share one face. The mid(2) above removes the heading and the row of dashes.
    EXPECT_EQ(fonts.size(), 2) << fonts.join("\n").toStdString();
    for (const QString& f : fonts) {
        EXPECT_TRUE(f.contains("CID TrueType")) << f.toStdString();
        // The three columns are emb, sub and uni in the output of pdffonts: embedded, a subset,
        // and with a map to Unicode.
        EXPECT_TRUE(f.contains(QRegularExpression(R"(yes\s+yes\s+yes)"))) << f.toStdString();
    }
}

TEST(PdfWriter, PagesLookLikeThePaintersImage)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext, pdffonts and pdftoppm (poppler-utils) are needed";
    PreparedPage page = Paper(160, 90);
    ReportObject o;
    o.frame.setAll(true);
    o.frame.width = 2;
    o.fill = QColor(200, 220, 255);
    const ShapeKind shapes[] = {ShapeKind::Rectangle, ShapeKind::RoundRectangle, ShapeKind::Ellipse,
                                ShapeKind::Triangle, ShapeKind::Diamond};
    double x = 20;
    for (const ShapeKind shape : shapes) {
        o.kind = ObjectKind::Shape;
        o.shape = shape;
        o.rect = QRectF(0, 0, 90, 70);
        page.items.append(PrepareObject(o, QPointF(x, 20), {}));
        x += 110;
    }
    const LineStyle styles[] = {LineStyle::Solid, LineStyle::Dash, LineStyle::Double, LineStyle::DashDot};
    double y = 120;
    for (const LineStyle style : styles) {
        ReportObject line;
        line.kind = ObjectKind::Line;
        line.rect = QRectF(0, 0, 500, 0);
        line.frame.style = style;
        line.frame.width = 3;
        page.items.append(PrepareObject(line, QPointF(20, y), {}));
        y += 25;
    }
    // Even columns are green and odd ones stay transparent. Drawn at 80 by 60, each column is two
    // units wide, so the PDF must keep the transparency to match the painted image.
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 40; px += 2)
            picture.setPixelColor(px, py, QColor(20, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ReportObject image;
    image.kind = ObjectKind::Picture;
    image.picture = png;
    image.rect = QRectF(0, 0, 80, 60);
    image.frame.setAll(true);
    page.items.append(PrepareObject(image, QPointF(540, 120), {}));
    page.items.append(TextItem(QStringLiteral("合计金额（大写）叁仟壹佰伍拾柒元"), Font(DefaultFontFamily(), 12, true),
                               QRectF(20, 230, 400, 40)));

    PreparedReport report;
    report.pages.append(page);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("drawn.pdf");
    ASSERT_EQ(ExportPdf(report, pdf).message(), QString());
    // The painted image is made at 96 dpi too, so pixels can be compared one to one. With -gray
    // and -singlefile the result is a file named drawn.pgm, without a page number; the returned
    // text is not needed.
    PopplerOutput("pdftoppm", {"-gray", "-r", "96", "-singlefile", pdf, dir.filePath("drawn")});
    const QImage read(dir.filePath("drawn.pgm"));
    ASSERT_FALSE(read.isNull());
    const QImage painted = RenderPageImage(page, 96);
    // 160 mm at 96 dpi is 604.7 pixels, so the two images may round to sizes one pixel apart.
    ASSERT_NEAR(read.width(), painted.width(), 1);
    ASSERT_NEAR(read.height(), painted.height(), 1);

    // Every inked pixel of one image has ink at most a pixel away in the other.
    auto dark = [](const QImage& image, int px, int py) {
        // The bounds come first, since the search looks one pixel past the edge and the images may
        // differ in size. The limit of 160 keeps light fills out: the shapes' fill has a gray of
        // 218 and is not ink, the picture's green has 73 and is.
        return px >= 0 && py >= 0 && px < image.width() && py < image.height() && qGray(image.pixel(px, py)) < 160;
    };
    // Counts the dark pixels of a that have no dark pixel of b in the 3 by 3 square around them,
    // which forgives small differences in edges. inked returns the number of dark pixels in a, the
    // base for the share allowed.
    auto strays = [&](const QImage& a, const QImage& b, int& inked) {
        int stray = 0;
        inked = 0;
        for (int py = 0; py < a.height(); ++py)
            for (int px = 0; px < a.width(); ++px) {
                if (!dark(a, px, py))
                    continue;
                ++inked;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = dark(b, px + dx, py + dy);
                stray += !near;
            }
        return stray;
    };
    int inked = 0;
    const int strayInPdf = strays(read, painted, inked);
    // A blank page would have no stray pixels and pass the next check's idea of likeness, so a
    // minimum of ink is asked for. With 3001 inked pixels, inked / 100 is 30 and at most 29 may
    // stray.
    EXPECT_GT(inked, 3000);
    EXPECT_LT(strayInPdf, inked / 100);
    // The other direction is needed too: a shape missing from the PDF leaves no stray ink there,
    // only ink on the painted image without a partner.
    const int strayOnImage = strays(painted, read, inked);
    EXPECT_LT(strayOnImage, inked / 100);
    // Fills and pictures have the same lightness inside.
    for (const PreparedItem& item : page.items) {
        if (item.kind != ObjectKind::Shape && item.kind != ObjectKind::Picture)
            continue;
        // Item coordinates serve as pixels because both images are at 96 dpi. The first shape
        // spans 20 to 110 across and 20 to 90 down, so its point is (65, 64), an eighth of the
        // height below the centre. The shapes' fill is too light for the ink check, so only this
        // comparison sees it.
        const QPoint inside = (item.rect.center() + QPointF(0, item.rect.height() / 8)).toPoint();
        EXPECT_NEAR(qGray(read.pixel(inside)), qGray(painted.pixel(inside)), 12) << item.rect.x();
    }
}

TEST(PdfWriter, FacesWithoutTrueTypeOutlinesGoThroughQtsEngine)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext, pdffonts and pdftoppm (poppler-utils) are needed";
    const TextFont font = Font("URW Bookman", 12);
    // A glyf table holds TrueType outlines, so a face with one would not go through Qt's engine.
    // This also skips the test where the family is not installed and Qt picks a TrueType
    // substitute.
    if (QRawFont::fromFont(font.toFont()).fontTable("glyf").size() > 0)
        GTEST_SKIP() << "no font with other outlines (CFF, Type 1) installed";
    PreparedPage page = Paper(160, 60);
    page.items.append(TextItem(QStringLiteral("Total 1,234.50"), font, QRectF(20, 20, 400, 40)));
    PreparedReport report;
    report.pages.append(page);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cff.pdf");
    ASSERT_EQ(ExportPdf(report, pdf).message(), QString());
    EXPECT_TRUE(PopplerOutput("pdftotext", {pdf, "-"}).contains("Total 1,234.50"));
    EXPECT_TRUE(PopplerOutput("pdffonts", {pdf}).contains("Bookman")) << "the face is embedded by Qt's engine";
}

TEST(StreamedPdf, WritesEachReceiptAsItIsLaidOutAndKeepsNoPages)
{
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext, pdffonts and pdftoppm (poppler-utils) are needed";
    Template sample;
    ASSERT_EQ(LoadTemplate(QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/Sample_Receipt_N.fr3"), sample).message(), QString());
    Template otherFace = sample;
    for (Band& band : otherFace.pages[0].bands)
        for (ReportObject& o : band.objects)
            o.font.family = QStringLiteral("URW Bookman");
    // True when the face Qt finds has no TrueType outlines. Otherwise the second case would only
    // repeat the path of the first, and the loop leaves it out.
    const bool haveOtherOutlines = QRawFont::fromFont(Font("URW Bookman", 10).toFont()).fontTable("glyf").isEmpty();
    const QStringList customers{"甲方贸易公司", "乙方建材商行", "丙方五金店"};
    struct Case {
        const char* name;
        const Template* tmpl;
    };
    for (const Case& c : {Case{"TrueType faces", &sample}, Case{"a face Qt's engine embeds", &otherFace}}) {
        SCOPED_TRACE(c.name);
        if (c.tmpl == &otherFace && !haveOtherOutlines)
            continue;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("streamed.pdf");
        ReportJob job(*c.tmpl);
        StreamedPdf file(pdf, "收据");
        // The sink is set before the first append because the job hands over pages while it lays
        // them out. finish comes after the last receipt, and the file is read only then.
        job.streamTo(file.sink());
        for (const QString& customer : customers)
            job.append(fixture::Receipt("SK-" + customer, customer, 1));
        EXPECT_TRUE(job.prepared().pages.isEmpty()) << "pages are written, not kept";
        // Pages already passed on still count, so this is 3 although prepared() holds none.
        EXPECT_EQ(job.pageCount(), 3);
        ASSERT_EQ(file.finish(job).message(), QString());
        const QString text = PopplerOutput("pdftotext", {pdf, "-"});
        for (const QString& customer : customers)
            EXPECT_TRUE(text.contains(customer)) << customer.toStdString();
        // One page per receipt; the word boundary keeps a count such as 30 from matching.
        EXPECT_TRUE(PopplerOutput("pdfinfo", {pdf}).contains(QRegularExpression(R"(Pages:\s+3\b)")));
    }
}

TEST(StreamedPdf, ReportsWhatCouldNotBeWritten)
{
    Template sample;
    ASSERT_EQ(LoadTemplate(QStringLiteral(VELTRIM_SQL_DIR "/../Print_bak/Sample_Receipt_N.fr3"), sample).message(), QString());
    {
        ReportJob job(sample);
        // The folder does not exist, but the test sees no error from the constructor, streamTo or
        // append: finish has to report the failure.
        StreamedPdf file("/nonexistent-folder/x.pdf", "收据");
        job.streamTo(file.sink());
        job.append(fixture::Receipt("SK", "甲", 1));
        EXPECT_FALSE(file.finish(job).isOk());
    }
    QTemporaryDir dir;
    ReportJob empty(sample);
    StreamedPdf file(dir.filePath("none.pdf"), "收据");
    empty.streamTo(file.sink());
    // No receipt was appended, so finish must return an error, and no empty file may be left
    // behind.
    EXPECT_FALSE(file.finish(empty).isOk()) << "nothing to write";
    EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));
}
