#pragma once
// "我的设置": the logged-in operator's own preferences, kept in his staff record
// and in the application state: minutes before the idle lock, preview before
// printing, print preview right after saving a receipt.

#include "core/common/outcome.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class MySettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit MySettingsDialog(QWidget* parent = nullptr);

    // Where the dialog's messages go; the information box "提示" unless replaced.
    void setInfoSink(std::function<void(const QString&)> sink) { info_ = std::move(sink); }

    // The text the minutes field keeps on leaving it: "0" for anything but a
    // whole number that is not negative, otherwise the text unchanged.
    static QString CheckedMinutesText(const QString& text);

public slots:
    // "保存(&S)"; also Enter in the minutes field.
    void save();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void normalizeMinutes();
    void saveFinished(const Outcome& result, int minutes, bool preview, bool printAfterSave);
    void focusMinutes();

    std::function<void(const QString&)> info_;
    bool saving_ = false;

    QLineEdit* minutesEdit_;
    QCheckBox* previewCheck_;
    QCheckBox* previewAfterSaveCheck_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
};
