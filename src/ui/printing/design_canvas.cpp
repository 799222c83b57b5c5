/*
 * Shows one page of a report template as an editable drawing and turns mouse, keyboard and drop
 * input into changes on the shared document. Nothing is kept here but view state (zoom, tool,
 * grid) and the drag in progress; template changes go through the document, whose changed signal
 * resizes and repaints the widget. A press picks the drag mode, moves apply live changes inside a
 * gesture, and the release closes it under a caption. Geometry is held in page pixels, relative to
 * the band for objects, and the rect helpers convert it to widget pixels for both painting and hit
 * testing.
 */
#include "ui/printing/design_canvas.h"

#include "report/report_data.h"
#include "report/report_engine.h"
#include "report/report_render.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QWheelEvent>
#include <cmath>

using namespace report;

namespace {

// These sizes are widget pixels and do not scale with zoom: the caption gutter on the left, the
// ruler on top, the gap before the paper and the side of a selection handle.
constexpr double kGutter = 104;
constexpr double kRuler = 22;
constexpr double kPad = 14;
constexpr double kHandle = 7;

// Bands that play a similar part share a colour, so title and summary match, as do page header and
// footer. Kinds not listed fall back to grey.
QColor BandTint(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
    case BandKind::ReportSummary: return QColor(0xF5, 0xA6, 0x23);
    case BandKind::PageHeader:
    case BandKind::PageFooter: return QColor(0x4A, 0x90, 0xE2);
    case BandKind::ColumnHeader:
    case BandKind::Footer:
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: return QColor(0x7E, 0xD3, 0x21);
    case BandKind::MasterData:
    case BandKind::DetailData: return QColor(0xD0, 0x02, 0x1B);
    default: return QColor(0x9B, 0x9B, 0x9B);
    }
}

// The text as the designer shows it: fields by their names only, so that
// narrow boxes stay readable ([AmtToNum(2,总金额)] rather than the full reference).
QString DisplayText(const ReportObject& o)
{
    // A bound field wins over the text, even when the object also carries an expression.
    if (!o.dataField.isEmpty())
        return QStringLiteral("[%1]").arg(o.dataField);
    if (!o.allowExpressions)
        return o.text;
    // Matches a dataset reference with or without angle brackets and captures the quoted name, so
    // [frxDBDataset1."单据编号"] is shown as [单据编号].
    static const QRegularExpression field(QStringLiteral("<?\\s*frxDBDataset\\d+\\s*\\.\\s*\"([^\"]*)\"\\s*>?"));
    // The single captured digit is the index into kBoxes, so it stays within the ten entries 0 to
    // 9. The argument part stops at the first closing parenthesis.
    static const QRegularExpression box(QStringLiteral("AmtToNum\\(\\s*(\\d)\\s*,[^)]*\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const char* const kBoxes[] = {"分", "角", "元", "拾", "佰", "仟", "万", "拾万", "佰万", "仟万"};
    // Works on a copy, as the template must keep the full expression. For example
    // [AmtToNum(2,<frxDBDataset1."总金额">)] becomes [元]. The loop ends because no replacement text
    // can match the pattern again.
    QString text = o.text;
    // A digit box shows the place it prints.
    for (auto m = box.match(text); m.hasMatch(); m = box.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), QString::fromUtf8(kBoxes[m.captured(1).toInt()]));
    text.replace(field, QStringLiteral("\\1"));
    return text;
}

} // namespace

// The document must exist before the canvas, since the size is computed from its page right here.
DesignCanvas::DesignCanvas(DesignDocument* doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the cursor shapes and
    // the position readout would not follow the mouse.
    setMouseTracking(true);
    setAcceptDrops(true);
    // A change can alter paper size or band heights, so the widget size is recomputed before the
    // repaint. A new selection needs the repaint alone.
    connect(doc_, &DesignDocument::changed, this, [this] {
        updateGeometry_();
        update();
    });
    connect(doc_, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateGeometry_();
}

QSize DesignCanvas::sizeHint() const
{
    return minimumSize();
}

// Zoom is held between 25% and 400%. It therefore never reaches zero, which toPage and the drag
// code rely on when they divide by it.
void DesignCanvas::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    updateGeometry_();
    update();
}

