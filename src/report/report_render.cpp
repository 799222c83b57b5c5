/*
 * Brings prepared pages to images, PDF files and printers. Both PaintPage overloads end in
 * DrawPageItems on a PainterCanvas and work in 96-dpi page pixels, so the caller or the overload
 * with a target sets the scale to the device first. Images go through RenderPageImage; printers
 * and Qt's PDF engine share PaintPages, which sets the paper before it starts a page. ExportPdf
 * tries pdf::WritePdf first and uses Qt's engine when a font cannot be embedded. Files are written
 * through QSaveFile, so a file already at the path is replaced only when commit succeeds.
 */
#include "report/report_render.h"

#include "report/page_canvas.h"
#include "report/pdf_document.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <cmath>

namespace report {
namespace {

// The canvas of screens, printers and images.
class PainterCanvas final : public PageCanvas {
public:
    // Keeps a reference, so the painter must outlive the canvas. Pens, fonts and hints set while
    // drawing stay on the painter until PaintPage restores it.
    explicit PainterCanvas(QPainter& painter) : p_(painter) {}

    void fillRect(const QRectF& rect, const QColor& color) override { p_.fillRect(rect, color); }

    void fillRects(const QVector<QRectF>& rects, const QColor& color) override
    {
        // Bars meet edge to edge: smoothing their edges would grey the gaps.
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, false);
        QPainterPath path;
        // With the default odd-even rule an area covered by two rectangles would be left empty;
        // winding fill keeps it filled.
        path.setFillRule(Qt::WindingFill);
        for (const QRectF& r : rects)
            path.addRect(r);
        p_.fillPath(path, color);
        p_.restore();
    }

    void strokeLines(const QLineF* lines, int count, const QPen& pen) override
    {
        p_.setPen(pen);
        p_.drawLines(lines, count);
    }

    void strokeFrame(const QRectF& rect, const QPen& pen) override
    {
        FrameLines all;
        all.setAll(true);
        QLineF sides[4];
        // FrameSides fills the array and returns the number of lines to draw. The width and colour
        // drawn come from pen, not from the frame, which only switches the four sides on.
        strokeLines(sides, FrameSides(rect, all, sides), pen);
    }

    void drawShape(ShapeKind shape, const QRectF& r, const QPen& pen, const QColor& fill) override
    {
        p_.setPen(pen);
        // An invalid colour means no fill, so just the outline is drawn.
        p_.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        switch (shape) {
        case ShapeKind::Rectangle: p_.drawRect(r); break;
        case ShapeKind::RoundRectangle: {
            // The corner radius is an eighth of the shorter side: a shape of 80 × 40 pixels gets a
            // radius of 5.
            const double radius = std::min(r.width(), r.height()) / 8;
            p_.drawRoundedRect(r, radius, radius);
            break;
        }
        case ShapeKind::Ellipse: p_.drawEllipse(r); break;
        case ShapeKind::Triangle:
        case ShapeKind::Diamond: {
            const QVector<QPointF> corners = ShapeCorners(shape, r);
            p_.drawPolygon(corners.constData(), int(corners.size()));
            break;
        }
        }
        // Leaves no fill behind for later drawing that sets a pen but no brush.
        p_.setBrush(Qt::NoBrush);
    }

    void drawImage(const QRectF& target, const QImage& image) override
    {
        p_.setRenderHint(QPainter::SmoothPixmapTransform);
        p_.drawImage(target, image);
    }

    void drawTextLines(const PreparedItem& item) override
    {
        p_.setFont(item.font);
        p_.setPen(item.color.isValid() ? item.color : QColor(Qt::black));
        // drawText at a point puts the left end of the text's baseline there, so line.origin has
        // to be a baseline point and not the top corner of the line.
        for (const TextLine& line : item.lines)
            p_.drawText(line.origin, line.text);
    }

    void pushClip(const QRectF& rect) override
    {
        // Must be paired with popClip. The saved state holds the pen, brush, font and hints too,
        // so popClip also undoes changes to those made in between. Intersecting means that a
        // nested clip can narrow the outer one but not widen it.
        p_.save();
        p_.setClipRect(rect, Qt::IntersectClip);
    }

    void popClip() override { p_.restore(); }

private:
    QPainter& p_;
};

} // namespace

void PaintPage(QPainter& painter, const PreparedPage& page)
{
    // The canvas changes pen, font and hints; saving here gives the caller its painter back as it
    // was, which PaintPages relies on from page to page.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PainterCanvas canvas(painter);
    DrawPageItems(canvas, page);
    painter.restore();
}

