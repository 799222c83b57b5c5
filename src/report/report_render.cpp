#include "report/report_render.h"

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

Qt::PenStyle PenStyleOf(LineStyle s)
{
    switch (s) {
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::DashDot: return Qt::DashDotLine;
    case LineStyle::DashDotDot: return Qt::DashDotDotLine;
    case LineStyle::Solid:
    case LineStyle::Double: break;
    }
    return Qt::SolidLine;
}

QPen PenOf(const FrameLines& f)
{
    QPen pen(f.color);
    pen.setWidthF(f.width > 0 ? f.width : 0.5);
    pen.setStyle(PenStyleOf(f.style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawLine(QPainter& p, const FrameLines& f, const QLineF& line)
{
    if (f.style != LineStyle::Double) {
        p.drawLine(line);
        return;
    }
    // Two thin lines, a third of the width each, one third apart.
    const QPointF d = line.p2() - line.p1();
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0)
        return;
    const double w = std::max(f.width, 1.5);
    const QPointF n(-d.y() / len * w / 2, d.x() / len * w / 2);
    QPen thin = p.pen();
    thin.setWidthF(w / 3);
    p.save();
    p.setPen(thin);
    p.drawLine(line.translated(n));
    p.drawLine(line.translated(-n));
    p.restore();
}

void DrawFrame(QPainter& p, const PreparedItem& item)
{
    const FrameLines& f = item.frame;
    if (!f.any())
        return;
    p.setPen(PenOf(f));
    const QRectF r = item.rect;
    QLineF sides[4];
    int count = 0;
    if (f.top)
        sides[count++] = QLineF(r.topLeft(), r.topRight());
    if (f.bottom)
        sides[count++] = QLineF(r.bottomLeft(), r.bottomRight());
    if (f.left)
        sides[count++] = QLineF(r.topLeft(), r.bottomLeft());
    if (f.right)
        sides[count++] = QLineF(r.topRight(), r.bottomRight());
    if (f.style != LineStyle::Double) {
        p.drawLines(sides, count); // one call: the PDF writer sets up the pen once
        return;
    }
    for (int i = 0; i < count; ++i)
        DrawLine(p, f, sides[i]);
}

void DrawShape(QPainter& p, const PreparedItem& item)
{
    const QRectF r = item.rect;
    p.setPen(PenOf(item.frame));
    p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
    switch (item.shape) {
    case ShapeKind::Rectangle: p.drawRect(r); break;
    case ShapeKind::RoundRectangle: {
        const double radius = std::min(r.width(), r.height()) / 8;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse: p.drawEllipse(r); break;
    case ShapeKind::Triangle: {
        const QPointF pts[] = {{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(pts, 3);
        break;
    }
    case ShapeKind::Diamond: {
        const QPointF pts[] = {{r.center().x(), r.top()},
                               {r.right(), r.center().y()},
                               {r.center().x(), r.bottom()},
                               {r.left(), r.center().y()}};
        p.drawPolygon(pts, 4);
        break;
    }
    }
    p.setBrush(Qt::NoBrush);
}

void DrawPicture(QPainter& p, const PreparedItem& item)
{
    if (item.fill.isValid())
        p.fillRect(item.rect, item.fill);
    if (!item.image.isNull()) {
        const QRectF r = item.rect;
        QSizeF size = item.image.size();
        if (item.stretched) {
            size = item.keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
        }
        QRectF target(r.topLeft(), size);
        if (item.centered)
            target.moveCenter(r.center());
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, item.image);
        p.restore();
    }
    DrawFrame(p, item);
}

void DrawText(QPainter& p, const PreparedItem& item)
{
    if (item.fill.isValid())
        p.fillRect(item.rect, item.fill);
    if (!item.lines.isEmpty()) {
        if (item.clip) {
            p.save();
            p.setClipRect(item.rect, Qt::IntersectClip);
        }
        p.setFont(item.font);
        p.setPen(item.color.isValid() ? item.color : QColor(Qt::black));
        for (const TextLine& line : item.lines)
            p.drawText(line.origin, line.text);
        if (item.clip)
            p.restore();
    }
    DrawFrame(p, item);
}

} // namespace

void PaintPage(QPainter& painter, const PreparedPage& page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case ObjectKind::Text: DrawText(painter, item); break;
        case ObjectKind::Line:
            painter.setPen(PenOf(item.frame));
            DrawLine(painter, item.frame, item.line);
            break;
        case ObjectKind::Shape: DrawShape(painter, item); break;
        case ObjectKind::Picture: DrawPicture(painter, item); break;
        case ObjectKind::Unknown: break;
        }
    }
    painter.restore();
}

void PaintPage(QPainter& painter, const PreparedPage& page, const QRectF& target)
{
    painter.save();
    painter.fillRect(target, Qt::white);
    const QSizeF size = page.sizePx();
    painter.translate(target.topLeft());
    if (size.width() > 0 && size.height() > 0)
        painter.scale(target.width() / size.width(), target.height() / size.height());
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    PaintPage(painter, page);
    painter.restore();
}

QImage RenderPageImage(const PreparedPage& page, double dpi)
{
    dpi = std::clamp(dpi, 10.0, 1200.0);
    const QSizeF px = page.sizePx() * (dpi / 96.0);
    const QSize size(std::max(1, int(std::ceil(px.width()))), std::max(1, int(std::ceil(px.height()))));
    if (qint64(size.width()) * size.height() > 400LL * 1000 * 1000)
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, QRectF(QPointF(0, 0), px));
    painter.end();
    return image;
}

