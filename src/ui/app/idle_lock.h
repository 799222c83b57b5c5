#pragma once
// Deciding when the idle lock falls: the system-wide time since the last
// keyboard or mouse input where the X screen-saver extension tells it,
// otherwise the time since this program's own last input.

#include <QElapsedTimer>
#include <QObject>
#include <functional>

// True when the lock is on (idleMinutes > 0) and the input has rested long enough.
bool ShouldLock(int idleMinutes, qint64 idleSeconds);

class IdleMonitor : public QObject {
    Q_OBJECT
public:
    explicit IdleMonitor(QObject* parent = nullptr);
    // Whole seconds since the last input.
    qint64 idleSeconds() const;
    // Replaces the source of the idle time (tests).
    void setSource(std::function<qint64()> source) { source_ = std::move(source); }
    bool usesSystemIdleTime() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer sinceInput_;
    std::function<qint64()> source_;
};
