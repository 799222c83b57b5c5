#pragma once
// The small report window of multi-row operations: which rows failed and why.

#include <QDialog>

class QPlainTextEdit;

class FailedRowsReport : public QDialog {
    Q_OBJECT
public:
    explicit FailedRowsReport(const QString& report, QWidget* parent = nullptr);
    QString reportText() const;

private:
    QPlainTextEdit* memo_;
};
