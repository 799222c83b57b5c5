#pragma once
// Tells a window that what it shows may be old. Every two seconds, while the
// window is on screen, no task holds the program's input, no other modal
// window is up and the window says it is ready, the database's change counter
// is read on a worker thread; it moves with every write of this program, of
// veltrim-cli and of other workstations on the same server. The watcher says
// when it moved, and when it could not be read (the server is gone), with
// the text for the user.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

class StoredDataWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kInterval = 2000;

    // Watches for window (its child); ready, when given, is asked on the
    // user-interface thread before each read (false: not now, no load of
    // the window's own running, no cell being edited).
    explicit StoredDataWatcher(QWidget* window, std::function<bool()> ready = {});

    void setInterval(int milliseconds) { timer_.setInterval(milliseconds); }
    // The next counter read says changed even when it has not moved: the
    // window's reload after the last change failed, it tries again then.
    void retryLater() { retry_ = true; }

public slots:
    // Reads the counter now when the window may be brought up to date.
    void check();

signals:
    // The stored data may have changed since the last read.
    void changed();
    // The counter could not be read: why, for the user ("与数据库服务器的连接已断开…").
    void unreachable(const QString& reason);

private:
    bool mayRead() const;
    void read(bool baseline);
    void answer(std::optional<quint64> counter, const QString& failure, bool baseline);

    QPointer<QWidget> window_;
    std::function<bool()> ready_;
    QTimer timer_;
    std::optional<quint64> seen_;
    bool reading_ = false;
    bool retry_ = false;
};
