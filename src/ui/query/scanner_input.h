#pragma once
// Tells a barcode scanner's input from typing in a line edit: a scanner
// types the whole text within a few milliseconds a character and ends it
// with Enter. Such an Enter is taken (the field's own Enter does not run)
// and the text is handed on; the text is then selected, so that the next
// scan replaces it. Slow typing passes through untouched.

#include <QElapsedTimer>
#include <QObject>

class QLineEdit;

class ScannerInput : public QObject {
    Q_OBJECT
public:
    // A scan: at least minLength characters, each at most maxGapMs after the
    // one before, then Enter as fast, and nothing else in the field.
    explicit ScannerInput(QLineEdit* field, int maxGapMs = 50, int minLength = 4);

signals:
    void scanned(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    int maxGapMs_;
    int minLength_;
    QElapsedTimer clock_;
    qint64 lastKey_ = -1; // when the last character came, ms on clock_
    int run_ = 0;         // characters typed fast one after the other, up to the last one
};