void PaintPage(QPainter& painter, const PreparedPage& page, const QRectF& target)
{
    painter.save();
    // Filled before the translation and scaling, because target is in the caller's coordinates.
    painter.fillRect(target, Qt::white);
    const QSizeF size = page.sizePx();
    painter.translate(target.topLeft());
    // A page without width or height would divide by zero, so it is left unscaled. Otherwise each
    // direction has its own factor: a page 100 pixels wide on a target 250 wide is scaled by 2.5.
    if (size.width() > 0 && size.height() > 0)
        painter.scale(target.width() / size.width(), target.height() / size.height());
    // Set after the scaling, so the clip is in page pixels and cuts off what an item draws beyond
    // the paper.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    PaintPage(painter, page);
    painter.restore();
}

QImage RenderPageImage(const PreparedPage& page, double dpi)
{
    dpi = std::clamp(dpi, 10.0, 1200.0);
    const QSizeF px = page.sizePx() * (dpi / 96.0);
    // Rounded up so that no part of the page is cut off, and at least one pixel each way. A4 at 96
    // dpi is about 793.7 × 1122.5 pixels and becomes 794 × 1123.
    const QSize size(std::max(1, int(std::ceil(px.width()))), std::max(1, int(std::ceil(px.height()))));
    // Multiplied in 64 bits, as the product could overflow an int. 400 million pixels at four
    // bytes each are 1.6 GB; a larger page gives a null image, which ExportImages reports as too
    // large.
    if (qint64(size.width()) * size.height() > 400LL * 1000 * 1000)
        return {};
    QImage image(size, QImage::Format_RGB32);
    // Image files keep their resolution in dots per metre: 96 dpi becomes 3780.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    // The target is the unrounded size, so the scale stays exactly dpi / 96 both ways; the
    // fraction of a pixel gained by rounding up stays white.
    PaintPage(painter, page, QRectF(QPointF(0, 0), px));
    painter.end();
    return image;
}

QPageLayout PageLayoutOf(const PreparedPage& page)
{
    const double w = page.widthMm, h = page.heightMm;
    // A standard size (to the millimetre) goes into the printer upright and is
    // turned for a page wider than tall, as office printers take it.
    const QPageSize standard(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
    // With ExactMatch a size that is not a standard one gets the id Custom. A page of 297 × 210 mm
    // is looked up as 210 × 297, found to be A4 and laid out as landscape.
    if (standard.id() != QPageSize::Custom)
        return QPageLayout(standard, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    // Receipt forms are fed as the template lies (a 241 × 93 mm form is 241 mm
    // across the printer): the paper is exactly the template's, never turned.
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

namespace {

// Paints every page on a paged device whose page layout can change per page.
template <typename Device>
QString PaintPages(const PreparedReport& report, Device& device)
{
    // An empty string returned from here means success; otherwise it is the reason of the failure,
    // to which the callers add their own text.
    if (report.pages.isEmpty())
        return QStringLiteral("没有可输出的页面");
    // The painter begins on the first page, so that page's paper must be set before begin.
    device.setPageLayout(PageLayoutOf(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("无法开始输出");
    for (int i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages.at(i);
        if (i > 0) {
            // Set before newPage, because the new page takes the layout that is current when it
            // starts.
            device.setPageLayout(PageLayoutOf(page));
            if (!device.newPage()) {
                painter.end();
                return QStringLiteral("无法开始新的一页");
            }
        }
        // A device of 600 dpi gives 600 / 96 = 6.25 device dots for a page pixel. The save and
        // restore around the page keep the scales of successive pages from multiplying.
        const double scale = device.logicalDpiX() / 96.0;
        const double scaleY = device.logicalDpiY() / 96.0;
        painter.save();
        painter.scale(scale, scaleY);
        PaintPage(painter, page);
        painter.restore();
    }
    if (!painter.end())
        return QStringLiteral("输出未能完成");
    return {};
}

} // namespace

namespace {

// Qt's own PDF engine: for faces our writer cannot embed.
Outcome ExportPdfWithQt(const PreparedReport& report, const QString& path, const pdf::DocumentInfo& info)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString()));
    {
        // The writer lives in this inner block so that it is finished and gone before the file it
        // writes into is committed.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(info.creator);
        writer.setTitle(info.title);
        const QString error = PaintPages(report, writer);
        if (!error.isEmpty()) {
            // Drops what was written so far; a file already at path stays as it was.
            file.cancelWriting();
            return Outcome::failed(error + QStringLiteral("：") + path);
        }
    }
    if (!file.commit())
        return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString()));
    return Outcome::ok();
}

} // namespace

