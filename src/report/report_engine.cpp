/*
 * Turns a report template and its data into pages of positioned items, in two stages. The
 * ReportEngine constructor compiles texts, fonts and pictures once; prepare then has one Layouter
 * per template page walk the sorted bands, moving a cursor down and starting a new page when a
 * band does not fit. Its put turns visible objects into items, with LayoutText and LayoutBarcode
 * placing lines and bars. Page breaks follow from band heights and row counts, not from text, so a
 * second pass can fill in the page total. ReportJob gathers the pages of several data sets or
 * hands them to a sink.
 */
#include "report/report_engine.h"

#include "report/barcode_symbol.h"
#include "report/display_format.h"
#include "report/text_shaping.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace report {

const PreparedItem* PreparedPage::find(const QString& name) const
{
    // Names match without regard to case. The pointer goes into items, so it is valid only until
    // that list is changed.
    for (const PreparedItem& item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

void PreparedReport::append(const PreparedReport& other)
{
    // Printer and copies come from the first report that brings pages; later ones do not change
    // them. The test has to come before the pages are added below, or it would never be true for a
    // report with pages.
    if (pages.isEmpty()) {
        printerName = other.printerName;
        copies = other.copies;
    }
    if (documentName.isEmpty())
        documentName = other.documentName;
    AddProblems(problems, other.problems);
    pages += other.pages;
}

namespace {

constexpr double kLineGap = 2.0; // pixels between the lines of a text
// Counted per template page, as each Layouter keeps its own list of pages.
constexpr int kMaxPages = 100000;

// source points into the engine's own tmpl_, so that template must neither change nor move while
// its compiled form is in use. font and shaper are set for texts and barcodes only; for the other
// kinds shaper stays null and must not be dereferenced.
struct CompiledObject {
    const ReportObject* source = nullptr;
    CompiledText text;
    QFont font;
    std::shared_ptr<TextShaper> shaper;
    QImage image;
    // A text without expressions (a caption) is laid out once, at the page's
    // top left, and only moved where its band is placed.
    std::optional<PreparedItem> caption;
};

struct CompiledBand {
    const Band* source = nullptr;
    QVector<CompiledObject> objects;
};

struct CompiledPage {
    const Page* source = nullptr;
    QVector<CompiledBand> bands; // sorted by design position
};

// Breaks one paragraph into lines no wider than width; advance measures a text.
template <typename Advance>
void WrapParagraph(const QString& paragraph, const QFont& font, const Advance& advance, double width, bool wrap,
                   QVector<QPair<QString, double>>& out)
{
    // The whole paragraph is measured first, so the costlier QTextLayout runs only for text that
    // really has to be broken. A paragraph of one character or none cannot be broken and is kept
    // as it is, even when the box is narrower.
    const double natural = advance(paragraph);
    if (!wrap || natural <= width || paragraph.size() <= 1) {
        out.append({paragraph, natural});
        return;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    // A break falls between words where possible, but a single word wider than the box is split
    // inside, so it cannot run over the side.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The gaps may leave a box no width, or a negative one; a floor of one pixel keeps the
        // layout going.
        line.setLineWidth(std::max(1.0, width));
        QString text = paragraph.mid(line.textStart(), line.textLength());
        // The space at which a line was broken still belongs to it. Left there, it would count in
        // the width and push centred and right-aligned lines to the left, so the shortened text is
        // measured again.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out.append({text, advance(text)});
    }
    layout.endLayout();
}

// Whether a text shows a number (an amount, a price, a count): such a text is
// never broken into lines, as a broken number reads as two numbers.
bool LooksLikeNumber(const QString& text)
{
    // At least one digit is needed and nothing beyond digits, signs, separators and currency
    // marks: "1,250.00" and "-5 %" pass, while "-" has no digit and "12 pcs" has letters. A line
    // break is not in the list either, so a text of several lines does not count as a number.
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digit = true;
            continue;
        }
        switch (c.unicode()) {
        case u'.': case u',': case u'-': case u'+': case u' ': case u'%':
        case u'\u00a5': case u'\uffe5': case u'$': case u'\u20ac': // ¥ ￥ $ €
            continue;
        default: return false;
        }
    }
    return digit;
}

// The font at another pixel size, for a text shrunk to fit its box.
QFont WithPixelSize(QFont font, int pixels)
{
    font.setPixelSize(std::max(1, pixels));
    return font;
}

// shaperOf gives the shaper of a font: the object's own, or one of a smaller
// size when the text does not fit and has to shrink.
template <typename ShaperOf>
void LayoutText(PreparedItem& item, const ReportObject& o, const ShaperOf& shaperOf)
{
    // Lines are aligned within the box less its gaps on each side; item.rect itself stays as it is
    // for the frame and fill.
    const QRectF inner = item.rect.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
    // A number keeps all its digits on one line; when it (or any text that may
    // not wrap) is wider than its box, the font shrinks until it fits rather
    // than the text running over the neighbouring box or being cut off.
    const bool oneLine = !o.wordWrap || o.format.kind == FormatKind::Number || LooksLikeNumber(item.text);
    const QStringList paragraphs = item.text.split(QLatin1Char('\n'));
    QVector<QPair<QString, double>> lines;
    double widest = 0;
    // Starts afresh at each call, since the shrinking loop below breaks the same paragraphs again
    // with a smaller font. Both lines and widest then belong to the shaper used last.
    auto breakLines = [&](const TextShaper& shaper) {
        lines.clear();
        const auto advance = [&shaper](const QString& t) { return shaper.advance(t); };
        for (const QString& p : paragraphs)
            WrapParagraph(p, shaper.font(), advance, inner.width(), !oneLine, lines);
        widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.second);
    };
    const TextShaper* shaper = &shaperOf(item.font);
    breakLines(*shaper);
    const int pixels = item.font.pixelSize();
    // Half a pixel over is accepted as rounding. A box narrower than one pixel is left alone, as
    // no size would fit it, and so is a font without a usable pixel size, for which QFont reports
    // -1.
    if (oneLine && widest > inner.width() + 0.5 && inner.width() >= 1 && pixels > 1) {
        // The first guess scales the size by the overflow: 16 pixels with a text 130 wide in a box
        // of 100 gives floor(12.3) = 12. Glyph widths need not shrink in exact proportion to the
        // size, so the loop measures again and goes down a pixel at a time until the text fits or
        // the size is 1.
        int size = std::max(1, int(std::floor(pixels * inner.width() / widest)));
        for (;; --size) {
            shaper = &shaperOf(WithPixelSize(item.font, size));
            breakLines(*shaper);
            if (widest <= inner.width() + 0.5 || size <= 1)
                break;
        }
        // The item must carry the font its lines were measured with, or the drawn text would not
        // match their positions and widths.
        item.font = shaper->font();
    }
    const QFontMetricsF& fm = shaper->metrics();
    // Trailing empty lines take no room.
    while (lines.size() > 1 && lines.last().first.isEmpty())
        lines.removeLast();
    const double lineHeight = fm.ascent() + fm.descent();
    // The gap lies only between lines: three lines of 15 pixels take 45 + 2 * 2 = 49. Centred in a
    // height of 60 they start 5.5 below the top; when the total exceeds the height, the start
    // moves above the top instead.
    const double total = lines.size() * lineHeight + (lines.size() - 1) * kLineGap;
    double y = inner.top();
    if (o.vAlign == VAlign::Center)
        y = inner.top() + (inner.height() - total) / 2;
    else if (o.vAlign == VAlign::Bottom)
        y = inner.bottom() - total;
    item.lines.reserve(lines.size());
    for (const auto& [text, width] : lines) {
        double x = inner.left();
        if (o.hAlign == HAlign::Center)
            x = inner.left() + (inner.width() - width) / 2;
        else if (o.hAlign == HAlign::Right)
            x = inner.right() - width;
        // An empty line inside the text gives no entry of its own, but y still advances, so the
        // blank row remains visible. The stored origin is the baseline, hence the ascent added to
        // the top of the line.
        if (!text.isEmpty())
            item.lines.append({QPointF(x, y + fm.ascent()), text, width});
        y += lineHeight + kLineGap;
    }
    // The width is held against the box without its gaps, the height against the full box, so text
    // that only reaches into the upper or lower gap is not clipped.
    item.clip = o.clipped && (widest > inner.width() + 0.5 || total > item.rect.height() + 0.5);
}

