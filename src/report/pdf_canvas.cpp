/*
 * Turns the drawing calls for one page into PDF operators, appended to a string the caller owns. A
 * call first sets opacity, colour, line and font through setters that write an operator just for
 * what differs from state_, then writes its path, image or text. So state_ has to match what a
 * reader has in force at that point of the stream, and clipping saves and restores both together.
 * Names of images, opacities and faces come from the shared resources, which also learn here which
 * glyphs are shown.
 */
#include "report/pdf_canvas.h"

#include <cmath>

namespace report::pdf {
namespace {

constexpr double kBezierArc = 0.5522847498; // control point distance of a quarter circle
constexpr double kSyntheticSlant = 0.2;      // as FreeType slants a face without italics
constexpr double kPlacement = 0.02;          // pixels a glyph may lie off the layout's place

// Keeps the low 16 bits and fills the digits from the last: 300 is 0x12C and becomes 012C. The
// width is fixed because glyph numbers follow each other without separators.
void AppendHex4(std::string& out, quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    char hex[4];
    for (int i = 3; i >= 0; --i, value >>= 4)
        hex[i] = digits[value & 0xf];
    out.append(hex, 4);
}

} // namespace

// On a page 1000 px high, y = 0 maps to 750 pt and y = 1000 to 0, as PDF counts up from the
// bottom. The join written here must equal State's default, or setJoin would skip a needed change.
PdfPageCanvas::PdfPageCanvas(PdfResources& resources, TextShapers& shapers, const QSizeF& pageSizePx,
                             std::string& out)
    : resources_(resources), shapers_(shapers), out_(out)
{
    out_.clear();
    // Page pixels to points, y downwards; square caps and bevelled joins like QPen's defaults here.
    out_ += "0.75 0 0 -0.75 0 ";
    number(pageSizePx.height() * 0.75);
    out_ += " cm 2 J 2 j\n";
}

void PdfPageCanvas::append(QByteArrayView bytes)
{
    out_.append(bytes.data(), size_t(bytes.size()));
}

void PdfPageCanvas::number(double value)
{
    AppendNumber(out_, value);
}

void PdfPageCanvas::point(const QPointF& p)
{
    number(p.x());
    out_ += ' ';
    number(p.y());
    out_ += ' ';
}

// Fill and stroke share one opacity, so the last call before painting decides for both.
void PdfPageCanvas::setOpacity(int alpha)
{
    if (alpha == state_.opacity)
        return;
    state_.opacity = alpha;
    append(resources_.opacity(alpha));
    out_ += " gs\n";
}

void PdfPageCanvas::colorOperator(QRgb rgb, const char* setter)
{
    number(qRed(rgb) / 255.0);
    out_ += ' ';
    number(qGreen(rgb) / 255.0);
    out_ += ' ';
    number(qBlue(rgb) / 255.0);
    out_ += setter;
}

void PdfPageCanvas::setFill(const QColor& color)
{
    const QRgb rgb = color.isValid() ? color.rgba() : qRgb(0, 0, 0);
    setOpacity(qAlpha(rgb));
    // Alpha is left to setOpacity and masked out here: the same red at another alpha writes a gs
    // but no rg.
    if ((rgb & RGB_MASK) == (state_.fill & RGB_MASK))
        return;
    state_.fill = rgb;
    colorOperator(rgb, " rg\n");
}

void PdfPageCanvas::setStroke(const QPen& pen)
{
    const QColor color = pen.color();
    const QRgb rgb = color.isValid() ? color.rgba() : qRgb(0, 0, 0);
    setOpacity(qAlpha(rgb));
    if ((rgb & RGB_MASK) != (state_.stroke & RGB_MASK)) {
        state_.stroke = rgb;
        colorOperator(rgb, " RG\n");
    }
    const double width = pen.widthF();
    if (width != state_.lineWidth) {
        state_.lineWidth = width;
        number(width);
        out_ += " w\n";
    }
    // Dashes are multiples of the pen's width, as Qt draws them.
    QByteArray dash = "[]";
    // Qt's dash line is 4 on, 2 off, so a width of 2 gives [8 4 ] 0. A width near zero counts as
    // 1, or the pattern would shrink to nothing. A solid pen gives [] 0, which State starts with.
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
        const double unit = width < 0.001 ? 1.0 : width;
        dash = "[";
        for (const double d : pen.dashPattern()) {
            AppendNumber(dash, std::max(d * unit, 0.0001));
            dash += ' ';
        }
        dash += ']';
    }
    dash += " 0";
    if (dash != state_.dash) {
        state_.dash = dash;
        append(dash);
        out_ += " d\n";
    }
}