Outcome ExportPdf(const PreparedReport& report, const QString& path, const QString& title)
{
    if (report.pages.isEmpty())
        return Outcome::failed(QStringLiteral("没有可导出的页面"));
    // Without a title the file name serves, less its last suffix: "a.b.pdf" gives "a.b".
    const pdf::DocumentInfo info{title.isEmpty() ? QFileInfo(path).completeBaseName() : title,
                                 QStringLiteral("收据打印")};
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString()));
        switch (pdf::WritePdf(report, file, info)) {
        case pdf::WriteResult::Written:
            if (!file.commit())
                return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString()));
            return Outcome::ok();
        case pdf::WriteResult::Failed:
            file.cancelWriting();
            return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString()));
        // Leaves the block as well as the switch, so this QSaveFile is gone before ExportPdfWithQt
        // opens another one for the same path.
        case pdf::WriteResult::FontNotEmbeddable: file.cancelWriting(); break;
        }
    }
    return ExportPdfWithQt(report, path, info);
}

QStringList ImageFileNames(const QString& path, int pageCount)
{
    QStringList out;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // Cuts the suffix and its dot. With three pages "slip.png" gives "slip.png", "slip_2.png" and
    // "slip_3.png"; a path without a suffix gets the number at its end.
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    for (int i = 0; i < pageCount; ++i) {
        if (i == 0)
            out << path;
        else
            out << stem + QStringLiteral("_%1").arg(i + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    return out;
}

Outcome ExportImages(const PreparedReport& report, const QString& path, double dpi)
{
    if (report.pages.isEmpty())
        return Outcome::failed(QStringLiteral("没有可导出的页面"));
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else if (suffix == QLatin1String("bmp"))
        format = "BMP";
    else
        return Outcome::failed(QStringLiteral("不支持的图片格式：%1（可用 png、jpg、bmp）").arg(suffix));
    const QStringList names = ImageFileNames(path, int(report.pages.size()));
    for (int i = 0; i < report.pages.size(); ++i) {
        const QImage image = RenderPageImage(report.pages.at(i), dpi);
        if (image.isNull())
            return Outcome::failed(QStringLiteral("页面太大，无法生成图片"));
        // Pages are committed one by one: when the third fails, the files of the first two are
        // already there and stay.
        QSaveFile file(names.at(i));
        if (!file.open(QIODevice::WriteOnly))
            return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(names.at(i), file.errorString()));
        // commit is not reached when encoding fails, and the unfinished file is then discarded.
        // JPEG gets quality 92, the other formats Qt's default (-1).
        if (!image.save(&file, format.constData(), format == "JPEG" ? 92 : -1) || !file.commit())
            return Outcome::failed(QStringLiteral("无法写入文件：%1（%2）").arg(names.at(i), file.errorString()));
    }
    return Outcome::ok();
}

Outcome PrintReport(const PreparedReport& report, QPrinter& printer, const QString& jobName)
{
    if (!printer.isValid())
        return Outcome::failed(QStringLiteral("打印机不可用"));
    // Puts the origin at the corner of the paper instead of the printable area, as page pixels
    // count from the paper's corner.
    printer.setFullPage(true);
    // The queue shows the job by this name; a job without one goes by its own.
    const QString name = jobName.isEmpty() ? report.documentName : jobName;
    if (!name.isEmpty())
        printer.setDocName(name);
    const QString error = PaintPages(report, printer);
    if (!error.isEmpty())
        return Outcome::failed(QStringLiteral("打印失败：") + error);
    // The drawing calls can succeed while the printer itself reports an error, so its state is
    // checked once more at the end.
    if (printer.printerState() == QPrinter::Error)
        return Outcome::failed(QStringLiteral("打印失败：打印机报告错误"));
    return Outcome::ok();
}

QPrinterInfo ChoosePrinter(const QString& templatePrinter)
{
    QPrinterInfo info;
    if (!templatePrinter.isEmpty())
        info = QPrinterInfo::printerInfo(templatePrinter);
    // A printer name this system does not know gives a null info, just as an empty name leaves it
    // null, so both end at the default printer.
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    return info;
}

QString NoPrinterText()
{
    return QStringLiteral("没有找到默认打印机");
}

Outcome PrintToDefaultPrinter(const PreparedReport& report, const QString& jobName)
{
    const QPrinterInfo info = ChoosePrinter(report.printerName);
    if (info.isNull())
        return Outcome::failed(NoPrinterText());
    QPrinter printer(info, QPrinter::HighResolution);
    // A copy count of zero or less still prints one copy.
    printer.setCopyCount(std::max(1, report.copies));
    return PrintReport(report, printer, jobName.isEmpty() ? QStringLiteral("收据") : jobName);
}

} // namespace report