// A barcode item: the symbol's bars over the box, with the human-readable
// line at its foot when the object shows one.
template <typename ShaperOf>
void LayoutBarcode(PreparedItem& item, const ReportObject& o, const BarcodeSymbol& symbol, const ShaperOf& shaperOf)
{
    QRectF area = item.rect;
    if (o.showText && !symbol.text.isEmpty()) {
        // Works on a copy of the object with the text settings replaced, so LayoutText puts one
        // centred line at the very bottom, shrunk if it is too wide, while the template's object
        // stays untouched.
        ReportObject line = o;
        line.hAlign = HAlign::Center;
        line.vAlign = VAlign::Bottom;
        line.wordWrap = false;
        line.gapX = 0;
        line.gapY = 0;
        line.clipped = true;
        item.text = symbol.text;
        LayoutText(item, line, shaperOf);
        // Has to follow LayoutText, which may have put a smaller font into the item. The bars give
        // up the height of that font and one pixel: in a box 80 high, ascent 12 and descent 3
        // leave 64. In a very low box the area ends at zero height, not below it.
        const QFontMetricsF& fm = shaperOf(item.font).metrics();
        area.setBottom(std::max(area.top(), area.bottom() - fm.ascent() - fm.descent() - 1));
    }
    item.bars = PlaceBars(symbol, o.barcode, area);
}

