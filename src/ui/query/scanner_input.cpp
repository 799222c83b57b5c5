/*
 * Watches the field's key presses and measures the gaps between them on one running clock, keeping
 * the length of the current fast run until Enter decides whether it was a scan.
 */
#include "ui/query/scanner_input.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

ScannerInput::ScannerInput(QLineEdit* field, int maxGapMs, int minLength)
    : QObject(field), field_(field), maxGapMs_(maxGapMs), minLength_(minLength)
{
    clock_.start();
    field->installEventFilter(this);
}

bool ScannerInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const qint64 now = clock_.elapsed();
    const bool fast = lastKey_ >= 0 && now - lastKey_ <= maxGapMs_;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The run must cover the whole field: with 2 characters left in it and 8 scanned behind
        // them, 10 is not 8 and Enter stays ordinary.
        const bool scan = fast && run_ >= minLength_ && field_->text().size() == run_;
        run_ = 0;
        lastKey_ = -1;
        if (!scan)
            return false;
        const QString text = field_->text();
        field_->selectAll();
        emit scanned(text);
        return true;
    }
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
        // A slow character starts a new run and counts as its first.
        run_ = fast ? run_ + int(typed.size()) : int(typed.size());
        lastKey_ = now;
    } else if (key->key() != Qt::Key_Shift) {
        run_ = 0; // an edit or a move: no scanner does that
        lastKey_ = -1;
    }
    return false;
}