void PdfPageCanvas::rectPath(const QRectF& r)
{
    point(r.topLeft());
    number(r.width());
    out_ += ' ';
    number(r.height());
    out_ += " re\n";
}

void PdfPageCanvas::fillRect(const QRectF& rect, const QColor& color)
{
    setFill(color);
    rectPath(rect);
    out_ += "f\n";
}

void PdfPageCanvas::fillRects(const QVector<QRectF>& rects, const QColor& color)
{
    // Without a rectangle, f would stand there with no path to fill.
    if (rects.isEmpty())
        return;
    setFill(color);
    for (const QRectF& r : rects)
        rectPath(r);
    out_ += "f\n";
}

void PdfPageCanvas::strokeLines(const QLineF* lines, int count, const QPen& pen)
{
    if (count <= 0 || pen.style() == Qt::NoPen)
        return;
    setStroke(pen);
    for (int i = 0; i < count; ++i) {
        point(lines[i].p1());
        out_ += "m ";
        point(lines[i].p2());
        out_ += "l\n";
    }
    out_ += "S\n";
}

// Kept out of setStroke because the same pen needs mitred corners in a frame (0) and bevelled ones
// in a shape (2). A value other than 0 is written as 2.
void PdfPageCanvas::setJoin(int join)
{
    if (join == state_.join)
        return;
    state_.join = join;
    out_ += join == 0 ? "0 j\n" : "2 j\n";
}

void PdfPageCanvas::strokeFrame(const QRectF& rect, const QPen& pen)
{
    // Mitred corners of a closed rectangle cover what four lines with square
    // ends do, in a quarter of the numbers.
    setStroke(pen);
    setJoin(0);
    rectPath(rect);
    out_ += "S\n";
}

void PdfPageCanvas::shapePath(ShapeKind shape, const QRectF& r)
{
    auto curve = [this](const QPointF& c1, const QPointF& c2, const QPointF& end) {
        point(c1);
        point(c2);
        point(end);
        out_ += "c\n";
    };
    switch (shape) {
    case ShapeKind::Rectangle: rectPath(r); return;
    case ShapeKind::Ellipse: {
        // For 100 × 40, rx is 50, ry 20, kx 27.614 and ky 11.046. The quarters run from the right
        // end through bottom, left and top, each starting where the last one ended.
        const QPointF c = r.center();
        const double rx = r.width() / 2, ry = r.height() / 2, kx = rx * kBezierArc, ky = ry * kBezierArc;
        point({c.x() + rx, c.y()});
        out_ += "m\n";
        curve({c.x() + rx, c.y() + ky}, {c.x() + kx, c.y() + ry}, {c.x(), c.y() + ry});
        curve({c.x() - kx, c.y() + ry}, {c.x() - rx, c.y() + ky}, {c.x() - rx, c.y()});
        curve({c.x() - rx, c.y() - ky}, {c.x() - kx, c.y() - ry}, {c.x(), c.y() - ry});
        curve({c.x() + kx, c.y() - ry}, {c.x() + rx, c.y() - ky}, {c.x() + rx, c.y()});
        out_ += "h\n";
        return;
    }
    case ShapeKind::RoundRectangle: {
        // An eighth of the shorter side: 80 × 40 gives a radius of 5 and a k of 2.761. The path
        // runs clockwise on the page from just right of the top left corner.
        const double radius = std::min(r.width(), r.height()) / 8, k = radius * kBezierArc;
        const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
        point({l + radius, t});
        out_ += "m\n";
        point({rt - radius, t});
        out_ += "l\n";
        curve({rt - radius + k, t}, {rt, t + radius - k}, {rt, t + radius});
        point({rt, b - radius});
        out_ += "l\n";
        curve({rt, b - radius + k}, {rt - radius + k, b}, {rt - radius, b});
        point({l + radius, b});
        out_ += "l\n";
        curve({l + radius - k, b}, {l, b - radius + k}, {l, b - radius});
        point({l, t + radius});
        out_ += "l\n";
        curve({l, t + radius - k}, {l + radius - k, t}, {l + radius, t});
        out_ += "h\n";
        return;
    }
    case ShapeKind::Triangle:
    case ShapeKind::Diamond: {
        const QVector<QPointF> corners = ShapeCorners(shape, r);
        for (qsizetype i = 0; i < corners.size(); ++i) {
            point(corners[i]);
            out_ += i == 0 ? "m\n" : "l\n";
        }
        out_ += "h\n";
        return;
    }
    }
}