// Lays out one template page for one pass. run is meant to be called once per object, since the
// pages, problems and cursor are not reset. It keeps references to the compiled page, the data and
// the functions, which must outlive it.
class Layouter {
public:
    Layouter(const CompiledPage& page, const ReportData& data, const FunctionRegistry& functions, const QDateTime& now,
             int totalPages)
        : page_(page)
    {
        ctx_.data = &data;
        ctx_.functions = &functions;
        ctx_.now = now;
        ctx_.totalPages = totalPages;
        const Page& p = *page.source;
        printable_ = p.printableRectPx();
        // Records which data set each data band reads, under the band's lower-case name, before
        // any expression is evaluated.
        for (const CompiledBand& b : page.bands)
            if (b.source->isData() && !b.source->dataSet.isEmpty())
                ctx_.bandDataSets.insert(b.source->name.toLower(), b.source->dataSet);
    }

    QVector<PreparedPage> run(int firstPageNumber, bool& usesTotalPages)
    {
        pageNumber_ = firstPageNumber;
        const QVector<CompiledBand>& bands = page_.bands;
        // Found before the first page starts, because the footer's height limits the room for
        // every band. Of several visible headers or footers, the last in design order is used.
        for (const CompiledBand& b : bands) {
            if (!b.source->visible)
                continue;
            switch (b.source->kind) {
            case BandKind::PageHeader: pageHeader_ = &b; break;
            case BandKind::PageFooter: pageFooter_ = &b; break;
            default: break;
            }
        }
        // On the first page the report title comes before the page header.
        startPage(true);
        for (const CompiledBand& b : bands)
            if (b.source->visible && b.source->kind == BandKind::ReportTitle)
                place(b);
        if (pageHeader_ && pageHeader_->source->printOnFirstPage)
            put(*pageHeader_);
        // From here a page counts as empty until something is placed below this point; place
        // relies on it.
        pageTop_ = y_;

        // Data bands with their headers (before) and footers (after), in design order.
        int i = 0;
        while (i < bands.size()) {
            const Band& b = *bands.at(i).source;
            if (b.kind != BandKind::MasterData) {
                ++i;
                continue;
            }
            // Gathers one block around the master band: the headers directly before it, the bands
            // that go with its rows, then the footers. For ColumnHeader, MasterData, DetailData,
            // Footer at 0 to 3, start is 0, end is 3 and footerEnd is 4, where the search for the
            // next master band resumes.
            int start = i;
            while (start > 0 && isHeader(bands.at(start - 1).source->kind))
                --start;
            int end = i + 1;
            QVector<const CompiledBand*> details;
            while (end < bands.size() && (bands.at(end).source->kind == BandKind::DetailData
                                          || bands.at(end).source->kind == BandKind::Child)) {
                if (bands.at(end).source->kind == BandKind::DetailData)
                    details.append(&bands.at(end));
                ++end;
            }
            int footerEnd = end;
            while (footerEnd < bands.size() && isFooter(bands.at(footerEnd).source->kind))
                ++footerEnd;
            QVector<const CompiledBand*> headers;
            for (int k = start; k < i; ++k)
                headers.append(&bands.at(k));
            dataBlock(headers, bands.at(i), details);
            // Footers are placed once after the last row, and also when there were no rows at all.
            for (int k = end; k < footerEnd; ++k)
                if (bands.at(k).source->visible)
                    place(bands.at(k));
            i = footerEnd;
        }
        // Headers and footers without a data band print once, in place.
        for (int k = 0; k < bands.size(); ++k) {
            const BandKind kind = bands.at(k).source->kind;
            if ((isHeader(kind) || isFooter(kind)) && !attached(k) && bands.at(k).source->visible)
                place(bands.at(k));
        }
        for (const CompiledBand& b : bands)
            if (b.source->visible && b.source->kind == BandKind::ReportSummary)
                place(b);
        finishPage();
        usesTotalPages = ctx_.usesTotalPages;
        return pages_;
    }