void DesignCanvas::setTool(Tool tool)
{
    tool_ = tool;
    setCursor(tool == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void DesignCanvas::setShowGrid(bool on)
{
    showGrid_ = on;
    update();
}

// Top left corner of the paper in widget pixels, (118, 36) at any zoom. Both conversions below
// start from it.
QPointF DesignCanvas::paperOrigin() const
{
    return {kGutter + kPad, kRuler + kPad};
}

// Page pixels to widget pixels. At zoom 2 the page point (10, 20) lands on (118 + 20, 36 + 40) =
// (138, 76). toPage is the exact inverse, so the two must be changed together.
QPointF DesignCanvas::toWidget(const QPointF& p) const
{
    return paperOrigin() + p * zoom_;
}

QPointF DesignCanvas::toPage(const QPointF& w) const
{
    return (w - paperOrigin()) / zoom_;
}

QRectF DesignCanvas::printableWidget() const
{
    const QRectF r = doc_->page().printableRectPx();
    return QRectF(toWidget(r.topLeft()), r.size() * zoom_);
}

// A band's top counts from the printable area, not from the paper edge, and the band spans the
// full printable width. An index out of range gives an empty rect.
QRectF DesignCanvas::bandRect(int band) const
{
    const Page& p = doc_->page();
    if (band < 0 || band >= p.bands.size())
        return {};
    const QRectF printable = p.printableRectPx();
    const Band& b = p.bands.at(band);
    const QRectF r(printable.left(), printable.top() + b.top, printable.width(), b.height);
    return QRectF(toWidget(r.topLeft()), r.size() * zoom_);
}

// An object's rect is relative to its band, so its offset is scaled and added to the band's
// corner. A stale or empty reference gives an empty rect, and normalizing copes with negative
// widths or heights.
QRectF DesignCanvas::objectRect(const ObjectRef& ref) const
{
    const ReportObject* o = doc_->object(ref);
    if (!o)
        return {};
    const QRectF band = bandRect(ref.band);
    QRectF r(band.topLeft() + o->rect.topLeft() * zoom_, o->rect.size() * zoom_);
    return r.normalized();
}

// Scans from the last band back, so the later one wins where bands overlap. The paper margins
// beside a band count as part of it, but the caption gutter does not.
int DesignCanvas::bandAt(const QPointF& w) const
{
    const Page& p = doc_->page();
    for (int i = int(p.bands.size()) - 1; i >= 0; --i) {
        const QRectF r = bandRect(i);
        // The half pixel of slack below lets even a very flat band be hit.
        if (w.y() >= r.top() && w.y() < r.bottom() + 0.5 && w.x() >= kGutter && w.x() <= r.right() + kPad)
            return i;
    }
    return -1;
}

// Runs against the painting order, so the object drawn on top is found first. Callers recognise a
// miss by a negative band.
ObjectRef DesignCanvas::objectAt(const QPointF& w) const
{
    const Page& p = doc_->page();
    for (int b = int(p.bands.size()) - 1; b >= 0; --b) {
        const auto& objects = p.bands.at(b).objects;
        for (int o = int(objects.size()) - 1; o >= 0; --o) {
            QRectF r = objectRect({b, o});
            // A straight line has no height or no width, and such a rect contains no point. Four
            // widget pixels on each side make it clickable at any zoom.
            if (objects.at(o).kind == ObjectKind::Line)
                r.adjust(-4, -4, 4, 4);
            if (r.contains(w))
                return {b, o};
        }
    }
    return {};
}

// The order is a contract: clockwise from the top left, 0 to 7, so 0, 2, 4 and 6 are corners and
// 1, 3, 5 and 7 are edge middles. The cursor table and the resize code in mouseMoveEvent index by
// it.
QVector<QRectF> DesignCanvas::handles(const QRectF& r) const
{
    const double h = kHandle;
    auto at = [h](double x, double y) { return QRectF(x - h / 2, y - h / 2, h, h); };
    const double cx = r.center().x(), cy = r.center().y();
    return {at(r.left(), r.top()),    at(cx, r.top()),       at(r.right(), r.top()),  at(r.right(), cy),
            at(r.right(), r.bottom()), at(cx, r.bottom()),   at(r.left(), r.bottom()), at(r.left(), cy)};
}

// Handles exist for a single selected object, as in paintEvent. Where they overlap on a small
// object the lowest index wins; on a flat line handles 0, 6 and 7 coincide and 0 is taken.
int DesignCanvas::handleAt(const QPointF& w) const
{
    if (doc_->selection().size() != 1)
        return -1;
    const QVector<QRectF> hs = handles(objectRect(doc_->selection().first()));
    // Two extra pixels per side turn the 7 pixel handle into an 11 pixel target.
    for (int i = 0; i < hs.size(); ++i)
        if (hs.at(i).adjusted(-2, -2, 2, 2).contains(w))
            return i;
    return -1;
}

// Sizes the widget to the zoomed page. It must run after a change to zoom or page, or the widget
// would keep its old extent.
void DesignCanvas::updateGeometry_()
{
    const Page& p = doc_->page();
    double height = p.paperSizePx().height();
    const QRectF printable = p.printableRectPx();
    // Bands may reach below the paper while designing, so the height grows to hold the lowest one
    // plus 10 page pixels. The width follows the paper alone.
    for (const Band& b : p.bands)
        height = std::max(height, printable.top() + b.top + b.height + 10);
    const QSize size(int(paperOrigin().x() + p.paperSizePx().width() * zoom_ + kPad + 8),
                     int(paperOrigin().y() + height * zoom_ + kPad + 8));
    setMinimumSize(size);
    updateGeometry();
}

// Paints from back to front: ruler, paper and grid, bands, objects, then selection marks.
// Everything but the objects is computed in widget pixels, so lines and captions keep their size
// at any zoom.
void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE4, 0xE7, 0xEC));
    p.fillRect(QRectF(0, 0, kGutter, height()), QColor(0xD5, 0xD9, 0xE0));
    const Page& page = doc_->page();
    const QSizeF paperPx = page.paperSizePx();
    const QRectF paper(paperOrigin(), paperPx * zoom_);

    // Ruler in millimetres along the paper's top edge.
    p.fillRect(QRectF(kGutter, 0, width() - kGutter, kRuler), QColor(0xF7, 0xF8, 0xFA));
    p.setPen(QColor(0x88, 0x8E, 0x99));
    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);
    // One tick per millimetre, longer at 5 and 10, with the labels in centimetres.
    for (int mm = 0; mm <= int(page.paperWidth); ++mm) {
        const double x = paper.left() + MmToPx(mm) * zoom_;
        const double len = mm % 10 == 0 ? 9 : (mm % 5 == 0 ? 6 : 3);
        // Below 60% zoom the single millimetre ticks would run together, so those at multiples of
        // 5 remain.
        if (zoom_ < 0.6 && mm % 5 != 0)
            continue;
        p.drawLine(QPointF(x, kRuler - len), QPointF(x, kRuler));
        if (mm % 10 == 0)
            p.drawText(QPointF(x + 2, 10), QString::number(mm / 10));
    }
    p.drawLine(QPointF(kGutter, kRuler), QPointF(width(), kRuler));

    // Paper with shadow, printable area and grid.
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 40));
    p.fillRect(paper, Qt::white);
    const QRectF printable = printableWidget();
    if (showGrid_) {
        double step = doc_->gridPx() * zoom_;
        // Thins out a grid that would be too dense: a step of 1 widget pixel grows to 5 and then
        // 25. A step of zero or less skips both the loop and the drawing, which would otherwise
        // not end.
        while (step > 0 && step < 6)
            step *= 5;
        if (step >= 6) {
            p.setPen(QPen(QColor(0xC8, 0xCE, 0xD8), 1));
            QVector<QPointF> dots;
            for (double y = printable.top(); y <= printable.bottom(); y += step)
                for (double x = printable.left(); x <= printable.right(); x += step)
                    dots.append(QPointF(x, y));
            p.drawPoints(dots.constData(), int(dots.size()));
        }
    }
    p.setPen(QPen(QColor(0x7F, 0xB2, 0xE5), 1, Qt::DashLine));
    p.drawRect(printable);

    // Bands.
    for (int i = 0; i < page.bands.size(); ++i) {
        const Band& b = page.bands.at(i);
        const QRectF r = bandRect(i);
        QColor tint = BandTint(b.kind);
        QColor fill = tint;
        // Hidden bands get an even fainter fill, though they stay visible and editable here.
        fill.setAlpha(b.visible ? 14 : 6);
        p.fillRect(r, fill);
        p.setPen(QPen(tint.darker(110), 1));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        // Caption in the gutter.
        const QRectF cap(4, r.top() + 1, kGutter - 8, std::max(18.0, std::min(r.height() - 2, 36.0)));
        // A band counts as selected only while no object is, so the highlight shows one target at
        // a time.
        const bool selected = doc_->selection().isEmpty() && doc_->selectedBand() == i;
        QColor capFill = tint;
        capFill.setAlpha(selected ? 255 : 170);
        p.setPen(Qt::NoPen);
        p.setBrush(capFill);
        p.drawRoundedRect(cap, 4, 4);
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::white);
        QFont bf = font();
        bf.setPixelSize(11);
        bf.setBold(selected);
        p.setFont(bf);
        QString text = BandKindCaption(b.kind);
        // Data bands also name their source: the master or detail set by a short caption, another
        // set by its own name. With no set the band repeats a fixed number of times, and that row
        // count is shown.
        if (b.isData()) {
            QString source = b.dataSet;
            if (source.compare(kMasterDataSet, Qt::CaseInsensitive) == 0)
                source = QStringLiteral("主表");
            else if (source.compare(kDetailDataSet, Qt::CaseInsensitive) == 0)
                source = QStringLiteral("明细");
            else if (source.isEmpty())
                source = QStringLiteral("%1 行").arg(b.rowCount);
            text += QStringLiteral("·") + source;
        }
        if (!b.visible)
            text += QStringLiteral("（隐藏）");
        p.drawText(cap.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }

    // Objects, drawn by the same code that prints them.
    p.save();
    p.translate(paperOrigin());
    p.scale(zoom_, zoom_);
    // The clip reaches 400 page pixels past the right and bottom edges, so an object dragged off
    // the paper stays visible there and can be pulled back.
    p.setClipRect(QRectF(QPointF(0, 0), paperPx).adjusted(-2, -2, 400, 400));
    const QRectF printablePx = page.printableRectPx();
    for (int bi = 0; bi < page.bands.size(); ++bi) {
        const Band& b = page.bands.at(bi);
        const QPointF origin(printablePx.left(), printablePx.top() + b.top);
        for (const ReportObject& o : b.objects) {
            const QRectF r = o.rect.translated(origin).normalized();
            // An object of a kind that cannot be rendered is hatched and labelled with its class
            // name, so it still has a visible place in the layout.
            if (o.kind == ObjectKind::Unknown) {
                p.fillRect(r, QBrush(QColor(0xB0, 0xB0, 0xB0), Qt::BDiagPattern));
                p.setPen(QColor(0x60, 0x60, 0x60));
                p.drawRect(r);
                QFont f = font();
                f.setPixelSize(10);
                p.setFont(f);
                p.drawText(r, Qt::AlignCenter, o.className);
                continue;
            }
            // Each object becomes a prepared page of its own, with the shortened display text in
            // place of evaluated data. That lets opacity be set per object.
            PreparedPage one;
            one.items.append(PrepareObject(o, origin, DisplayText(o)));
            p.setOpacity(o.visible ? 1.0 : 0.35);
            PaintPage(p, one);
            p.setOpacity(1.0);
            const bool outlined = o.kind == ObjectKind::Text || o.kind == ObjectKind::Picture
                                  || o.kind == ObjectKind::Barcode;
            // These kinds may draw nothing that shows their extent, so a dotted outline marks it
            // when no frame side is set. The cosmetic pen keeps it one pixel wide despite the
            // scaling.
            if (outlined && !o.frame.any()) {
                QPen pen(QColor(0xA8, 0xB0, 0xBC), 0, Qt::DotLine);
                pen.setCosmetic(true);
                p.setPen(pen);
                p.drawRect(r);
            }
        }
    }
    p.restore();

    // Selection.
    const QColor accent(0x1E, 0x6F, 0xD9);
    // Drawn after the restore, in widget pixels, so outline and handles neither grow with zoom nor
    // fall under the object clip.
    for (const ObjectRef& ref : doc_->selection()) {
        const QRectF r = objectRect(ref).adjusted(-1, -1, 1, 1);
        p.setPen(QPen(accent, 1, Qt::DashLine));
        p.drawRect(r);
    }
    if (doc_->selection().size() == 1) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(accent);
        for (const QRectF& h : handles(objectRect(doc_->selection().first())))
            p.drawRect(h);
        p.setBrush(Qt::NoBrush);
    }
    if (drag_ == Drag::Rubber && !rubber_.isNull()) {
        p.setPen(QPen(accent, 1, Qt::DotLine));
        QColor f = accent;
        f.setAlpha(30);
        p.setBrush(f);
        p.drawRect(rubber_.normalized());
        p.setBrush(Qt::NoBrush);
    }
}