// With equal alphas one path serves both, as B fills and then strokes it. Different alphas need
// two passes, because setStroke would replace the opacity setFill chose before anything is
// painted. The join is set since an earlier frame may have left it mitred.
void PdfPageCanvas::drawShape(ShapeKind shape, const QRectF& rect, const QPen& pen, const QColor& fill)
{
    const bool filled = fill.isValid();
    setJoin(2);
    if (filled && fill.alpha() != pen.color().alpha()) {
        // Two opacities: fill first, then the outline.
        setFill(fill);
        shapePath(shape, rect);
        out_ += "f\n";
        setStroke(pen);
        shapePath(shape, rect);
        out_ += "S\n";
        return;
    }
    if (filled)
        setFill(fill);
    setStroke(pen);
    shapePath(shape, rect);
    out_ += filled ? "B\n" : "S\n";
}

void PdfPageCanvas::drawImage(const QRectF& target, const QImage& image)
{
    if (image.isNull())
        return;
    const QByteArray name = resources_.image(image);
    setOpacity(255);
    // A PDF image fills the unit square, bottom row at y = 0. The matrix puts that row on the
    // target's bottom edge, and the negative height carries y = 1 to the top. The opacity is set
    // before q, so state_ still holds after Q drops the matrix.
    out_ += "q ";
    number(target.width());
    out_ += " 0 0 ";
    number(-target.height());
    out_ += ' ';
    point(target.bottomLeft());
    out_ += "cm ";
    append(name);
    out_ += " Do Q\n";
}

void PdfPageCanvas::pushClip(const QRectF& rect)
{
    saved_.append(state_);
    out_ += "q ";
    rectPath(rect);
    out_ += "W n\n";
}

// Q returns the reader to the settings it had at the matching q, so state_ goes back with it. A
// pop without a push is ignored, which keeps a stray Q out of the stream.
void PdfPageCanvas::popClip()
{
    if (saved_.isEmpty())
        return;
    state_ = saved_.takeLast();
    out_ += "Q\n";
}

// Must run between BT and ET, with the fill colour already set, since a bold run takes its outline
// colour from state_. The run's positions are offsets from origin. A run whose face cannot be
// embedded is left out and reported through missedFont().
void PdfPageCanvas::textRun(const ShapedRun& run, const QString& text, bool oneGlyphPerCharacter,
                            const QPointF& origin, const QFont& font)
{
    PdfFonts& fonts = resources_.fonts();
    const int face = fonts.faceOf(run.font);
    if (face < 0) {
        missedFont_ = true;
        return;
    }
    const TrueTypeFacts& facts = fonts.facts(face);
    const double size = run.font.pixelSize();
    // Font and size outlast a text object, so the comparison also saves operators from one item to
    // the next.
    if (face != state_.face || size != state_.fontSize) {
        state_.face = face;
        state_.fontSize = size;
        out_ += "/F";
        out_ += std::to_string(face);
        out_ += ' ';
        number(size);
        out_ += " Tf\n";
    }
    // Faces without a bold or italic style of their own are emboldened and slanted as Qt does on screen.
    const bool bold = font.weight() >= QFont::Bold && !facts.bold;
    // Mode 2 fills the glyphs and strokes their outline, which thickens them. It stays in force,
    // so a later regular run has to switch back to 0.
    const int mode = bold ? 2 : 0;
    if (mode != state_.textMode) {
        state_.textMode = mode;
        out_ += mode == 2 ? "2 Tr\n" : "0 Tr\n";
    }
    if (bold) {
        QPen outline(QColor::fromRgba(state_.fill));
        outline.setWidthF(0.5 * run.font.lineThickness()); // as wide as Qt's second, shifted print
        setStroke(outline);
    }
    const double slant = font.style() != QFont::StyleNormal && !facts.italic ? kSyntheticSlant : 0.0;
    // Tm replaces the previous text matrix, so places are absolute. The -1 turns glyphs upright on
    // a page whose y runs down; with a slant of 0.2, a point 10 above the baseline moves 2 to the
    // right.
    auto place = [&](const QPointF& at) {
        out_ += "1 0 ";
        number(slant);
        out_ += " -1 ";
        point(origin + at);
        out_ += "Tm\n";
    };

    // The text each glyph shows: by position when glyphs follow the characters, else from the face's own map.
    QHash<quint32, QString> shown;
    // A surrogate pair counts as one character, the first character wins when several share a
    // glyph, and glyph 0, the missing glyph, is skipped. A glyph that no character maps to, such
    // as a ligature, is later marked as used without text.
    if (!oneGlyphPerCharacter) {
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            quint32 glyph = 0;
            int count = 1;
            if (run.font.glyphIndexesForChars(text.constData() + i, int(length), &glyph, &count) && glyph != 0
                && !shown.contains(glyph))
                shown.insert(glyph, text.mid(i, length));
            i += length;
        }
    }
    auto useGlyph = [&](qsizetype i) {
        const quint32 glyph = run.glyphs[i];
        if (oneGlyphPerCharacter)
            fonts.use(face, glyph, QStringView(text).mid(i, 1));
        else
            fonts.use(face, glyph, shown.value(glyph));
    };

    // TJ can shift glyphs along the baseline but not off it, so a single raised glyph gives the
    // whole run one matrix per glyph.
    bool onBaseline = true;
    for (const QPointF& p : run.positions)
        onBaseline = onBaseline && p.y() == 0;
    if (!onBaseline) {
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            useGlyph(i);
            place(run.positions[i]);
            out_ += '<';
            AppendHex4(out_, run.glyphs[i]);
            out_ += "> Tj\n";
        }
        return;
    }
    // One string; where the face's own advance differs from the layout's, a
    // correction in thousandths of the size moves the next glyph into place.
    place(run.positions.value(0));
    out_ += "[<";
    // Follows the reader's pen, not the layout: drift too small to correct stays in x and counts
    // towards the next glyph.
    double x = run.positions.value(0).x();
    for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
        const quint32 glyph = run.glyphs[i];
        useGlyph(i);
        AppendHex4(out_, glyph);
        x += facts.widths.value(qsizetype(glyph)) / 1000.0 * size; // as the reader takes it from /W
        if (i + 1 < run.glyphs.size()) {
            const double off = x - run.positions[i + 1].x();
            if (std::fabs(off) > kPlacement) {
                // TJ subtracts the number. At size 16, with the pen at 8 and the next glyph at
                // 8.5, off is -0.5, the correction -31.25, and x becomes 8.5. Rounding to the
                // three decimals that are written keeps x equal to the reader's pen.
                const double correction = std::round(off * 1000.0 / size * 1000.0) / 1000.0;
                out_ += "> ";
                number(correction);
                out_ += " <";
                x -= correction / 1000.0 * size;
            }
        }
    }
    out_ += ">] TJ\n";
}