    // The barcode values that could not be encoded.
    const QVector<TemplateProblem>& problems() const { return problems_; }

private:
    static bool isHeader(BandKind k) { return k == BandKind::ColumnHeader || k == BandKind::GroupHeader; }
    static bool isFooter(BandKind k) { return k == BandKind::Footer || k == BandKind::GroupFooter; }

    bool attached(int index) const
    {
        const auto& bands = page_.bands;
        // A header is attached when only headers lie between it and a master band.
        if (isHeader(bands.at(index).source->kind)) {
            for (int k = index + 1; k < bands.size(); ++k) {
                if (bands.at(k).source->kind == BandKind::MasterData)
                    return true;
                if (!isHeader(bands.at(k).source->kind))
                    return false;
            }
            return false;
        }
        // A footer is looked up backwards: detail, child and other footer bands may lie between it
        // and its master band, and anything else ends the search.
        for (int k = index - 1; k >= 0; --k) {
            const BandKind kind = bands.at(k).source->kind;
            if (kind == BandKind::MasterData)
                return true;
            if (!isFooter(kind) && kind != BandKind::DetailData && kind != BandKind::Child)
                return false;
        }
        return false;
    }

    int rowsOf(const Band& b) const
    {
        // A band without a data set prints the fixed number of rows given in the template. One
        // that names a data set missing from the data has no rows, so it prints nothing.
        if (b.dataSet.isEmpty())
            return b.rowCount;
        const RowSet* rs = ctx_.data->dataSet(b.dataSet);
        return rs ? rs->rowCount() : 0;
    }

    void dataBlock(const QVector<const CompiledBand*>& headers, const CompiledBand& master,
                   const QVector<const CompiledBand*>& details)
    {
        // Headers print even when the master band is hidden or has no rows. They are placed before
        // columnHeaders_ is set, so a page break among them does not print them a second time.
        for (const CompiledBand* h : headers)
            if (h->source->visible)
                place(*h);
        columnHeaders_ = headers;
        const Band& m = *master.source;
        const int rows = m.visible ? rowsOf(m) : 0;
        const QString key = m.dataSet.toLower();
        // The current row and the line number, counted from 1, must be in the context before the
        // band is placed, since place evaluates its texts at once.
        for (int r = 0; r < rows; ++r) {
            if (!key.isEmpty())
                ctx_.rows[key] = r;
            ctx_.line = r + 1;
            place(master);
            for (const CompiledBand* d : details) {
                if (!d->source->visible)
                    continue;
                // The detail band goes through all its rows for each master row: 3 master rows
                // with 2 detail rows give 3 + 6 = 9 placed bands. line counts details from 1
                // again, and the next master row sets its own number before it is placed.
                const int detailRows = rowsOf(*d->source);
                const QString dkey = d->source->dataSet.toLower();
                for (int k = 0; k < detailRows; ++k) {
                    if (!dkey.isEmpty())
                        ctx_.rows[dkey] = k;
                    ctx_.line = k + 1;
                    place(*d);
                }
            }
        }
        // From here a page break no longer repeats the headers, neither for the footers nor for
        // what follows.
        columnHeaders_.clear();
    }

