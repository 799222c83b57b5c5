#pragma once
// The template model of a band report: a report holds pages, a page holds
// bands, a band holds objects. Geometry of bands and objects is in screen
// pixels at 96 dpi, paper and margins in millimetres, as in the .fr3 files
// (docs/report-format.md). Whatever the reader does not understand is kept
// (extra attributes, raw child elements) so that saving does not lose it.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace report {

constexpr double kPixelsPerMm = 96.0 / 25.4;
constexpr double kPointsPerPixel = 72.0 / 96.0;

inline double MmToPx(double mm) { return mm * kPixelsPerMm; }
inline double PxToMm(double px) { return px / kPixelsPerMm; }

// The font used for Chinese when a template names a font this machine lacks.
QString DefaultFontFamily();

// An attribute the reader did not interpret; written back as it was.
struct Attribute {
    QString name;
    QString value;
};
using Attributes = QVector<Attribute>;

enum class ObjectKind { Text, Line, Shape, Picture, Barcode, Unknown };
// The symbologies a barcode object draws.
enum class BarcodeKind { Code128, Ean13, QrCode };
// How much of a QR code may be lost and still read: about 7, 15, 25, 30 per cent.
enum class QrLevel { L, M, Q, H };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };
enum class FormatKind { Text, Number, DateTime, Boolean };

struct FrameLines {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 1.0; // pixels
    QColor color = Qt::black;
    LineStyle style = LineStyle::Solid;

    bool any() const { return left || top || right || bottom; }
    void setAll(bool on) { left = top = right = bottom = on; }
    bool operator==(const FrameLines&) const = default;
};

// How a value is shown: a number pattern ("%2.2f", "#,##0.00") or a date
// pattern ("yyyy-mm-dd", "yyyy年m月d日").
struct DisplayFormat {
    FormatKind kind = FormatKind::Text;
    QString pattern;
    QString decimalSeparator = QStringLiteral(".");
    bool operator==(const DisplayFormat&) const = default;
};

struct TextFont {
    QString family = DefaultFontFamily();
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    int charset = 134; // character set code kept for other programs (134: GB2312)

    // Pixel size at 96 dpi, rounded as the files keep it.
    int pixelSize() const;
    // The font to lay out and paint with; sized in 96-dpi pixels, unhinted,
    // falling back to a Chinese font for missing glyphs.
    QFont toFont() const;
    bool operator==(const TextFont&) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString className;  // the element name the object was read from
    QString name;
    QRectF rect;        // pixels, relative to the band's top-left corner
    bool visible = true;

    // Text objects (and the data of barcodes).
    QString text;       // literal text mixed with [expressions]
    QString dataSet;    // a text bound to one field shows that field
    QString dataField;
    bool allowExpressions = true;
    TextFont font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool hideZeros = false;
    bool clipped = true;
    DisplayFormat format;
    double gapX = 2.0;
    double gapY = 1.0;

    // Text objects and shapes: fill colour (invalid = none) and frame.
    QColor fill;
    FrameLines frame;

    // Lines: horizontal when the height is 0, vertical when the width is 0,
    // otherwise a diagonal from the top-left corner to the bottom-right one.
    bool diagonal = false;
    ShapeKind shape = ShapeKind::Rectangle;

    // Pictures: the image file's bytes (PNG, JPEG or BMP).
    QByteArray picture;
    bool stretched = true;
    bool keepAspect = true;
    bool centered = false;

    // Barcodes: the data is text (an expression like a text object's), the
    // human-readable line under a linear code is drawn in font.
    BarcodeKind barcode = BarcodeKind::Code128;
    QrLevel qrLevel = QrLevel::M;
    bool showText = true;

    Attributes extraAttributes;
    QStringList extraChildren; // raw XML of child elements
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,  // the header row of a data band (a table's column titles)
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    Footer,        // printed after the rows of a data band
    ColumnFooter,
    PageFooter,
    ReportSummary,
    Child,
    Overlay,
    Unknown
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString className;
    QString name;
    double top = 0;     // design position, pixels from the printable area's top
    double height = 40;
    QString dataSet;    // data bands: the data set whose rows they repeat
    int rowCount = 0;   // data bands without data set: how often they print
    bool visible = true;
    bool printOnFirstPage = true;  // page header and footer
    bool reprintOnNewPage = false; // column header
    bool startNewPage = false;
    QVector<ReportObject> objects;
    Attributes extraAttributes;
    QStringList extraChildren;

    bool isData() const { return kind == BandKind::MasterData || kind == BandKind::DetailData; }
};

struct Page {
    QString name = QStringLiteral("Page1");
    double paperWidth = 210;  // mm, as laid out (after orientation)
    double paperHeight = 297;
    int paperSize = 9;        // printer paper code; 256 = user defined
    bool landscape = false;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    QVector<Band> bands;
    Attributes extraAttributes;
    QStringList extraChildren;

    QSizeF paperSizePx() const { return {MmToPx(paperWidth), MmToPx(paperHeight)}; }
    // Takes paper size, orientation and margins from another page (page setup).
    void takePaperFrom(const Page& other)
    {
        paperWidth = other.paperWidth;
        paperHeight = other.paperHeight;
        paperSize = other.paperSize;
        landscape = other.landscape;
        leftMargin = other.leftMargin;
        topMargin = other.topMargin;
        rightMargin = other.rightMargin;
        bottomMargin = other.bottomMargin;
    }
    // The printable area in page pixels.
    QRectF printableRectPx() const;
};

struct Template {
    QVector<Page> pages;
    Attributes extraAttributes;
    QStringList extraChildren; // data set lists, variables, styles, ... as read

    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
    Band* findBand(const QString& name);
    const Band* findBand(const QString& name) const;
    // Every object and band name in use.
    QStringList names() const;
    // A name not yet in use: prefix + the smallest free number.
    QString uniqueName(const QString& prefix) const;
};

// A new template: one A4 page with a report title band.
Template NewTemplate();

// Makes the object "Title" visible and shows text in it as it is (brackets in
// a company name are not read as expressions). False when there is no such
// object.
bool SetTitleText(Template& tmpl, const QString& text);

// The Chinese caption of a band kind, as the designer shows it.
QString BandKindCaption(BandKind kind);
// The element name a band kind is written with.
QString BandClassName(BandKind kind);
// The order bands are stacked in on the designer page and printed in.
int BandOrder(BandKind kind);

} // namespace report
