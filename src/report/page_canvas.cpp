/*
 * Paints a prepared page onto a PageCanvas. DrawPageItems hands each item to the routine for its
 * kind, in list order, so a later item covers an earlier one. Text, pictures and barcodes are
 * built up alike: fill, then content, then frame on top. The pen and geometry helpers at the end
 * only compute values and draw nothing.
 */
#include "report/page_canvas.h"

#include <cmath>

namespace report {
namespace {

// Double maps to a solid pen because StrokeFrameLines makes the pair itself from two solid lines.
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

// Lines in the frame's style: a double line is two thin lines, a third of
// the width each, one third apart.
void StrokeFrameLines(PageCanvas& canvas, const FrameLines& f, const QLineF* lines, int count)
{
    const QPen pen = PenOf(f);
    if (f.style != LineStyle::Double) {
        canvas.strokeLines(lines, count, pen); // one call: a PDF sets the pen up once
        return;
    }
    // The minimum of 1.5 keeps each thin line at least 0.5 wide, even for a frame of width 0.
    const double w = std::max(f.width, 1.5);
    QPen thin = pen;
    thin.setWidthF(w / 3);
    for (int i = 0; i < count; ++i) {
        const QLineF& line = lines[i];
        const QPointF d = line.p2() - line.p1();
        const double len = std::hypot(d.x(), d.y());
        // A line without length has no direction, and dividing by len would give invalid offsets.
        if (len <= 0)
            continue;
        const QPointF n(-d.y() / len * w / 2, d.x() / len * w / 2);
        const QLineF pair[] = {line.translated(n), line.translated(-n)};
        canvas.strokeLines(pair, 2, thin);
    }
}

void DrawFrame(PageCanvas& canvas, const PreparedItem& item)
{
    const FrameLines& f = item.frame;
    if (!f.any())
        return;
    const QRectF& r = item.rect;
    // Double frames must not take this path: PenOf would make them one solid line.
    if (f.left && f.top && f.right && f.bottom && f.style == LineStyle::Solid && r.width() > 0 && r.height() > 0) {
        canvas.strokeFrame(r, PenOf(f));
        return;
    }
    QLineF sides[4];
    const int count = FrameSides(r, f, sides);
    StrokeFrameLines(canvas, f, sides, count);
}

void DrawPicture(PageCanvas& canvas, const PreparedItem& item)
{
    if (item.fill.isValid())
        canvas.fillRect(item.rect, item.fill);
    // Without stretched, the image keeps its own size and keepAspect has no effect. Stretched with
    // keepAspect, a 200 x 100 image in a 50 x 50 rectangle becomes 50 x 25, and centered then
    // moves it down by 12.5.
    if (!item.image.isNull()) {
        const QRectF r = item.rect;
        QSizeF size = item.image.size();
        if (item.stretched)
            size = item.keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
        QRectF target(r.topLeft(), size);
        if (item.centered)
            target.moveCenter(r.center());
        // An unstretched image can be larger than its rectangle. The clip ends before the frame is
        // drawn, so the frame's outer half is not cut off.
        canvas.pushClip(r);
        canvas.drawImage(target, item.image);
        canvas.popClip();
    }
    DrawFrame(canvas, item);
}

void DrawText(PageCanvas& canvas, const PreparedItem& item)
{
    if (item.fill.isValid())
        canvas.fillRect(item.rect, item.fill);
    if (!item.lines.isEmpty()) {
        if (item.clip)
            canvas.pushClip(item.rect);
        // Push and pop test the same flag and must stay paired, or the clip would reach later
        // items.
        canvas.drawTextLines(item);
        if (item.clip)
            canvas.popClip();
    }
    DrawFrame(canvas, item);
}

void DrawBarcode(PageCanvas& canvas, const PreparedItem& item)
{
    if (item.fill.isValid())
        canvas.fillRect(item.rect, item.fill);
    if (!item.bars.isEmpty())
        canvas.fillRects(item.bars, Qt::black);
    // The caption is clipped whatever item.clip says, unlike in DrawText.
    if (!item.lines.isEmpty()) {
        canvas.pushClip(item.rect);
        canvas.drawTextLines(item);
        canvas.popClip();
    }
    DrawFrame(canvas, item);
}

} // namespace

QPen PenOf(const FrameLines& f)
{
    QPen pen(f.color);
    // Qt draws a pen of width 0 one pixel wide at any scale, so a missing width becomes 0.5.
    pen.setWidthF(f.width > 0 ? f.width : 0.5);
    pen.setStyle(PenStyleOf(f.style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Fills sides from the front and returns how many are set; entries past that count mean nothing.
// With only top and left on, the result is 2, with top first and left second.
int FrameSides(const QRectF& r, const FrameLines& f, QLineF (&sides)[4])
{
    int count = 0;
    if (f.top)
        sides[count++] = QLineF(r.topLeft(), r.topRight());
    if (f.bottom)
        sides[count++] = QLineF(r.bottomLeft(), r.bottomRight());
    if (f.left)
        sides[count++] = QLineF(r.topLeft(), r.bottomLeft());
    if (f.right)
        sides[count++] = QLineF(r.topRight(), r.bottomRight());
    return count;
}

// Corners run clockwise on the page from the top middle. An empty result means the shape is not
// drawn from corners here, so callers must handle it.
QVector<QPointF> ShapeCorners(ShapeKind shape, const QRectF& r)
{
    switch (shape) {
    case ShapeKind::Triangle: return {{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
    case ShapeKind::Diamond:
        return {{r.center().x(), r.top()}, {r.right(), r.center().y()}, {r.center().x(), r.bottom()},
                {r.left(), r.center().y()}};
    case ShapeKind::Rectangle:
    case ShapeKind::RoundRectangle:
    case ShapeKind::Ellipse: break;
    }
    return {};
}

void DrawPageItems(PageCanvas& canvas, const PreparedPage& page)
{
    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case ObjectKind::Text: DrawText(canvas, item); break;
        case ObjectKind::Line: StrokeFrameLines(canvas, item.frame, &item.line, 1); break;
        case ObjectKind::Shape: canvas.drawShape(item.shape, item.rect, PenOf(item.frame), item.fill); break;
        case ObjectKind::Picture: DrawPicture(canvas, item); break;
        case ObjectKind::Barcode: DrawBarcode(canvas, item); break;
        case ObjectKind::Unknown: break;
        }
    }
}

} // namespace report
