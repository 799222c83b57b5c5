#pragma once
// The designer's page: the paper with its margins, the bands with their
// captions in the gutter, and the objects drawn as they print. Objects are
// selected, moved and resized with the mouse and the arrow keys, snapped to
// the grid; fields dropped from the field list become text objects.

#include "report/report_template.h"
#include "ui/printing/design_document.h"

#include <QWidget>

class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Tool { Select, Text, Line, Rectangle, Picture, Barcode };

    explicit DesignCanvas(DesignDocument* doc, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void setTool(Tool tool);
    Tool tool() const { return tool_; }
    void setShowGrid(bool on);

    // Page pixels <-> widget coordinates.
    QPointF toWidget(const QPointF& pagePx) const;
    QPointF toPage(const QPointF& widget) const;
    // The widget rectangle of an object of the current page.
    QRectF objectRect(const ObjectRef& ref) const;
    QRectF bandRect(int band) const; // widget coordinates
    int bandAt(const QPointF& widget) const;
    ObjectRef objectAt(const QPointF& widget) const;

    // Places a new text object with text at a widget position (used by drops).
    bool dropText(const QString& text, const QPointF& widget);
    // Adds an object of the tool's kind to a band at a page-pixel point.
    void addObject(Tool tool, int band, const QPointF& bandPoint);

    QSize sizeHint() const override;

signals:
    void editTextRequested();
    void cursorMoved(const QPointF& pageMm);
    void toolFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber };

    QPointF paperOrigin() const;
    QRectF printableWidget() const;
    int handleAt(const QPointF& widget) const;
    QVector<QRectF> handles(const QRectF& r) const;
    void updateGeometry_();
    void moveSelection(double dx, double dy, bool resize, int mergeId);
    void finishMoveAcrossBands();

    DesignDocument* doc_;
    double zoom_ = 1.0;
    Tool tool_ = Tool::Select;
    bool showGrid_ = true;

    Drag drag_ = Drag::None;
    QPointF pressPos_;
    QVector<QRectF> startRects_;
    int handle_ = -1;
    int dragBand_ = -1;
    double startBandHeight_ = 0;
    QRectF rubber_;
};