    double footerHeight() const { return pageFooter_ ? pageFooter_->source->height : 0; }

    // The items of the whole report as if it fitted on one page.
    qsizetype firstPageItems() const
    {
        // Only a hint for reserving memory, so the cap costs nothing but later growth: 10 objects
        // over 500 rows would ask for 5000 and get 4096.
        constexpr qsizetype kMostReserved = 4096;
        qsizetype items = 0;
        for (const CompiledBand& b : page_.bands)
            if (b.source->visible)
                items += b.objects.size() * (b.source->isData() ? std::max(rowsOf(*b.source), 0) : 1);
        return std::min(items, kMostReserved);
    }

    void startPage(bool first = false)
    {
        PreparedPage p;
        const Page& src = *page_.source;
        p.widthMm = src.paperWidth;
        p.heightMm = src.paperHeight;
        p.landscape = src.landscape;
        p.paperSize = src.paperSize;
        // Room for the items at once: growing the list moves every item again.
        p.items.reserve(first ? firstPageItems() : pages_.last().items.size());
        pages_.append(std::move(p));
        // Read after the new page is in the list: when this part of the report starts at page 4,
        // its second page is 4 + 2 - 1 = 5.
        ctx_.page = pageNumber_ + int(pages_.size()) - 1;
        y_ = 0;
        // run places the headers of the first page itself, because the report title goes above
        // them.
        if (first)
            return;
        // The repeated headers go through put, not place: place could find them too tall and start
        // another page from within this one.
        if (pageHeader_)
            put(*pageHeader_);
        for (const CompiledBand* h : columnHeaders_)
                if (h->source->reprintOnNewPage && h->source->visible)
                    put(*h);
        pageTop_ = y_;
    }

    void finishPage()
    {
        // The size counts the pages of this template page only, so printOnFirstPage applies to the
        // first page of each.
        if (pageFooter_ && (pages_.size() > 1 || pageFooter_->source->printOnFirstPage)) {
            const double saved = y_;
            // The footer stands at the bottom of the printable area wherever the bands ended: a
            // height of 1000 with a footer of 60 puts it at 940.
            y_ = printable_.height() - footerHeight();
            put(*pageFooter_);
            y_ = saved;
        }
    }

    void newPage()
    {
        // The footer must be put before startPage, while the last page and ctx_.page are still
        // those of the page being closed.
        finishPage();
        if (pages_.size() >= kMaxPages)
            return;
        startPage();
    }

    void place(const CompiledBand& band)
    {
        const double h = band.source->height;
        const double limit = printable_.height() - footerHeight();
        // A footer of 60 on a height of 1000 leaves 940: at 900 a band of 40 still fits and one of
        // 50 moves on, with 0.01 allowed for rounding. On an empty page nothing breaks, so a band
        // taller than the page is placed once instead of starting pages forever, and startNewPage
        // leaves no blank page ahead of it.
        if (y_ > pageTop_ && (band.source->startNewPage || y_ + h > limit + 0.01))
            newPage();
        put(band);
    }

