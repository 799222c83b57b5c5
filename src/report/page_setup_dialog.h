#pragma once
// The paper of a report page: size (with the usual receipt forms as presets),
// orientation and margins.

#include "report/report_template.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace report {

struct PaperPreset {
    QString caption;
    double width = 0; // mm, portrait
    double height = 0;
    int paperSize = 256;
};

// A4, A5, B5, the continuous receipt forms 241 × 280 / 140 / 93 mm, ...
const QVector<PaperPreset>& PaperPresets();
// The preset matching a page in either orientation, or -1 (user defined).
int FindPaperPreset(double width, double height);

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const Page& page, QWidget* parent = nullptr);
    // The page with the dialog's paper settings.
    Page page() const;

private:
    void presetChosen(int index);
    void orientationChosen();
    void sizeEdited();

    Page page_;
    QComboBox* preset_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* top_;
    QDoubleSpinBox* right_;
    QDoubleSpinBox* bottom_;
    bool updating_ = false;
};

} // namespace report
