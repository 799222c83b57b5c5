/*
 * Applies changes to a report template and records them as undo steps, each holding the whole
 * template before and after. A change arrives through edit(), which pushes a step at once, or
 * through a gesture, where changeLive() alters the template repeatedly and endGesture() pushes a
 * single step. Both paths restack the bands and trim the selection before the push, then emit the
 * signals that views listen to. Undo and redo come back through restore(), which leaves the stack
 * alone.
 */
#include "ui/printing/design_document.h"

#include <QUndoCommand>
#include <cmath>

using namespace report;

namespace {

// Merging keeps the oldest before_ and takes the newest after_: height changes 10 to 11 and 11 to
// 12 become one step from 10 to 12.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument* doc, Template before, Template after, const QString& caption, int mergeId)
        : QUndoCommand(caption), doc_(doc), before_(std::move(before)), after_(std::move(after)), mergeId_(mergeId)
    {
    }
    void undo() override { doc_->restore(before_); }
    void redo() override
    {
        // QUndoStack::push() calls redo() straight away; without this flag the template would be
        // restored over itself and the signals sent an extra time.
        if (first_) {
            first_ = false; // the change is already in place
            return;
        }
        doc_->restore(after_);
    }
    // Qt does not merge commands whose id is -1, so mergeId 0 keeps steps apart.
    int id() const override { return mergeId_ > 0 ? mergeId_ : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        if (other->id() != id())
            return false;
        after_ = static_cast<const SnapshotCommand*>(other)->after_;
        return true;
    }

private:
    DesignDocument* doc_;
    Template before_;
    Template after_;
    int mergeId_;
    bool first_ = true;
};

} // namespace

DesignDocument::DesignDocument(QObject* parent) : QObject(parent)
{
    tmpl_ = NewTemplate();
}

void DesignDocument::setTemplate(Template tmpl)
{
    if (tmpl.pages.isEmpty())
        tmpl = NewTemplate();
    tmpl_ = std::move(tmpl);
    // Bands are shown in the order they print; the stored tops follow.
    for (Page& p : tmpl_.pages) {
        // Stable, so bands with equal tops keep the order they had.
        std::stable_sort(p.bands.begin(), p.bands.end(),
                         [](const Band& a, const Band& b) { return a.top < b.top; });
        Restack(p);
    }
    page_ = 0;
    selection_.clear();
    band_ = -1;
    undo_.clear();
    undo_.setClean();
    emit changed();
    emit selectionChanged();
}

void DesignDocument::setPageIndex(int index)
{
    index = std::clamp(index, 0, int(tmpl_.pages.size()) - 1);
    if (index == page_)
        return;
    page_ = index;
    selection_.clear();
    band_ = -1;
    emit changed();
    emit selectionChanged();
}

void DesignDocument::select(const QVector<ObjectRef>& objects)
{
    selection_ = objects;
    band_ = objects.isEmpty() ? -1 : objects.first().band;
    clampSelection();
    emit selectionChanged();
}

void DesignDocument::selectBand(int band)
{
    selection_.clear();
    band_ = band;
    clampSelection();
    emit selectionChanged();
}

void DesignDocument::selectPage()
{
    selection_.clear();
    band_ = -1;
    emit selectionChanged();
}

// The pointer leads into the template itself, so don't hold it across a change. Null for a ref
// outside the current page's bands or objects.
const ReportObject* DesignDocument::object(const ObjectRef& ref) const
{
    const Page& p = page();
    if (ref.band < 0 || ref.band >= p.bands.size())
        return nullptr;
    const Band& b = p.bands.at(ref.band);
    if (ref.object < 0 || ref.object >= b.objects.size())
        return nullptr;
    return &b.objects.at(ref.object);
}

const ReportObject* DesignDocument::singleSelection() const
{
    return selection_.size() == 1 ? object(selection_.first()) : nullptr;
}

void DesignDocument::edit(const QString& caption, const std::function<void(Template&)>& change, int mergeId)
{
    // A running gesture becomes its own undo step first, so that the before copy below starts from
    // its result.
    if (gesture_)
        endGesture(QStringLiteral("修改"));
    Template before = tmpl_;
    change(tmpl_);
    for (Page& p : tmpl_.pages)
        Restack(p);
    // Comes before the push because it replaces a template left without pages, and the after copy
    // must hold that result.
    clampSelection();
    undo_.push(new SnapshotCommand(this, std::move(before), tmpl_, caption, mergeId));
    emit changed();
    emit selectionChanged();
}

