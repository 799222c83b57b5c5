#pragma once
// The report designer: a template on its pages with bands and objects, the
// field list of both receipt data sets and the report functions to drag onto
// the page, the property panel, alignment tools, undo and saving to the
// template file.

#include "core/common/outcome.h"
#include "report/report_data.h"
#include "report/report_template.h"
#include "report/template_check.h"
#include "ui/printing/design_canvas.h"
#include "ui/printing/design_document.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QTabBar;
class QTreeWidget;
class QAction;
class QListWidget;
class PropertyPanel;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget* parent = nullptr);

    // Opens a template file; failed with the reason when it cannot be read
    // (the designer then keeps its current template).
    Outcome openFile(const QString& path);
    // Starts with a template that is saved to path; when it has problems the
    // check's list is shown at once.
    void setTemplate(const report::Template& tmpl, const QString& path);
    // Data shown by the designer's preview (empty data sets when not given).
    void setPreviewData(const report::ReportData& data) { previewData_ = data; }

    const QString& filePath() const { return path_; }
    DesignDocument* document() { return &doc_; }
    DesignCanvas* canvas() { return canvas_; }
    QTreeWidget* fieldList() { return fields_; }

    // Writes the template to its file; ok, or failed with the text to show.
    Outcome save();
    // "检查": lists under the page every object the template cannot print as
    // written, with the reason (clicking a line selects the object); the list
    // follows later edits until the template is clean. Returns what it listed.
    QVector<report::TemplateProblem> checkTemplate();
    // Selects the object of that name, on whichever page it is; false when there is none.
    bool selectObjectNamed(const QString& name);

    // Inserts a field or function text: into the selected text object, or as
    // a new text object in the selected band.
    void insertText(const QString& text);

    // Alignment of the selected objects to the first selected one.
    enum class Align { Left, Right, Top, Bottom, CenterH, SameWidth, SameHeight };
    void alignSelection(Align how);
    void addBand(report::BandKind kind);
    void deleteSelection();
    void copySelection();
    void paste();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildFieldList();
    void updateTitle();
    void updatePageTabs();
    void preview();
    void pageSetup();
    void editText();
    void showCheckResults(const QVector<report::TemplateProblem>& problems);
    bool confirmClose();

    DesignDocument doc_;
    QString path_;
    report::ReportData previewData_;
    DesignCanvas* canvas_;
    QScrollArea* scroll_;
    PropertyPanel* properties_;
    QTreeWidget* fields_;
    QTabBar* pageTabs_;
    QLabel* status_;
    QWidget* checkPanel_;
    QLabel* checkSummary_;
    QListWidget* checkResults_;
    QComboBox* zoomBox_;
    QAction* undoAction_;
    QAction* redoAction_;
    QVector<report::ReportObject> clipboard_;
    bool closing_ = false;
};

// Opens the designer modally on a template file; the designer saves the file
// itself. Failed with the reason when the file cannot be read (nothing is
// shown then; the caller says it).
Outcome DesignTemplateFile(const QString& path, const report::ReportData& previewData = {}, QWidget* parent = nullptr);