// Decides what the drag will be by testing in a fixed order: tool, handle, object, band edge, band
// body, page. Handles go first because they overlap objects, and objects go before edges so that
// one lying on a band's border can still be grabbed.
void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    pressPos_ = pos;
    drag_ = Drag::None;

    if (tool_ != Tool::Select) {
        const int band = bandAt(pos);
        if (band >= 0) {
            const QRectF br = bandRect(band);
            // The offset from the band's corner divided by zoom gives band coordinates, which is
            // what addObject expects.
            const QPointF pt((pos - br.topLeft()) / zoom_);
            addObject(tool_, band, QPointF(doc_->snapped(pt.x()), doc_->snapped(pt.y())));
        }
        // A tool is good for one click. It is dropped even when the click missed the bands and
        // nothing was added.
        setTool(Tool::Select);
        emit toolFinished();
        return;
    }

    handle_ = handleAt(pos);
    if (handle_ >= 0) {
        drag_ = Drag::Resize;
        // The rect at the press is kept, and each move is computed from it. Adding up small steps
        // would let the snapping errors pile up.
        startRects_ = {doc_->singleSelection()->rect};
        // Opens the gesture that mouseReleaseEvent closes; the live changes in between belong to
        // it. Each drag mode that edits the document needs this pair.
        doc_->beginGesture();
        return;
    }
    const ObjectRef hit = objectAt(pos);
    if (hit.band >= 0) {
        QVector<ObjectRef> sel = doc_->selection();
        // Shift or Ctrl adds the object to the selection or takes it out. Without them, a press on
        // an object already selected leaves the selection alone, so a group can be dragged by any
        // member.
        const bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        if (toggle) {
            if (sel.contains(hit))
                sel.removeAll(hit);
            else
                sel.append(hit);
            doc_->select(sel);
        } else if (!sel.contains(hit)) {
            doc_->select({hit});
        }
        // Filled in the order of the selection, as the move code pairs the two lists by index.
        startRects_.clear();
        for (const ObjectRef& r : doc_->selection())
            startRects_.append(doc_->object(r)->rect);
        drag_ = Drag::Move;
        doc_->beginGesture();
        return;
    }
    const Page& page = doc_->page();
    for (int i = 0; i < page.bands.size(); ++i) {
        const QRectF r = bandRect(i);
        // The lower edge can be grabbed within 3 widget pixels above or below it, at any zoom.
        if (std::fabs(pos.y() - r.bottom()) <= 3 && pos.x() >= kGutter && pos.x() <= r.right()) {
            drag_ = Drag::BandHeight;
            dragBand_ = i;
            startBandHeight_ = page.bands.at(i).height;
            doc_->selectBand(i);
            doc_->beginGesture();
            return;
        }
    }
    const int band = bandAt(pos);
    if (band >= 0) {
        // The band is selected at once, so a plain click, or a rubber band that catches nothing,
        // leaves it selected.
        doc_->selectBand(band);
        drag_ = Drag::Rubber;
        rubber_ = QRectF(pos, pos);
        return;
    }
    doc_->selectPage();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    // The reported position is in millimetres from the corner of the printable area, so it is
    // negative in the left and top margins.
    const QPointF pagePt = toPage(pos) - doc_->page().printableRectPx().topLeft();
    emit cursorMoved(QPointF(PxToMm(pagePt.x()), PxToMm(pagePt.y())));
    // Total offset since the press in page pixels, not the step since the last event.
    const QPointF d = (pos - pressPos_) / zoom_;
    switch (drag_) {
    case Drag::None: {
        if (tool_ != Tool::Select)
            break;
        const int h = handleAt(pos);
        // One shape per handle, in the order that handles() returns them. Opposite handles share a
        // shape.
        static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        if (h >= 0) {
            setCursor(shapes[h]);
            break;
        }
        if (objectAt(pos).band >= 0) {
            setCursor(Qt::SizeAllCursor);
            break;
        }
        bool edge = false;
        for (int i = 0; i < doc_->page().bands.size() && !edge; ++i)
            edge = std::fabs(pos.y() - bandRect(i).bottom()) <= 3 && pos.x() >= kGutter;
        setCursor(edge ? Qt::SplitVCursor : Qt::ArrowCursor);
        break;
    }
    case Drag::Move: {
        // Ignores movement under one widget pixel, so a plain click does not snap an object off
        // its place. The list is empty when a Shift or Ctrl click took out the last selected
        // object.
        if (startRects_.isEmpty() || (std::fabs(d.x()) < 1 / zoom_ && std::fabs(d.y()) < 1 / zoom_))
            break;
        const QRectF first = startRects_.first();
        // Only the first object is snapped and the others follow by the same shift, which keeps
        // their spacing. With left edges 12 and 20 and a drag of 4, if 16 snaps to 15 both move by
        // 3, to 15 and 23.
        const double dx = doc_->snapped(first.left() + d.x()) - first.left();
        const double dy = doc_->snapped(first.top() + d.y()) - first.top();
        const QVector<ObjectRef> sel = doc_->selection();
        const int pageIndex = doc_->pageIndex();
        const QVector<QRectF> starts = startRects_;
        doc_->changeLive([&](Template& t) {
            for (int i = 0; i < sel.size() && i < starts.size(); ++i)
                t.pages[pageIndex].bands[sel[i].band].objects[sel[i].object].rect = starts[i].translated(dx, dy);
        });
        break;
    }
    case Drag::Resize: {
        if (!doc_->singleSelection())
            break;
        QRectF r = startRects_.first();
        const bool line = doc_->singleSelection()->kind == ObjectKind::Line;
        // A line may shrink to nothing in one direction, as a flat line has no height. Other
        // objects keep at least 2 page pixels.
        const double minSize = line ? 0 : 2;
        double l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
        // Handles on the left side move the left edge, and so on for each side; a corner appears
        // in two of the tests. An edge stops short of its opposite: with the right edge at 50, the
        // left one goes no further than 48.
        if (handle_ == 0 || handle_ == 6 || handle_ == 7)
            l = std::min(doc_->snapped(r.left() + d.x()), ri - minSize);
        if (handle_ == 2 || handle_ == 3 || handle_ == 4)
            ri = std::max(doc_->snapped(r.right() + d.x()), l + minSize);
        if (handle_ == 0 || handle_ == 1 || handle_ == 2)
            t = std::min(doc_->snapped(r.top() + d.y()), b - minSize);
        if (handle_ == 4 || handle_ == 5 || handle_ == 6)
            b = std::max(doc_->snapped(r.bottom() + d.y()), t + minSize);
        const ObjectRef ref = doc_->selection().first();
        const int pageIndex = doc_->pageIndex();
        doc_->changeLive([&](Template& tp) {
            tp.pages[pageIndex].bands[ref.band].objects[ref.object].rect = QRectF(QPointF(l, t), QPointF(ri, b));
        });
        break;
    }
    case Drag::BandHeight: {
        // At 4 page pixels a band still has a body and an edge that can be grabbed again.
        const double h = std::max(4.0, doc_->snapped(startBandHeight_ + d.y()));
        const int pageIndex = doc_->pageIndex();
        const int band = dragBand_;
        doc_->changeLive([&](Template& t) { t.pages[pageIndex].bands[band].height = h; });
        break;
    }
    case Drag::Rubber:
        // The rubber band is view state, so it needs a repaint but no document change.
        rubber_ = QRectF(pressPos_, pos);
        update();
        break;
    }
}