void DesignDocument::beginGesture()
{
    gesture_ = true;
    gestureStart_ = tmpl_;
}

void DesignDocument::changeLive(const std::function<void(Template&)>& change)
{
    if (!gesture_)
        beginGesture();
    change(tmpl_);
    Restack(tmpl_.pages[page_]);
    emit changed();
}

void DesignDocument::endGesture(const QString& caption)
{
    if (!gesture_)
        return;
    gesture_ = false;
    for (Page& p : tmpl_.pages)
        Restack(p);
    clampSelection();
    // Only geometry changes during a gesture.
    bool same = gestureStart_.pages.size() == tmpl_.pages.size();
    // Counts, band heights and object rects are compared exactly; a drag that ends where it began
    // adds no step.
    for (int i = 0; same && i < tmpl_.pages.size(); ++i) {
        const Page& x = gestureStart_.pages.at(i);
        const Page& y = tmpl_.pages.at(i);
        same = x.bands.size() == y.bands.size();
        for (int b = 0; same && b < x.bands.size(); ++b) {
            same = x.bands.at(b).height == y.bands.at(b).height
                   && x.bands.at(b).objects.size() == y.bands.at(b).objects.size();
            for (int o = 0; same && o < x.bands.at(b).objects.size(); ++o)
                same = x.bands.at(b).objects.at(o).rect == y.bands.at(b).objects.at(o).rect;
        }
    }
    if (!same)
        undo_.push(new SnapshotCommand(this, std::move(gestureStart_), tmpl_, caption, 0));
    gestureStart_ = Template();
    emit changed();
    emit selectionChanged();
}

void DesignDocument::cancelGesture()
{
    if (!gesture_)
        return;
    gesture_ = false;
    tmpl_ = std::move(gestureStart_);
    gestureStart_ = Template();
    clampSelection();
    emit changed();
    emit selectionChanged();
}

void DesignDocument::setGridMm(double mm)
{
    gridPx_ = MmToPx(std::clamp(mm, 0.1, 50.0));
}

double DesignDocument::snapped(double v) const
{
    if (!snap_ || gridPx_ <= 0)
        return std::round(v * 100) / 100;
    // With a 4 px grid, 9 gives 2.25, rounds to 2 and returns 8. Without snapping, 9.126 becomes
    // 9.13.
    return std::round(v / gridPx_) * gridPx_;
}

QVector<double> DesignDocument::bandTops() const
{
    QVector<double> tops;
    for (const Band& b : page().bands)
        tops.append(b.top);
    return tops;
}

// Page footers are placed last, whatever their position in the list. With 1000 printable, other
// bands of 100 and 200 and a footer of 50, the tops are 0, 100 and 950; if the other bands add up
// to 980, the footer follows them at 980.
void DesignDocument::Restack(Page& page)
{
    double y = 0;
    double footer = 0;
    for (const Band& b : page.bands)
        if (b.kind == BandKind::PageFooter)
            footer += b.height;
    const double printable = page.printableRectPx().height();
    for (Band& b : page.bands) {
        if (b.kind == BandKind::PageFooter)
            continue;
        b.top = y;
        y += b.height;
    }
    double footerTop = std::max(y, printable - footer);
    for (Band& b : page.bands) {
        if (b.kind != BandKind::PageFooter)
            continue;
        b.top = footerTop;
        footerTop += b.height;
    }
}

int DesignDocument::InsertPosition(const Page& page, BandKind kind)
{
    const int order = BandOrder(kind);
    // The strict comparison puts a new band after those of equal order: with orders 1, 2, 2, 4, a
    // band of order 2 goes to index 3.
    for (int i = 0; i < page.bands.size(); ++i)
        if (BandOrder(page.bands.at(i).kind) > order)
            return i;
    return int(page.bands.size());
}

void DesignDocument::restore(const Template& tmpl)
{
    tmpl_ = tmpl;
    page_ = std::clamp(page_, 0, int(tmpl_.pages.size()) - 1);
    clampSelection();
    emit changed();
    emit selectionChanged();
}

void DesignDocument::clampSelection()
{
    // The page is made valid first, because object() and page() below index the pages with page_.
    if (tmpl_.pages.isEmpty())
        tmpl_ = NewTemplate();
    page_ = std::clamp(page_, 0, int(tmpl_.pages.size()) - 1);
    QVector<ObjectRef> valid;
    for (const ObjectRef& r : selection_)
        if (object(r))
            valid.append(r);
    selection_ = valid;
    if (band_ >= page().bands.size())
        band_ = -1;
}