// Marks are built relative to the line's start on the baseline, then moved to its origin. Qt
// measures the strike-out position upwards, hence the minus signs.
void PdfPageCanvas::decorate(const PreparedItem& item, const QFontMetricsF& metrics)
{
    QPen pen(item.color.isValid() ? item.color : QColor(Qt::black));
    pen.setWidthF(std::max(metrics.lineWidth(), 0.5));
    pen.setCapStyle(Qt::FlatCap);
    for (const TextLine& line : item.lines) {
        QVector<QLineF> marks;
        if (item.font.underline())
            marks.append(QLineF(0, metrics.underlinePos(), line.width, metrics.underlinePos()));
        if (item.font.strikeOut())
            marks.append(QLineF(0, -metrics.strikeOutPos(), line.width, -metrics.strikeOutPos()));
        for (QLineF& mark : marks)
            mark.translate(line.origin);
        strokeLines(marks.constData(), int(marks.size()), pen);
    }
}

void PdfPageCanvas::drawTextLines(const PreparedItem& item)
{
    const TextShaper& shaper = shapers_.of(item.font);
    setFill(item.color.isValid() ? item.color : QColor(Qt::black));
    out_ += "BT\n";
    for (const TextLine& line : item.lines) {
        const ShapedLine shaped = shaper.shape(line.text);
        // Glyphs that do not follow the characters one by one carry the line's text for extraction.
        const bool actualText = !shaped.oneGlyphPerCharacter;
        // A ligature, for example, is one glyph for two letters. BDC and EMC have to pair up
        // inside the text object, so the span closes before the next line.
        if (actualText) {
            out_ += "/Span <</ActualText ";
            append(TextString(line.text));
            out_ += ">> BDC\n";
        }
        for (const ShapedRun& run : shaped.runs)
            textRun(run, line.text, shaped.oneGlyphPerCharacter, line.origin, item.font);
        if (actualText)
            out_ += "EMC\n";
    }
    out_ += "ET\n";
    // PDF allows no path drawing between BT and ET, so the marks wait until the text object is
    // closed.
    if (item.font.underline() || item.font.strikeOut())
        decorate(item, shaper.metrics());
}

} // namespace report::pdf