    // Places the band at the cursor without asking whether it fits, which is the caller's task,
    // then moves the cursor by the design height, however much text the band holds.
    void put(const CompiledBand& band)
    {
        PreparedPage& page = pages_.last();
        const QPointF origin(printable_.left(), printable_.top() + y_);
        for (const CompiledObject& co : band.objects) {
            const ReportObject& o = *co.source;
            if (!o.visible)
                continue;
            PreparedItem item;
            item.kind = o.kind;
            item.name = o.name;
            item.rect = o.rect.translated(origin);
            item.frame = o.frame;
            switch (o.kind) {
            case ObjectKind::Text: {
                item.fill = o.fill;
                item.font = co.font;
                item.color = o.font.color;
                if (co.caption) {
                    item.text = co.caption->text;
                    item.lines = co.caption->lines;
                    for (TextLine& line : item.lines)
                        line.origin += origin;
                    item.clip = co.caption->clip;
                    break;
                }
                item.text = co.text.evaluate(ctx_, o.format, o.hideZeros);
                LayoutText(item, o, [&](const QFont& f) -> const TextShaper& {
                    return f == co.font ? *co.shaper : shrunk_.of(f);
                });
                break;
            }
            case ObjectKind::Line: {
                const QRectF r = item.rect;
                item.line = QLineF(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
                if (!o.diagonal) {
                    // The longer side decides the direction: 200 by 3 gives a horizontal line
                    // along the top, 3 by 200 a vertical one along the left. Equal sides give a
                    // vertical line.
                    if (std::fabs(r.height()) < std::fabs(r.width()))
                        item.line = QLineF(r.left(), r.top(), r.left() + r.width(), r.top());
                    else
                        item.line = QLineF(r.left(), r.top(), r.left(), r.top() + r.height());
                }
                break;
            }
            case ObjectKind::Shape:
                item.fill = o.fill;
                item.shape = o.shape;
                break;
            case ObjectKind::Barcode: {
                item.fill = o.fill;
                item.font = co.font;
                item.color = o.font.color;
                const QString value = co.text.evaluate(ctx_, o.format, o.hideZeros);
                const BarcodeSymbol symbol = EncodeBarcode(o.barcode, o.qrLevel, value);
                if (!symbol.error.isEmpty()) {
                    // Nothing is drawn rather than a code that reads wrong.
                    AddProblems(problems_, {BarcodeValueProblem(o, value, symbol.error)});
                    // Leaves only the switch, so the item is still added with its frame and fill
                    // but without bars or text.
                    break;
                }
                LayoutBarcode(item, o, symbol, [&](const QFont& f) -> const TextShaper& {
                    return f == co.font ? *co.shaper : shrunk_.of(f);
                });
                break;
            }
            case ObjectKind::Picture:
                item.fill = o.fill;
                item.image = co.image;
                item.stretched = o.stretched;
                item.keepAspect = o.keepAspect;
                item.centered = o.centered;
                break;
            case ObjectKind::Unknown:
                // Goes on with the next object, so no item is added for this one.
                continue;
            }
            page.items.append(std::move(item));
        }
        y_ += band.source->height;
    }

    const CompiledPage& page_;
    TextShapers shrunk_; // fonts of texts shrunk to fit their boxes
    EvalContext ctx_;
    QRectF printable_;
    QVector<PreparedPage> pages_;
    const CompiledBand* pageHeader_ = nullptr;
    const CompiledBand* pageFooter_ = nullptr;
    // Filled only while the rows of a data block are placed; startPage repeats those marked
    // reprintOnNewPage.
    QVector<const CompiledBand*> columnHeaders_;
    // The cursor, measured down from the top of the printable area, not of the paper.
    double y_ = 0;
    // Where the cursor stood after the page's headers; a cursor still here means that no band has
    // been placed below them.
    double pageTop_ = 0;
    int pageNumber_ = 1;
    QVector<TemplateProblem> problems_;
};

} // namespace

struct ReportEngine::Compiled {
    QVector<CompiledPage> pages;
};

