#pragma once
// The preview of a prepared report: pages at a chosen zoom, page navigation,
// printing, page setup and export to PDF and images. It knows no other
// window of the program and can sit in any dialog.

#include "core/common/outcome.h"
#include "report/report_engine.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QAction;
class QPrinter;

namespace report {

class PreviewPageView;

class ReportPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreviewWidget(QWidget* parent = nullptr);
    ~ReportPreviewWidget() override;

    // Shows prepared pages; page setup is then not offered (nothing to lay out again).
    void setReport(PreparedReport report);
    // Shows a job's pages; page setup lays the job out again.
    void setJob(std::shared_ptr<ReportJob> job);
    // Shows a message instead of pages, e.g. why a template could not be read.
    void setErrorText(const QString& text);
    QString errorText() const { return error_; }

    const PreparedReport& report() const;
    // What the shown template cannot print as written: listed in a bar above
    // the pages, and printing and exports are refused while there is any.
    const QVector<TemplateProblem>& problems() const;
    int pageCount() const;
    int currentPage() const { return page_; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom); // 1.0 = real size on a 96-dpi screen
    void fitWidth();
    void fitPage();

    // The commands behind the toolbar, without their file and printer dialogs;
    // refused with the list of problems for a template that has any.
    Outcome exportPdfTo(const QString& path) const;
    Outcome exportImagesTo(const QString& path, double dpi = 150.0) const;
    Outcome printTo(QPrinter& printer) const;
    // Applies a paper setting to every page of the job's template and lays it
    // out again; refused for a preview of prepared pages alone (no template).
    Outcome applyPageSetup(const Page& paper);

signals:
    void currentPageChanged(int page);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void updateState();
    void print();
    void pageSetup();
    void exportPdf();
    void exportImages();
    void showMessage(const QString& text);
    Outcome refusedForProblems() const;

    std::shared_ptr<ReportJob> job_;
    PreparedReport own_;
    QString error_;
    int page_ = 0;
    double zoom_ = 1.0;
    enum class Fit { None, Width, Page } fit_ = Fit::Width;

    QToolBar* toolBar_;
    QAction* printAction_;
    QAction* setupAction_;
    QAction* pdfAction_;
    QAction* imageAction_;
    QAction* firstAction_;
    QAction* prevAction_;
    QAction* nextAction_;
    QAction* lastAction_;
    QSpinBox* pageBox_;
    QLabel* pageTotal_;
    QComboBox* zoomBox_;
    QStackedWidget* stack_;
    QScrollArea* scroll_;
    PreviewPageView* view_;
    QLabel* errorLabel_;
    QLabel* problemsLabel_;
};

// A dialog around the preview widget, caption "打印预览".
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreviewDialog(QWidget* parent = nullptr);
    ReportPreviewWidget* preview() const { return preview_; }

private:
    ReportPreviewWidget* preview_;
};

// Shows pages (or a job, with page setup) modally.
void ShowPreview(PreparedReport report, QWidget* parent = nullptr);
void ShowPreview(std::shared_ptr<ReportJob> job, QWidget* parent = nullptr);

} // namespace report
