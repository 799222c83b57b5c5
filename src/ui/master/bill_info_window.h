#pragma once
// The small report window of multi-row operations: which rows failed and why.

#include <QDialog>

class QPlainTextEdit;

class TFrm_Clt_ShowBillInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_ShowBillInfo(const QString& report, QWidget* parent = nullptr);
    QString reportText() const;

private:
    QPlainTextEdit* memo_;
};
