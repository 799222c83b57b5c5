/*
 * Shows a prepared report one page at a time, with a toolbar for moving, zooming, printing and
 * exporting. The pages come from a shared job or from a report the widget owns, and an error text
 * can take their place. The setters swap that source and call refresh, which chooses the visible
 * panel, clamps the page, works out a fitted zoom and hands the page to the view, then lets
 * updateState bring the toolbar in line. The view keeps a bare pointer into the report, so a
 * change of the report has to be followed by refresh before the next paint. Template problems
 * block printing and export, but not viewing.
 */
#include "report/preview_widget.h"

#include "report/page_setup_dialog.h"
#include "report/report_render.h"
#include "report/file_dialogs.h"
#include "report/print_dialog_paper.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace report {

// Paints one page it does not own; the page must outlive the pointer or be replaced through show.
// That two-argument show hides QWidget::show for calls through this type.
class PreviewPageView : public QWidget {
public:
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // widget, even without a page.
    explicit PreviewPageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void show(const PreparedPage* page, double zoom)
    {
        page_ = page;
        zoom_ = zoom;
        const QSizeF size = page ? page->sizePx() * zoom : QSizeF(0, 0);
        // Rounded up so that a fraction of a pixel is not cut off: a 794 × 1123 page at 0.5 is 397
        // × 561.5, and with both margins the widget is 429 × 594. The fixed size is what the
        // scroll area scrolls over.
        setFixedSize(int(std::ceil(size.width())) + 2 * kMargin, int(std::ceil(size.height())) + 2 * kMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x86, 0x8F));
        if (!page_)
            return;
        const QRectF target(kMargin, kMargin, page_->sizePx().width() * zoom_, page_->sizePx().height() * zoom_);
        // The shadow reaches 4 pixels beyond the page and has to stay within kMargin. It is drawn
        // first so that the page covers the rest of it.
        p.fillRect(target.translated(4, 4), QColor(0, 0, 0, 70));
        PaintPage(p, *page_, target);
        p.setPen(QColor(0x50, 0x50, 0x50));
        // Half a pixel outwards, the one-pixel line lies around the paper and not on its content.
        p.drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
    }

private:
    static constexpr int kMargin = 16;
    const PreparedPage* page_ = nullptr;
    double zoom_ = 1.0;
};

namespace {

// These become the first entries of the zoom box. updateState may overwrite entry 0 with a zoom
// that is not listed.
const double kZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

} // namespace

