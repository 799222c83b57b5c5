#pragma once
// A barcode scanner typing into a widget that is not a text field (the line
// grid of a receipt): the characters are held back while they come fast;
// ended by Enter, enough of them are a scan and go nowhere else. When the
// keys stop without an Enter, or come slowly, they are handed on to the
// widget as typed, a few milliseconds late.

#include <QKeySequence>
#include <QObject>
#include <QTimer>
#include <QVector>

class QKeyEvent;
class QWidget;

class ScannerKeys : public QObject {
    Q_OBJECT
public:
    explicit ScannerKeys(QWidget* target, int maxGapMs = 50, int minLength = 4);

signals:
    void scanned(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    // Hands the held keys on to whatever has the focus now.
    void release();

    QWidget* target_;
    int minLength_;
    QTimer gap_;
    QVector<HeldKey> held_;
    bool releasing_ = false;
};