// Gives each moved object to the band its top edge now lies in. Called before the gesture ends, so
// the change of band belongs to the same step as the move.
void DesignCanvas::finishMoveAcrossBands()
{
    // An object dragged into another band moves into that band.
    const QVector<ObjectRef> sel = doc_->selection();
    const Page& page = doc_->page();
    struct Move {
        ObjectRef from;
        int to;
    };
    QVector<Move> moves;
    for (const ObjectRef& r : sel) {
        const ReportObject* o = doc_->object(r);
        // Tests a point one pixel below the object's top, so a top at 39.5 already counts as
        // inside a band that starts at 40.
        const double absTop = page.bands.at(r.band).top + o->rect.top() + 1;
        // Stays -1 when the top lies in no band; the object then keeps its old band and its offset
        // from it.
        int target = -1;
        for (int i = 0; i < page.bands.size(); ++i) {
            const Band& b = page.bands.at(i);
            if (absTop >= b.top && absTop < b.top + b.height)
                target = i;
        }
        if (target >= 0 && target != r.band)
            moves.append({r, target});
    }
    if (moves.isEmpty())
        return;
    const int pageIndex = doc_->pageIndex();
    QVector<ObjectRef> newSel;
    doc_->changeLive([&](Template& t) {
        Page& p = t.pages[pageIndex];
        // Remove from the back so that indexes stay valid.
        std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
            return a.from.band != b.from.band ? a.from.band > b.from.band : a.from.object > b.from.object;
        });
        for (const Move& m : moves) {
            ReportObject o = p.bands[m.from.band].objects.takeAt(m.from.object);
            // Rebases the offset so the object does not jump on the page: 50 below a band at 0
            // becomes 10 below a band at 40.
            o.rect.moveTop(o.rect.top() + p.bands[m.from.band].top - p.bands[m.to].top);
            p.bands[m.to].objects.append(o);
            newSel.append({m.to, int(p.bands[m.to].objects.size()) - 1});
        }
    });
    doc_->select(newSel);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    switch (drag_) {
    case Drag::Move:
        finishMoveAcrossBands();
        doc_->endGesture(QStringLiteral("移动"));
        break;
    case Drag::Resize: doc_->endGesture(QStringLiteral("调整大小")); break;
    case Drag::BandHeight: doc_->endGesture(QStringLiteral("调整带区高度")); break;
    case Drag::Rubber: {
        const QRectF area = rubber_.normalized();
        QVector<ObjectRef> sel;
        const Page& page = doc_->page();
        // A rubber band up to 3 widget pixels wide is taken for a click. Object rects are grown by
        // a pixel, since a flat line has an empty rect and would never intersect.
        for (int b = 0; b < page.bands.size() && area.width() > 3; ++b)
            for (int o = 0; o < page.bands.at(b).objects.size(); ++o)
                if (area.intersects(objectRect({b, o}).adjusted(-1, -1, 1, 1)))
                    sel.append({b, o});
        if (!sel.isEmpty())
            doc_->select(sel);
        rubber_ = QRectF();
        update();
        break;
    }
    case Drag::None: break;
    }
    drag_ = Drag::None;
}