// Builds the widgets first and calls refresh last, because refresh and updateState use nearly all
// of them. With no report yet, that first refresh shows the text for an empty preview.
ReportPreviewWidget::ReportPreviewWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPreviewWidget"));
    setFocusPolicy(Qt::StrongFocus);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    printAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("打印"), this,
                                       &ReportPreviewWidget::print);
    printAction_->setShortcut(QKeySequence::Print);
    setupAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("页面设置"),
                                       this, &ReportPreviewWidget::pageSetup);
    pdfAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("导出PDF"), this,
                                     &ReportPreviewWidget::exportPdf);
    imageAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_DriveFDIcon), QStringLiteral("导出图片"), this,
                                       &ReportPreviewWidget::exportImages);
    toolBar_->addSeparator();
    firstAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("首页"), this,
                                       [this] { setCurrentPage(0); });
    prevAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("上一页"), this,
                                      [this] { setCurrentPage(page_ - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setMinimum(1);
    // Without this, typing 12 would jump to page 1 on the way.
    pageBox_->setKeyboardTracking(false);
    toolBar_->addWidget(pageBox_);
    pageTotal_ = new QLabel(this);
    pageTotal_->setObjectName(QStringLiteral("pageTotal"));
    toolBar_->addWidget(pageTotal_);
    nextAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("下一页"), this,
                                      [this] { setCurrentPage(page_ + 1); });
    lastAction_ = toolBar_->addAction(st->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("末页"), this,
                                      [this] { setCurrentPage(pageCount() - 1); });
    toolBar_->addSeparator();
    toolBar_->addWidget(new QLabel(QStringLiteral(" 缩放："), this));
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    for (double z : kZooms)
        zoomBox_->addItem(QStringLiteral("%1%").arg(int(z * 100)), z);
    // Negative values mark the two fit modes in the item data. They cannot be mistaken for a zoom,
    // since zooms are clamped to 0.1 or more.
    zoomBox_->addItem(QStringLiteral("适合宽度"), -1.0);
    zoomBox_->addItem(QStringLiteral("整页"), -2.0);
    toolBar_->addWidget(zoomBox_);
    toolBar_->addAction(QStringLiteral("放大"), this, [this] { setZoom(zoom_ * 1.25); });
    toolBar_->addAction(QStringLiteral("缩小"), this, [this] { setZoom(zoom_ / 1.25); });

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PreviewPageView(scroll_);
    scroll_->setWidget(view_);
    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("errorLabel"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("QLabel { color: #B00020; font-size: 15px; padding: 24px; }"));
    problemsLabel_ = new QLabel(this);
    problemsLabel_->setObjectName(QStringLiteral("templateProblems"));
    problemsLabel_->setWordWrap(true);
    problemsLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problemsLabel_->setStyleSheet(QStringLiteral(
        "QLabel { color: #7A0010; background: #FDECEC; border-bottom: 1px solid #E0A0A0; padding: 6px 10px; }"));
    problemsLabel_->hide();
    stack_ = new QStackedWidget(this);
    stack_->addWidget(scroll_);
    stack_->addWidget(errorLabel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(problemsLabel_);
    layout->addWidget(stack_, 1);

    // The box counts from 1, page_ from 0.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    // activated fires on the user's choice and not on setCurrentIndex, so updateState can select
    // an entry without setting the zoom again.
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        const double z = zoomBox_->itemData(index).toDouble();
        if (z == -1.0)
            fitWidth();
        else if (z == -2.0)
            fitPage();
        else
            setZoom(z);
    });
    scroll_->viewport()->installEventFilter(this);
    refresh();
}

ReportPreviewWidget::~ReportPreviewWidget() = default;

// A job takes precedence over the widget's own report. The reference is good until the source
// changes, so fetch it again after a setter or a new page setup.
const PreparedReport& ReportPreviewWidget::report() const
{
    return job_ ? job_->prepared() : own_;
}

const QVector<TemplateProblem>& ReportPreviewWidget::problems() const
{
    return job_ ? job_->problems() : own_.problems;
}

Outcome ReportPreviewWidget::refusedForProblems() const
{
    return problems().isEmpty() ? Outcome::ok() : Outcome::refused(TemplateProblemsText(problems()));
}

int ReportPreviewWidget::pageCount() const
{
    return int(report().pages.size());
}

// The job has to go, or report() would still answer with its pages. Zoom and fit mode carry over
// to the new report, and the return to page 0 emits no currentPageChanged.
void ReportPreviewWidget::setReport(PreparedReport report)
{
    job_.reset();
    own_ = std::move(report);
    error_.clear();
    page_ = 0;
    refresh();
}

// A null job leaves an empty own report, so the preview shows the text for no pages.
void ReportPreviewWidget::setJob(std::shared_ptr<ReportJob> job)
{
    job_ = std::move(job);
    own_ = PreparedReport();
    error_.clear();
    page_ = 0;
    refresh();
}

// Drops the pages as well, which disables printing and export through the page count. An empty
// text shows the message for an empty preview instead.
void ReportPreviewWidget::setErrorText(const QString& text)
{
    job_.reset();
    own_ = PreparedReport();
    error_ = text;
    page_ = 0;
    refresh();
}

