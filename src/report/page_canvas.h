#pragma once
// What a prepared page is drawn with. DrawPageItems decides what each item
// shows (fills, frames, double lines, clipping, picture placement) and hands
// the primitives to a canvas: QPainter for screens, printers and images, the
// PDF writer for PDF files. Coordinates are page pixels (96 dpi).

#include "report/report_engine.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QRectF>

namespace report {

class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    virtual void fillRect(const QRectF& rect, const QColor& color) = 0;
    // Many rectangles of one colour (the bars of a barcode), as one filled path.
    virtual void fillRects(const QVector<QRectF>& rects, const QColor& color) = 0;
    virtual void strokeLines(const QLineF* lines, int count, const QPen& pen) = 0;
    // The four sides of a frame, looking as strokeLines draws them (square ends).
    virtual void strokeFrame(const QRectF& rect, const QPen& pen) = 0;
    // A shape's outline with pen, filled with fill when it is valid.
    virtual void drawShape(ShapeKind shape, const QRectF& rect, const QPen& pen, const QColor& fill) = 0;
    // The image scaled into target, smoothly.
    virtual void drawImage(const QRectF& target, const QImage& image) = 0;
    // The lines of a text item in its font and colour.
    virtual void drawTextLines(const PreparedItem& item) = 0;
    // Clipping to rect until the matching popClip.
    virtual void pushClip(const QRectF& rect) = 0;
    virtual void popClip() = 0;
};

// The pen of frame lines.
QPen PenOf(const FrameLines& frame);

// The sides of a frame in the order they are drawn: top, bottom, left, right.
int FrameSides(const QRectF& rect, const FrameLines& frame, QLineF (&sides)[4]);

// The corners of the shapes drawn as polygons (triangle, diamond); empty for the others.
QVector<QPointF> ShapeCorners(ShapeKind shape, const QRectF& rect);

// Draws every item of the page on the canvas.
void DrawPageItems(PageCanvas& canvas, const PreparedPage& page);

} // namespace report
