#pragma once
// One PDF page's content stream, drawn through the page canvas in page
// pixels (the stream starts by mapping them to points, y downwards). Text is
// written as glyph numbers of the embedded faces at the positions Qt's layout
// gives them.

#include "report/page_canvas.h"
#include "report/pdf_resources.h"
#include "report/text_shaping.h"

#include <QByteArray>
#include <QVector>
#include <string>

namespace report::pdf {

class PdfPageCanvas final : public PageCanvas {
public:
    // out receives the content (emptied first; a buffer kept from page to page).
    PdfPageCanvas(PdfResources& resources, TextShapers& shapers, const QSizeF& pageSizePx, std::string& out);

    QByteArrayView content() const { return QByteArrayView(out_.data(), qsizetype(out_.size())); }
    // A font on the page could not be embedded: the page is incomplete.
    bool missedFont() const { return missedFont_; }

    void fillRect(const QRectF& rect, const QColor& color) override;
    void fillRects(const QVector<QRectF>& rects, const QColor& color) override;
    void strokeLines(const QLineF* lines, int count, const QPen& pen) override;
    void strokeFrame(const QRectF& rect, const QPen& pen) override;
    void drawShape(ShapeKind shape, const QRectF& rect, const QPen& pen, const QColor& fill) override;
    void drawImage(const QRectF& target, const QImage& image) override;
    void drawTextLines(const PreparedItem& item) override;
    void pushClip(const QRectF& rect) override;
    void popClip() override;

private:
    struct State {
        QRgb fill = qRgb(0, 0, 0);
        QRgb stroke = qRgb(0, 0, 0);
        int opacity = 255;
        double lineWidth = 1;
        QByteArray dash = "[] 0";
        int textMode = 0;
        int join = 2; // bevelled, QPen's default
        int face = -1;
        double fontSize = -1;
    };

    void append(QByteArrayView bytes);
    void number(double value);
    void point(const QPointF& p);
    void colorOperator(QRgb rgb, const char* setter);
    void setFill(const QColor& color);
    void setStroke(const QPen& pen);
    void setOpacity(int alpha);
    void setJoin(int join);
    void rectPath(const QRectF& r);
    void shapePath(ShapeKind shape, const QRectF& r);
    void textRun(const ShapedRun& run, const QString& text, bool oneGlyphPerCharacter, const QPointF& origin,
                 const QFont& font);
    void decorate(const PreparedItem& item, const QFontMetricsF& metrics);

    PdfResources& resources_;
    TextShapers& shapers_;
    std::string& out_;
    State state_;
    QVector<State> saved_;
    bool missedFont_ = false;
};

} // namespace report::pdf