// A page out of range goes to the nearest one, so callers can pass page_ + 1 or pageCount() - 1
// unchecked; with no pages the result is 0. While the view is not visible, the same page is still
// refreshed and signalled.
void ReportPreviewWidget::setCurrentPage(int page)
{
    const int clamped = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (clamped == page_ && view_->isVisible())
        return;
    page_ = clamped;
    refresh();
    emit currentPageChanged(page_);
}

// Ends a fit mode. The zoom buttons multiply the zoom in force, so from a fitted 0.8, zooming in
// gives 1.0.
void ReportPreviewWidget::setZoom(double zoom)
{
    fit_ = Fit::None;
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    refresh();
}

void ReportPreviewWidget::fitWidth()
{
    fit_ = Fit::Width;
    refresh();
}

void ReportPreviewWidget::fitPage()
{
    fit_ = Fit::Page;
    refresh();
}

// The one place that brings the display in line with source, page and zoom. The order matters: the
// page is clamped before its size is read for the fit, and the zoom is settled before the view and
// the toolbar receive it.
void ReportPreviewWidget::refresh()
{
    const PreparedReport& r = report();
    const bool hasPages = !r.pages.isEmpty();
    if (!error_.isEmpty()) {
        errorLabel_->setText(error_);
        stack_->setCurrentWidget(errorLabel_);
    } else if (!hasPages) {
        errorLabel_->setText(QStringLiteral("没有可以预览的页面"));
        stack_->setCurrentWidget(errorLabel_);
    } else {
        stack_->setCurrentWidget(scroll_);
    }
    // A new page setup can leave fewer pages than before. This correction emits no signal.
    page_ = std::clamp(page_, 0, std::max(0, int(r.pages.size()) - 1));
    if (hasPages && fit_ != Fit::None) {
        const QSizeF size = r.pages.at(page_).sizePx();
        // The area without scroll bars, so that a bar coming or going does not change the fit.
        const QSize area = scroll_->maximumViewportSize() - QSize(40, 40);
        const double zw = area.width() / std::max(1.0, size.width());
        const double zh = area.height() / std::max(1.0, size.height());
        // Width alone may leave the page taller than the area; the smaller of both ratios shows it
        // whole.
        zoom_ = std::clamp(fit_ == Fit::Width ? zw : std::min(zw, zh), 0.1, 8.0);
    }
    view_->show(hasPages ? &r.pages.at(page_) : nullptr, zoom_);
    problemsLabel_->setText(TemplateProblemsText(problems()));
    // An error text takes the place of the report, so the problem strip is hidden along with it.
    problemsLabel_->setVisible(error_.isEmpty() && !problems().isEmpty());
    updateState();
}

// Page setup needs a job, because it changes the template and not the finished pages. Unlike
// printing and export, it stays enabled when the template has problems.
void ReportPreviewWidget::updateState()
{
    const int n = pageCount();
    const bool has = n > 0;
    const bool printable = has && problems().isEmpty();
    printAction_->setEnabled(printable);
    pdfAction_->setEnabled(printable);
    imageAction_->setEnabled(printable);
    setupAction_->setEnabled(has && job_ != nullptr);
    firstAction_->setEnabled(page_ > 0);
    prevAction_->setEnabled(page_ > 0);
    nextAction_->setEnabled(page_ + 1 < n);
    lastAction_->setEnabled(page_ + 1 < n);
    // Without the blocker, setting the box would call setCurrentPage and come back here through
    // refresh. The maximum goes first, since setValue cuts a page number to the maximum in force.
    const QSignalBlocker block(pageBox_);
    pageBox_->setMaximum(std::max(1, n));
    pageBox_->setValue(page_ + 1);
    pageBox_->setEnabled(n > 1);
    pageTotal_->setText(QStringLiteral(" / 共 %1 页 ").arg(n));
    const QSignalBlocker blockZoom(zoomBox_);
    if (fit_ == Fit::Width)
        zoomBox_->setCurrentIndex(zoomBox_->findData(-1.0));
    else if (fit_ == Fit::Page)
        zoomBox_->setCurrentIndex(zoomBox_->findData(-2.0));
    else {
        // Looked up by its rounded text: zooming in twice from 100% gives 1.5625, shown as 156%,
        // which is not listed and so takes entry 0. The exact zoom is kept as its data.
        const QString text = QStringLiteral("%1%").arg(int(std::lround(zoom_ * 100)));
        int index = zoomBox_->findText(text);
        if (index < 0) {
            zoomBox_->setItemText(0, text); // shows odd zooms in the first slot
            zoomBox_->setItemData(0, zoom_);
            index = 0;
        }
        zoomBox_->setCurrentIndex(index);
    }
}