QPageLayout PageLayoutOf(const PreparedPage& page)
{
    const double w = page.widthMm, h = page.heightMm;
    if (w > h)
        return QPageLayout(QPageSize(QSizeF(h, w), QPageSize::Millimeter), QPageLayout::Landscape, QMarginsF());
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
}

namespace {

// Paints every page on a paged device whose page layout can change per page.
template <typename Device>
QString PaintPages(const PreparedReport& report, Device& device)
{
    if (report.pages.isEmpty())
        return QStringLiteral("没有可输出的页面");
    device.setPageLayout(PageLayoutOf(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("无法开始输出");
    for (int i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages.at(i);
        if (i > 0) {
            device.setPageLayout(PageLayoutOf(page));
            if (!device.newPage()) {
                painter.end();
                return QStringLiteral("无法开始新的一页");
            }
        }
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

QString ExportPdf(const PreparedReport& report, const QString& path, const QString& title)
{
    if (report.pages.isEmpty())
        return QStringLiteral("没有可导出的页面");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("收据打印"));
        writer.setTitle(title.isEmpty() ? QFileInfo(path).completeBaseName() : title);
        const QString error = PaintPages(report, writer);
        if (!error.isEmpty()) {
            file.cancelWriting();
            return error + QStringLiteral("：") + path;
        }
    }
    if (!file.commit())
        return QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString());
    return {};
}

QStringList ImageFileNames(const QString& path, int pageCount)
{
    QStringList out;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    for (int i = 0; i < pageCount; ++i) {
        if (i == 0)
            out << path;
        else
            out << stem + QStringLiteral("_%1").arg(i + 1) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    return out;
}

QString ExportImages(const PreparedReport& report, const QString& path, double dpi)
{
    if (report.pages.isEmpty())
        return QStringLiteral("没有可导出的页面");
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else if (suffix == QLatin1String("bmp"))
        format = "BMP";
    else
        return QStringLiteral("不支持的图片格式：%1（可用 png、jpg、bmp）").arg(suffix);
    const QStringList names = ImageFileNames(path, int(report.pages.size()));
    for (int i = 0; i < report.pages.size(); ++i) {
        const QImage image = RenderPageImage(report.pages.at(i), dpi);
        if (image.isNull())
            return QStringLiteral("页面太大，无法生成图片");
        QSaveFile file(names.at(i));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("无法写入文件：%1（%2）").arg(names.at(i), file.errorString());
        if (!image.save(&file, format.constData(), format == "JPEG" ? 92 : -1) || !file.commit())
            return QStringLiteral("无法写入文件：%1（%2）").arg(names.at(i), file.errorString());
    }
    return {};
}

QString PrintReport(const PreparedReport& report, QPrinter& printer, const QString& jobName)
{
    if (!printer.isValid())
        return QStringLiteral("打印机不可用");
    printer.setFullPage(true);
    if (!jobName.isEmpty())
        printer.setDocName(jobName);
    const QString error = PaintPages(report, printer);
    if (!error.isEmpty())
        return QStringLiteral("打印失败：") + error;
    if (printer.printerState() == QPrinter::Error)
        return QStringLiteral("打印失败：打印机报告错误");
    return {};
}

QString PrintToDefaultPrinter(const PreparedReport& report, const QString& jobName)
{
    QPrinterInfo info;
    if (!report.printerName.isEmpty())
        info = QPrinterInfo::printerInfo(report.printerName);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QStringLiteral("没有找到默认打印机");
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, report.copies));
    return PrintReport(report, printer, jobName.isEmpty() ? QStringLiteral("收据") : jobName);
}

} // namespace report