ReportEngine::ReportEngine(Template tmpl, FunctionRegistry functions)
    : tmpl_(std::move(tmpl)), functions_(std::move(functions)), compiled_(std::make_unique<Compiled>())
{
    // Objects of one font share its shaper (and what it has looked up).
    QVector<std::shared_ptr<TextShaper>> shapers;
    // Needed only during construction: a caption keeps its own copy of the lines and font, not the
    // shaper.
    TextShapers shrunk;
    // Returned as a shared pointer by value, so a shaper already handed out stays valid when the
    // list grows.
    auto shaperOf = [&shapers](const QFont& font) {
        for (const auto& shaper : shapers)
            if (shaper->font() == font)
                return shaper;
        shapers.append(std::make_shared<TextShaper>(font));
        return shapers.last();
    };
    for (const Page& p : tmpl_.pages) {
        CompiledPage cp;
        cp.source = &p;
        for (const Band& b : p.bands) {
            CompiledBand cb;
            cb.source = &b;
            for (const ReportObject& o : b.objects) {
                CompiledObject co;
                co.source = &o;
                if (o.kind == ObjectKind::Barcode) {
                    co.text = CompileObjectText(o);
                    problems_ += ProblemsOf(o, co.text);
                    co.font = o.font.toFont();
                    co.shaper = shaperOf(co.font);
                }
                if (o.kind == ObjectKind::Text) {
                    co.text = CompileObjectText(o);
                    problems_ += ProblemsOf(o, co.text);
                    co.font = o.font.toFont();
                    co.shaper = shaperOf(co.font);
                    if (co.text.isConstant()) {
                        PreparedItem caption;
                        caption.rect = o.rect;
                        caption.font = co.font;
                        caption.text = o.text;
                        LayoutText(caption, o, [&](const QFont& f) -> const TextShaper& {
                            return f == co.font ? *co.shaper : shrunk.of(f);
                        });
                        co.caption = std::move(caption);
                    }
                }
                // Decoded once here; the items of every prepared report then share the pixels, as
                // copies of a QImage do.
                if (o.kind == ObjectKind::Picture && !o.picture.isEmpty())
                    co.image = QImage::fromData(o.picture);
                cb.objects.append(std::move(co));
            }
            cp.bands.append(std::move(cb));
        }
        // The layout relies on bands running from top to bottom. The stable sort keeps the
        // template's order for bands with the same top.
        std::stable_sort(cp.bands.begin(), cp.bands.end(), [](const CompiledBand& a, const CompiledBand& b) {
            return a.source->top < b.source->top;
        });
        compiled_->pages.append(std::move(cp));
    }
}

// Defined here because the unique_ptr can delete Compiled only where that type is complete.
ReportEngine::~ReportEngine() = default;

PreparedReport ReportEngine::prepare(const ReportData& data, const QDateTime& now) const
{
    // Fixed once, so both passes and all pages show the same moment.
    const QDateTime when = now.isValid() ? now : QDateTime::currentDateTime();
    QVector<TemplateProblem> valueProblems;
    auto run = [&](int totalPages, bool& usesTotal) {
        PreparedReport out;
        usesTotal = false;
        // Each pass evaluates every value anew; without this the second would add to the problems
        // of the first.
        valueProblems.clear();
        for (const CompiledPage& p : compiled_->pages) {
            bool uses = false;
            Layouter layouter(p, data, functions_, when, totalPages);
            // Page numbers run on across template pages: after 3 pages the next part starts at 4.
            out.pages += layouter.run(int(out.pages.size()) + 1, uses);
            AddProblems(valueProblems, layouter.problems());
            usesTotal = usesTotal || uses;
        }
        return out;
    };
    bool usesTotal = false;
    PreparedReport out = run(1, usesTotal);
    // The first pass assumes a total of 1, which is already right for a single page. Otherwise the
    // count found is used for a second pass, and one is enough, since the texts do not change
    // where pages break.
    if (usesTotal && out.pages.size() != 1)
        out = run(int(out.pages.size()), usesTotal);
    for (const Attribute& a : tmpl_.extraAttributes) {
        if (a.name == QLatin1String("PrintOptions.Printer") && a.value != QLatin1String("Default"))
            out.printerName = a.value;
        // Text that is no number converts to 0 and so becomes 1 copy; 250 becomes 99.
        if (a.name == QLatin1String("PrintOptions.Copies"))
            out.copies = std::clamp(a.value.toInt(), 1, 99);
    }
    out.problems = problems_;
    AddProblems(out.problems, valueProblems);
    return out;
}

ReportJob::ReportJob(Template tmpl, FunctionRegistry functions)
    : functions_(functions), engine_(std::make_unique<ReportEngine>(std::move(tmpl), std::move(functions))),
      problems_(engine_->problems())
{
}

