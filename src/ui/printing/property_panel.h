#pragma once
// The designer's property panel: the properties of the selected objects, of
// the selected band or of the page. Sizes are shown in millimetres, as shop
// owners measure their pre-printed paper; every change is one undo step.

#include "ui/printing/design_document.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(DesignDocument* doc, QWidget* parent = nullptr);
    ~PropertyPanel() override;

    // Commits a pending text edit (the text box applies when it loses the focus).
    void commitText();

private:
    QWidget* buildObjectPage();
    QWidget* buildBandPage();
    QWidget* buildPagePage();
    void refresh();
    void editObjects(const QString& caption, const std::function<void(report::ReportObject&)>& change,
                     int mergeId = 0);
    void editBand(const QString& caption, const std::function<void(report::Band&)>& change);
    void editPage(const QString& caption, const std::function<void(report::Page&)>& change);
    void chooseColor(bool fill);
    void loadPicture();

    DesignDocument* doc_;
    bool filling_ = false;
    QStackedWidget* stack_;
    QLabel* title_;

    // Object page
    QLineEdit* name_;
    QPlainTextEdit* text_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* top_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QWidget* textGroup_;
    QFontComboBox* fontFamily_;
    QDoubleSpinBox* fontSize_;
    QToolButton* bold_;
    QToolButton* italic_;
    QToolButton* underline_;
    QPushButton* fontColor_;
    QComboBox* hAlign_;
    QComboBox* vAlign_;
    QCheckBox* wordWrap_;
    QCheckBox* hideZeros_;
    QComboBox* formatKind_;
    QComboBox* formatPattern_;
    QCheckBox* visible_;
    QWidget* frameGroup_;
    QCheckBox* frameLeft_;
    QCheckBox* frameTop_;
    QCheckBox* frameRight_;
    QCheckBox* frameBottom_;
    QDoubleSpinBox* frameWidth_;
    QComboBox* frameStyle_;
    QPushButton* frameColor_;
    QPushButton* fill_;
    QPushButton* noFill_;
    QWidget* shapeGroup_;
    QComboBox* shape_;
    QCheckBox* diagonal_;
    QWidget* pictureGroup_;
    QCheckBox* stretched_;
    QCheckBox* keepAspect_;
    QCheckBox* centered_;
    QWidget* barcodeGroup_;
    QComboBox* barcodeKind_;
    QComboBox* qrLevel_;
    QCheckBox* showText_;

    // Band page
    QLineEdit* bandName_;
    QLabel* bandKind_;
    QDoubleSpinBox* bandHeight_;
    QComboBox* bandDataSet_;
    QSpinBox* bandRows_;
    QCheckBox* bandVisible_;
    QCheckBox* bandFirstPage_;
    QCheckBox* bandReprint_;
    QCheckBox* bandNewPage_;

    // Page page
    QComboBox* paper_;
    QDoubleSpinBox* paperWidth_;
    QDoubleSpinBox* paperHeight_;
    QDoubleSpinBox* marginLeft_;
    QDoubleSpinBox* marginTop_;
    QDoubleSpinBox* marginRight_;
    QDoubleSpinBox* marginBottom_;
};
