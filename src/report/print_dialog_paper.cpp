#include "report/print_dialog_paper.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

namespace {

bool Near(double a, double b) { return std::abs(a - b) < 0.05; }

// Sets the paper fields of the properties dialog; false when it has none.
bool SetPaper(QDialog& properties, const QPageLayout& layout)
{

    auto* sizes = properties.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    auto* units = properties.findChild<QComboBox*>(QStringLiteral("unitCombo"));
    auto* width = properties.findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth"));
    auto* height = properties.findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
    auto* portrait = properties.findChild<QRadioButton*>(QStringLiteral("portrait"));
    auto* landscape = properties.findChild<QRadioButton*>(QStringLiteral("landscape"));
    if (!sizes || !units || !width || !height || !portrait || !landscape)
        return false;

    const int millimetres = units->findData(QVariant::fromValue(QPageLayout::Millimeter));
    if (millimetres >= 0)
        units->setCurrentIndex(millimetres);
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter); // as it stands upright
    int listed = -1, custom = -1;
    for (int i = 0; i < sizes->count(); ++i) {
        const QVariant data = sizes->itemData(i);
        if (!data.isValid() || !data.canConvert<QPageSize>()) {
            custom = i;
            continue;
        }
        const QSizeF size = data.value<QPageSize>().size(QPageSize::Millimeter);
        if (listed < 0 && Near(size.width(), paper.width()) && Near(size.height(), paper.height()))
            listed = i;
    }
    if (listed < 0 && custom < 0)
        return false;
    // The orientation first: the size boxes are read in its light.
    (layout.orientation() == QPageLayout::Landscape ? landscape : portrait)->click();
    if (listed >= 0) {
        sizes->setCurrentIndex(listed);
        return true;
    }
    sizes->setCurrentIndex(custom);
    // The size boxes take the paper as it lies: width across, height down.
    const QSizeF lying = layout.orientation() == QPageLayout::Landscape ? paper.transposed() : paper;
    width->setValue(lying.width());
    height->setValue(lying.height());
    return true;
}

// While the properties are opened by the program, keeps any dialog of the
// print dialog off the screen from before its first show.
class UnseenDialogs : public QObject {
public:
    explicit UnseenDialogs(QPrintDialog& dialog) : dialog_(dialog) { qApp->installEventFilter(this); }
    ~UnseenDialogs() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto* opened = qobject_cast<QDialog*>(object);
        for (QWidget* up = opened ? opened->parentWidget() : nullptr; up; up = up->parentWidget())
            if (up == &dialog_) {
                opened->setAttribute(Qt::WA_DontShowOnScreen);
                unseen_ << opened;
                break;
            }
        return false;
    }

public:
    // Visible like any dialog again, for when the user opens them.
    void release()
    {
        for (const QPointer<QDialog>& d : unseen_)
            if (d) {
                d->hide();
                d->setAttribute(Qt::WA_DontShowOnScreen, false);
            }
    }

private:
    QPrintDialog& dialog_;
    QList<QPointer<QDialog>> unseen_;
};

} // namespace

bool ShowPaperInPrintDialog(QPrintDialog& dialog, const QPageLayout& layout)
{
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("properties"));
    if (!button)
        return false;
    // The properties are opened once, unseen, set and accepted, so that the
    // dialog hands them to the printer and shows them when the user opens them.
    bool set = false;
    {
        UnseenDialogs unseen(dialog);
        QObject guard;
        QTimer::singleShot(0, &guard, [&dialog, &layout, &set] {
            // Whatever opened is closed again: the caller's dialog never waits on an unseen one.
            auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!open || open == &dialog)
                return;
            set = SetPaper(*open, layout);
            if (set)
                open->accept();
            else
                open->reject();
        });
        button->click();
        unseen.release();
    }
    return set;
}
