#pragma once
// Preparing a report: the template's bands are laid out on pages for the
// given data, every expression is evaluated and every text broken into lines.
// The result is a device-independent list of items in page pixels (96 dpi)
// that the painter functions (report_render.h) draw identically on screen,
// printer, PDF and images.

#include "report/expression.h"
#include "report/report_data.h"
#include "report/report_template.h"
#include "report/template_check.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QVector>
#include <functional>
#include <memory>

namespace report {

struct TextLine {
    QPointF origin; // left end of the baseline, page pixels
    QString text;
    double width = 0;
};

struct PreparedItem {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect; // page pixels
    QColor fill;
    FrameLines frame;
    // Text
    QString text;
    QVector<TextLine> lines;
    QFont font;
    QColor color;
    bool clip = false; // some text reaches outside the rectangle
    // Line
    QLineF line;
    // Shape
    ShapeKind shape = ShapeKind::Rectangle;
    // Barcode: the dark modules (page pixels); the human-readable line is in lines
    QVector<QRectF> bars;
    // Picture
    QImage image;
    bool stretched = true;
    bool keepAspect = true;
    bool centered = false;
};

struct PreparedPage {
    double widthMm = 210;
    double heightMm = 297;
    bool landscape = false;
    int paperSize = 9;
    QVector<PreparedItem> items;

    QSizeF sizePx() const { return {MmToPx(widthMm), MmToPx(heightMm)}; }
    // The first item with this object name, or null.
    const PreparedItem* find(const QString& name) const;
};

// A job: the pages of one or several reports in print order.
struct PreparedReport {
    QVector<PreparedPage> pages;
    QString printerName; // as the template asks, empty for the default printer
    int copies = 1;
    // The job's name on the print queue and the title of its PDF ("收据SK-0001",
    // "收据SK-0001至SK-0009"); empty for a job nobody named.
    QString documentName;
    // What the template cannot print as written (an unreadable expression, a
    // barcode value its symbology refuses); the job must not go to paper then.
    QVector<TemplateProblem> problems;

    void append(const PreparedReport& other);
    bool isEmpty() const { return pages.isEmpty(); }
};

// A template made ready for repeated preparing: texts compiled, fonts and
// pictures resolved once.
class ReportEngine {
public:
    explicit ReportEngine(Template tmpl, FunctionRegistry functions = ReceiptFunctions());
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    const Template& templ() const { return tmpl_; }
    // The objects whose expressions could not be read (they lay out blank).
    const QVector<TemplateProblem>& problems() const { return problems_; }
    // Lays the template out for data. now fills [Date]/[Time] (current time when invalid).
    PreparedReport prepare(const ReportData& data, const QDateTime& now = {}) const;

private:
    struct Compiled;
    Template tmpl_;
    FunctionRegistry functions_;
    std::unique_ptr<Compiled> compiled_;
    QVector<TemplateProblem> problems_;
};

// A print job made of several receipts on one template: each call appends
// the pages of one more data set pair to the job.
class ReportJob {
public:
    using PageSink = std::function<void(const PreparedReport&)>;

    explicit ReportJob(Template tmpl, FunctionRegistry functions = ReceiptFunctions());
    void append(const ReportData& data, const QDateTime& now = {});
    const PreparedReport& prepared() const { return prepared_; }
    const Template& templ() const { return engine_->templ(); }
    // The template's problems and those of the values laid out so far.
    const QVector<TemplateProblem>& problems() const { return problems_; }
    // Lays every appended data set out again on a changed template (page setup).
    void setTemplate(Template tmpl);
    // Names the job for the print queue and its PDF (see PreparedReport).
    void setDocumentName(const QString& name) { prepared_.documentName = name; }
    int reportCount() const { return int(sources_.size()); }
    // From now on the pages of each data set go to sink instead of being kept
    // (a long batch written while it is laid out); an empty sink keeps them again.
    void streamTo(PageSink sink) { sink_ = std::move(sink); }
    // The pages laid out, kept or handed to the sink.
    int pageCount() const { return pageCount_; }

private:
    void take(const PreparedReport& pages);

    FunctionRegistry functions_;
    std::unique_ptr<ReportEngine> engine_;
    QVector<QPair<ReportData, QDateTime>> sources_;
    PreparedReport prepared_;
    PageSink sink_;
    int pageCount_ = 0;
    QVector<TemplateProblem> problems_;
};

// One object laid out at origin (page pixels) with the given text, as the
// designer shows it: the same fonts, alignment and frames as the print. A
// barcode whose text cannot be encoded shows a sample symbol under that text.
PreparedItem PrepareObject(const ReportObject& object, const QPointF& origin, const QString& text);

// Lays out one template once: the usual case of a single receipt or a preview.
PreparedReport PrepareReport(const Template& tmpl, const ReportData& data,
                             const FunctionRegistry& functions = ReceiptFunctions(), const QDateTime& now = {});

} // namespace report
