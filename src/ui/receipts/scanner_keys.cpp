#include "ui/receipts/scanner_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

ScannerKeys::ScannerKeys(QWidget* target, int maxGapMs, int minLength)
    : QObject(target), target_(target), minLength_(minLength)
{
    gap_.setSingleShot(true);
    gap_.setInterval(maxGapMs);
    connect(&gap_, &QTimer::timeout, this, &ScannerKeys::release);
    target->installEventFilter(this);
}

bool ScannerKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != target_ || event->type() != QEvent::KeyPress || releasing_)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (held_.size() >= minLength_) {
            QString text;
            for (const HeldKey& k : std::as_const(held_))
                text += k.text;
            held_.clear();
            gap_.stop();
            emit scanned(text);
            return true;
        }
        release();
        return false;
    }
    const QString typed = key->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!printable) {
        if (key->key() != Qt::Key_Shift)
            release();
        return false;
    }
    held_.append({key->key(), key->modifiers(), typed});
    gap_.start();
    return true;
}

void ScannerKeys::release()
{
    gap_.stop();
    if (held_.isEmpty())
        return;
    const QVector<HeldKey> keys = std::exchange(held_, {});
    releasing_ = true;
    for (const HeldKey& k : keys) {
        // The first key may open a cell editor: the rest go where the focus went.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : target_;
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QApplication::sendEvent(to, &press);
        QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        QApplication::sendEvent(to, &up);
    }
    releasing_ = false;
}