// Qt sends the second press of a double click here and not to mousePressEvent, so no drag or
// gesture is started by it. A miss yields no object and does nothing.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const ObjectRef hit = objectAt(event->position());
    if (const ReportObject* o = doc_->object(hit); o && o->kind == ObjectKind::Text) {
        doc_->select({hit});
        emit editTextRequested();
    }
}

// Moves or resizes the selection by page pixels as one named edit. The merge id keeps moves (1)
// and resizes (2) apart.
void DesignCanvas::moveSelection(double dx, double dy, bool resize, int mergeId)
{
    const QVector<ObjectRef> sel = doc_->selection();
    if (sel.isEmpty())
        return;
    const int pageIndex = doc_->pageIndex();
    doc_->edit(
        resize ? QStringLiteral("调整大小") : QStringLiteral("移动"),
        [&](Template& t) {
            for (const ObjectRef& r : sel) {
                QRectF& rect = t.pages[pageIndex].bands[r.band].objects[r.object].rect;
                if (resize) {
                    // A side shrinks to 1 at the least, but a zero side that is not being changed
                    // stays zero. A line of 150 by 0 widened by 5 becomes 155 by 0 and remains
                    // flat.
                    rect.setWidth(std::max(rect.width() == 0 && dx == 0 ? 0.0 : 1.0, rect.width() + dx));
                    rect.setHeight(std::max(rect.height() == 0 && dy == 0 ? 0.0 : 1.0, rect.height() + dy));
                } else {
                    rect.translate(dx, dy);
                }
            }
        },
        mergeId);
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool fine = event->modifiers() & Qt::ControlModifier;
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    // Arrows step by the grid, or by one page pixel with Ctrl or when snapping is off. Shift turns
    // the move into a resize.
    const double step = fine || !doc_->snap() ? 1.0 : doc_->gridPx();
    const int mergeId = resize ? 2 : 1;
    switch (event->key()) {
    case Qt::Key_Left: moveSelection(resize ? -step : -step, 0, resize, mergeId); return;
    case Qt::Key_Right: moveSelection(step, 0, resize, mergeId); return;
    case Qt::Key_Up: moveSelection(0, -step, resize, mergeId); return;
    case Qt::Key_Down: moveSelection(0, step, resize, mergeId); return;
    case Qt::Key_Escape:
        // The first Escape puts the tool away; with no tool active it selects the page instead.
        if (tool_ != Tool::Select) {
            setTool(Tool::Select);
            emit toolFinished();
        } else {
            doc_->selectPage();
        }
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void DesignCanvas::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One event changes the zoom by a factor of 1.1, whatever the size of its delta, and
        // setZoom applies the limits. Without Ctrl the event goes to the base class, so normal
        // scrolling works.
        setZoom(zoom_ * (event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

// Text is accepted anywhere on entry because the drag may start over the gutter. dragMoveEvent
// then checks at each position whether a band lies below.
void DesignCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText() && bandAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* event)
{
    if (dropText(event->mimeData()->text(), event->position()))
        event->acceptProposedAction();
}

// Creates a text object from dropped text, such as a field reference, and selects it. Returns
// false without an edit when the point hits no band or the text is empty.
bool DesignCanvas::dropText(const QString& text, const QPointF& widget)
{
    const int band = bandAt(widget);
    if (band < 0 || text.isEmpty())
        return false;
    const QRectF br = bandRect(band);
    const QPointF pt((widget - br.topLeft()) / zoom_);
    const Page& page = doc_->page();
    const double bandWidth = page.printableRectPx().width();
    const double bandHeight = page.bands.at(band).height;
    // An opening parenthesis is taken as a sign of a function call, which gets a wider box.
    const bool function = text.contains(QLatin1Char('('));
    double w = function ? 220 : 130;
    const double h = 22;
    // The box starts at least 20 pixels before the right edge and is then cut to fit: in a band
    // 700 wide, one starting at 650 is 50 wide instead of 130. The inner max keeps the clamp's
    // upper bound from falling below its lower one.
    double x = std::clamp(doc_->snapped(pt.x()), 0.0, std::max(0.0, bandWidth - 20));
    w = std::min(w, bandWidth - x);
    // In a band lower than the box the range shrinks to 0, so the box sits at the top and hangs
    // over the lower edge.
    const double y = std::clamp(doc_->snapped(pt.y()), 0.0, std::max(0.0, bandHeight - h));
    const int pageIndex = doc_->pageIndex();
    // Filled in by the lambda once the object's index is known, and then used to select it.
    ObjectRef added;
    doc_->edit(QStringLiteral("插入字段"), [&](Template& t) {
        ReportObject o;
        o.kind = ObjectKind::Text;
        o.className = QStringLiteral("TfrxMemoView");
        o.name = t.uniqueName(QStringLiteral("Memo"));
        o.text = text;
        o.rect = QRectF(x, y, w, h);
        o.vAlign = VAlign::Center;
        o.wordWrap = false;
        t.pages[pageIndex].bands[band].objects.append(o);
        added = {band, int(t.pages[pageIndex].bands[band].objects.size()) - 1};
    });
    doc_->select({added});
    setFocus();
    return true;
}

// Adds a new object of the tool's kind with a default size, its top left at pt in band
// coordinates, and selects it.
void DesignCanvas::addObject(Tool tool, int band, const QPointF& pt)
{
    const int pageIndex = doc_->pageIndex();
    ObjectRef added;
    doc_->edit(QStringLiteral("插入对象"), [&](Template& t) {
        ReportObject o;
        switch (tool) {
        case Tool::Text:
            o.kind = ObjectKind::Text;
            o.className = QStringLiteral("TfrxMemoView");
            o.name = t.uniqueName(QStringLiteral("Memo"));
            o.text = QStringLiteral("文本");
            o.rect = QRectF(pt, QSizeF(100, 22));
            o.vAlign = VAlign::Center;
            o.wordWrap = false;
            break;
        case Tool::Line:
            o.kind = ObjectKind::Line;
            o.className = QStringLiteral("TfrxLineView");
            o.name = t.uniqueName(QStringLiteral("Line"));
            // Zero height makes the line horizontal.
            o.rect = QRectF(pt, QSizeF(150, 0));
            break;
        case Tool::Rectangle:
            o.kind = ObjectKind::Shape;
            o.className = QStringLiteral("TfrxShapeView");
            o.name = t.uniqueName(QStringLiteral("Shape"));
            o.rect = QRectF(pt, QSizeF(120, 60));
            break;
        case Tool::Picture:
            o.kind = ObjectKind::Picture;
            o.className = QStringLiteral("TfrxPictureView");
            o.name = t.uniqueName(QStringLiteral("Picture"));
            o.rect = QRectF(pt, QSizeF(100, 80));
            break;
        case Tool::Barcode:
            o.kind = ObjectKind::Barcode;
            o.className = QStringLiteral("TfrxBarCodeView");
            o.name = t.uniqueName(QStringLiteral("Barcode"));
            o.barcode = BarcodeKind::Code128;
            o.text = QStringLiteral("[frxDBDataset1.\"单据编号\"]");
            o.rect = QRectF(pt, QSizeF(200, 60));
            break;
        // Leaves before anything is appended, so the reference keeps its negative band and the
        // check below skips the selection.
        case Tool::Select: return;
        }
        t.pages[pageIndex].bands[band].objects.append(o);
        added = {band, int(t.pages[pageIndex].bands[band].objects.size()) - 1};
    });
    if (added.band >= 0)
        doc_->select({added});
}