void ReportJob::take(const PreparedReport& pages)
{
    // Pages and problems are counted in either case, so both stay available when the pages
    // themselves go to the sink and are not kept.
    pageCount_ += int(pages.pages.size());
    AddProblems(problems_, pages.problems);
    if (sink_)
        sink_(pages);
    else
        prepared_.append(pages);
}

void ReportJob::append(const ReportData& data, const QDateTime& now)
{
    // The data set is kept even when a sink is in use, so that setTemplate can lay it out again.
    // An invalid now is stored as given, and prepare takes the current time each time it runs.
    sources_.append({data, now});
    take(engine_->prepare(data, now));
}

void ReportJob::setTemplate(Template tmpl)
{
    engine_ = std::make_unique<ReportEngine>(std::move(tmpl), functions_);
    problems_ = engine_->problems();
    // The name belongs to the job and is carried over: prepare sets none, so it would be lost with
    // the old pages.
    const QString name = prepared_.documentName;
    prepared_ = PreparedReport();
    prepared_.documentName = name;
    pageCount_ = 0;
    // Runs in the order of the append calls, which keeps the print order. With a sink set, the new
    // pages of every data set go to it.
    for (const auto& [data, now] : sources_)
        take(engine_->prepare(data, now));
}

PreparedItem PrepareObject(const ReportObject& o, const QPointF& origin, const QString& text)
{
    // Follows the same steps as Layouter::put, but takes the text as given instead of evaluating
    // an expression, so it needs neither data nor a compiled template.
    PreparedItem item;
    item.kind = o.kind;
    item.name = o.name;
    item.rect = o.rect.translated(origin);
    item.frame = o.frame;
    item.fill = o.fill;
    item.shape = o.shape;
    if (o.kind == ObjectKind::Text) {
        item.font = o.font.toFont();
        item.color = o.font.color;
        item.text = text;
        TextShapers shapers;
        LayoutText(item, o, [&](const QFont& f) -> const TextShaper& { return shapers.of(f); });
    } else if (o.kind == ObjectKind::Line) {
        const QRectF r = item.rect;
        if (o.diagonal)
            item.line = QLineF(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
        else if (std::fabs(r.height()) < std::fabs(r.width()))
            item.line = QLineF(r.left(), r.top(), r.left() + r.width(), r.top());
        else
            item.line = QLineF(r.left(), r.top(), r.left(), r.top() + r.height());
    } else if (o.kind == ObjectKind::Barcode) {
        item.font = o.font.toFont();
        item.color = o.font.color;
        BarcodeSymbol symbol = EncodeBarcode(o.barcode, o.qrLevel, text);
        if (!symbol.isEncoded()) {
            static const QString kSamples[] = {QStringLiteral("SAMPLE-128"), QStringLiteral("690123456789"),
                                               QStringLiteral("SAMPLE-QR")};
            // The samples are picked by the numeric value of the barcode kind, so their order must
            // match that enum and a new kind needs an entry of its own. The symbol's text is then
            // replaced, so the line under the sample bars shows what was asked for.
            symbol = EncodeBarcode(o.barcode, o.qrLevel, kSamples[int(o.barcode)]);
            symbol.text = text;
        }
        TextShapers shapers;
        LayoutBarcode(item, o, symbol, [&](const QFont& f) -> const TextShaper& { return shapers.of(f); });
    } else if (o.kind == ObjectKind::Picture) {
        item.image = QImage::fromData(o.picture);
        item.stretched = o.stretched;
        item.keepAspect = o.keepAspect;
        item.centered = o.centered;
    }
    return item;
}

PreparedReport PrepareReport(const Template& tmpl, const ReportData& data, const FunctionRegistry& functions,
                             const QDateTime& now)
{
    // The engine is built for this one call and compiles everything again each time; the result
    // holds its items by value and outlives it. For many data sets on one template, a single
    // ReportEngine or a ReportJob saves that work.
    ReportEngine engine(tmpl, functions);
    return engine.prepare(data, now);
}

} // namespace report
