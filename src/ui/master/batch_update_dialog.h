#pragma once
// The value chooser of a batch update "批量更新": an entry of a goods
// dictionary (with an empty first entry) or the status "启用" / "停用".

#include "core/master/batch_update.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

inline const QString kBatchListFailedText = QStringLiteral("选择列表加载失败，不能批量更新！请关闭后重试。");

class BatchUpdateDialog : public QDialog {
    Q_OBJECT
public:
    BatchUpdateDialog(const BatchUpdateKind& kind, QWidget* parent = nullptr);

    QComboBox* choices() const { return box_; }
    QPushButton* okButton() const { return ok_; }
    bool busy() const { return busy_; }
    bool loadFailed() const { return loadFailed_; }
    // The chosen entry: its value (key or flag) and its text.
    int value() const;
    QString text() const;

public slots:
    // Loads the dictionary entries in use (dictionary kinds).
    void start();
    // Refused while the list loads or when it could not be loaded.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BatchUpdateKind kind_;
    QLabel* label_;
    QComboBox* box_;
    QPushButton* ok_;
    bool busy_ = false;
    bool loadFailed_ = false;
};