// The refusal is repeated here because a call to this method need not come from the toolbar, where
// the disabled button would prevent it. exportImagesTo and printTo do the same.
Outcome ReportPreviewWidget::exportPdfTo(const QString& path) const
{
    if (const Outcome refused = refusedForProblems(); !refused.isOk())
        return refused;
    return ExportPdf(report(), path, report().documentName);
}

Outcome ReportPreviewWidget::exportImagesTo(const QString& path, double dpi) const
{
    if (const Outcome refused = refusedForProblems(); !refused.isOk())
        return refused;
    return ExportImages(report(), path, dpi);
}

Outcome ReportPreviewWidget::printTo(QPrinter& printer) const
{
    if (const Outcome refused = refusedForProblems(); !refused.isOk())
        return refused;
    return PrintReport(report(), printer);
}

// Changes a copy of the template and hands it back whole. The paper goes to every page of the
// template, and refresh then fetches the pages anew, as the view's old pointer may no longer hold.
Outcome ReportPreviewWidget::applyPageSetup(const Page& paper)
{
    if (!job_)
        return Outcome::refused(QStringLiteral("此预览不能重新设置页面"));
    Template t = job_->templ();
    for (Page& p : t.pages)
        p.takePaperFrom(paper);
    job_->setTemplate(std::move(t));
    refresh();
    return Outcome::ok();
}

void ReportPreviewWidget::showMessage(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("提示"), text);
}

void ReportPreviewWidget::print()
{
    // The first page supplies the paper below, so there has to be one.
    if (pageCount() == 0 || !problems().isEmpty())
        return;
    // The dialog opens on the printer the job goes to, never on a file.
    const QPrinterInfo target = ChoosePrinter(report().printerName);
    if (target.isNull()) {
        showMessage(NoPrinterText() + QStringLiteral("，无法打印。可以用“导出PDF”保存为文件。"));
        return;
    }
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutOf(report().pages.first()));
    // A report that asks for no copies is still printed once.
    printer.setCopyCount(std::max(1, report().copies));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    ShowPaperInPrintDialog(dialog, printer.pageLayout());
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Cutting the range from a copy leaves the preview's own pages as they are.
    PreparedReport chosen = report();
    if (printer.printRange() == QPrinter::PageRange) {
        const int from = std::max(1, printer.fromPage()), to = std::min(pageCount(), printer.toPage());
        // Pages 3 to 5 become mid(2, 3). The lower bound of 0 matters because mid takes a length
        // of -1 as everything up to the end, so a reversed range such as 4 to 2 would print the
        // rest.
        chosen.pages = chosen.pages.mid(from - 1, std::max(0, to - from + 1));
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // The page shown in the preview, whatever its number.
        chosen.pages = {chosen.pages.at(page_)};
    }
    if (const Outcome printed = PrintReport(chosen, printer); !printed.isOk())
        showMessage(printed.message());
}

// The dialog opens with the first page's paper, but accepting it changes all pages of the
// template.
void ReportPreviewWidget::pageSetup()
{
    if (!job_ || job_->templ().pages.isEmpty())
        return;
    PageSetupDialog dialog(job_->templ().pages.first(), this);
    if (dialog.exec() == QDialog::Accepted) {
        if (const Outcome applied = applyPageSetup(dialog.page()); !applied.isOk())
            showMessage(applied.message());
    }
}

