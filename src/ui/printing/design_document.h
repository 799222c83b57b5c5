#pragma once
// The template being designed, the selection and the undo history. The
// canvas, the property panel and the designer window all edit through it, so
// every change is one undo step and every view hears about it.

#include "report/report_template.h"

#include <QObject>
#include <QUndoStack>
#include <QVector>
#include <functional>

struct ObjectRef {
    int band = -1;
    int object = -1;
    bool operator==(const ObjectRef&) const = default;
};

class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(QObject* parent = nullptr);

    // Starts over with a template; the undo history is cleared and the document is clean.
    void setTemplate(report::Template tmpl);
    const report::Template& tmpl() const { return tmpl_; }

    int pageIndex() const { return page_; }
    void setPageIndex(int index);
    const report::Page& page() const { return tmpl_.pages.at(page_); }

    // Selection: objects of the current page, or else one band, or else the page.
    const QVector<ObjectRef>& selection() const { return selection_; }
    int selectedBand() const { return band_; }
    void select(const QVector<ObjectRef>& objects);
    void selectBand(int band);
    void selectPage();
    const report::ReportObject* object(const ObjectRef& ref) const;
    const report::ReportObject* singleSelection() const;

    // One undoable change of the template. Changes with the same non-zero
    // mergeId that follow each other form one undo step (typing, arrow keys).
    void edit(const QString& caption, const std::function<void(report::Template&)>& change, int mergeId = 0);
    // Mouse gestures change the template live and become one undo step when they end.
    void beginGesture();
    void changeLive(const std::function<void(report::Template&)>& change);
    void endGesture(const QString& caption);
    void cancelGesture();

    QUndoStack* undoStack() { return &undo_; }
    bool isModified() const { return !undo_.isClean(); }
    void setClean() { undo_.setClean(); }

    // Grid in page pixels; positions snap to it when snapping is on.
    double gridPx() const { return gridPx_; }
    void setGridMm(double mm);
    bool snap() const { return snap_; }
    void setSnap(bool on) { snap_ = on; }
    double snapped(double v) const;

    // Band positions: each band's top in the printable area as the designer
    // stacks them (page footers sit at the bottom of the paper when there is room).
    QVector<double> bandTops() const;
    // Makes the stored band tops follow the stacking order.
    static void Restack(report::Page& page);
    // Where a new band of this kind goes among the page's bands.
    static int InsertPosition(const report::Page& page, report::BandKind kind);

    // Restores a template state (used by undo); keeps the selection valid.
    void restore(const report::Template& tmpl);

signals:
    void changed();
    void selectionChanged();

private:
    void clampSelection();

    report::Template tmpl_;
    int page_ = 0;
    QVector<ObjectRef> selection_;
    int band_ = -1;
    QUndoStack undo_;
    bool gesture_ = false;
    report::Template gestureStart_;
    double gridPx_ = report::MmToPx(1.0);
    bool snap_ = true;
};