void ReportPreviewWidget::exportPdf()
{
    const QString path =
        ChooseSaveFile(this, QStringLiteral("导出PDF"), QStringLiteral("收据.pdf"), QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path ends the export without a message.
    if (path.isEmpty())
        return;
    const Outcome exported = exportPdfTo(path);
    showMessage(exported.isOk() ? QStringLiteral("导出成功！") : QStringLiteral("导出失败：") + exported.message());
}

void ReportPreviewWidget::exportImages()
{
    QString filter;
    QString path = ChooseSaveFile(this, QStringLiteral("导出图片"), QStringLiteral("收据.png"),
                                  QStringLiteral("PNG 图片 (*.png);;JPEG 图片 (*.jpg *.jpeg);;BMP 图片 (*.bmp)"),
                                  &filter);
    if (path.isEmpty())
        return;
    // A name without a suffix gets one from the chosen filter: with the JPEG filter, scan becomes
    // scan.jpg, and PNG is the fallback. The comparisons rely on how the captions above begin, so
    // change both together. A suffix the user typed stays, whatever the filter.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.startsWith(QLatin1String("JPEG")) ? QStringLiteral(".jpg")
                : filter.startsWith(QLatin1String("BMP")) ? QStringLiteral(".bmp")
                                                          : QStringLiteral(".png");
    if (const Outcome exported = exportImagesTo(path); !exported.isOk()) {
        showMessage(QStringLiteral("导出失败：") + exported.message());
        return;
    }
    showMessage(pageCount() > 1 ? QStringLiteral("导出成功！共 %1 个图片文件。").arg(pageCount())
                                : QStringLiteral("导出成功！"));
}

// Keys handled here return at once; the rest, including Home, End, plus and minus without Ctrl, go
// on to QWidget. The widget accepts focus for this, as set in the constructor.
void ReportPreviewWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: setCurrentPage(page_ + 1); return;
    case Qt::Key_PageUp: setCurrentPage(page_ - 1); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(pageCount() - 1);
            return;
        }
        break;
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so Ctrl with either zooms in.
    case Qt::Key_Equal:
        if (event->modifiers() & Qt::ControlModifier) {
            setZoom(zoom_ * 1.25);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (event->modifiers() & Qt::ControlModifier) {
            setZoom(zoom_ / 1.25);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ReportPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (fit_ != Fit::None)
        refresh();
}

// Only watches: the base class's answer is returned, so the viewport still handles its resize. The
// view's new size may switch scroll bars and bring another resize here, but the fit does not
// depend on the bars, so the same zoom results and it settles.
bool ReportPreviewWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A fitted zoom follows the visible area itself: the widget is resized
    // before its layout gives the scroll area its final size.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fit_ != Fit::None)
        refresh();
    return QWidget::eventFilter(watched, event);
}

ReportPreviewDialog::ReportPreviewDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setObjectName(QStringLiteral("ReportPreviewDialog"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    preview_ = new ReportPreviewWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    QSize size(1000, 700);
    // Three quarters of the free screen area, raised to the minimum in each direction separately:
    // 1024 × 728 gives 768 × 546 and opens as 835 × 546. The size of 1000 × 700 serves when there
    // is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = (screen->availableGeometry().size() * 3) / 4;
    resize(size.expandedTo(QSize(835, 500)));
    setMinimumSize(835, 500);
}

// Returns when the dialog is closed. The dialog takes the report over, so the caller need not keep
// it alive.
void ShowPreview(PreparedReport report, QWidget* parent)
{
    ReportPreviewDialog dialog(parent);
    dialog.preview()->setReport(std::move(report));
    dialog.exec();
}

// The job is shared and not copied: paper the user changes in the preview remains in the caller's
// job after the dialog closes.
void ShowPreview(std::shared_ptr<ReportJob> job, QWidget* parent)
{
    ReportPreviewDialog dialog(parent);
    dialog.preview()->setJob(std::move(job));
    dialog.exec();
}

} // namespace report
