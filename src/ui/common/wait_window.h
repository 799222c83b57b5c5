#pragma once
// The wait window shown while a background task runs: a spinning indicator,
// what is happening, and how long it has taken so far.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class BusyIndicator;

class WaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit WaitWindow(QWidget* parent = nullptr);

    // Tasks may overlap: the window shows while any of them runs, with the
    // text of the latest, and hides when the last one stops.
    void start(const QString& text);
    void stop();
    int runningTasks() const { return tasks_; }
    // A task that moves on to its next step says so.
    void setContentText(const QString& text);
    QString contentText() const;
    QString timeText() const;

    // "用时" + whole seconds + "秒".
    static QString ElapsedText(qint64 milliseconds);

private:
    void tick();

    QLabel* content_;
    QLabel* time_;
    BusyIndicator* indicator_;
    QTimer timer_;
    QElapsedTimer clock_;
    int tasks_ = 0;
};

// Shows the shared wait window (or owner's own, see below) with text and
// disables owner. While any task runs the whole application takes no input:
// every visible window is disabled, and the window system's close requests
// and keyboard shortcuts are held back, so nothing can be closed or started
// until the last task has ended.
void ShowWait(QWidget* owner, const QString& text);
// Ends one task: enables owner and gives it the focus; when it was the last
// task, hides the wait window and gives every window its input back.
void HideWait(QWidget* owner);
// The same for a task that noted its wait window when it began: owner may
// have been destroyed meanwhile (then pass null), the task still ends.
void HideWait(QWidget* owner, WaitWindow* wait);
// The wait window that ShowWait(owner, ...) uses.
WaitWindow* WaitWindowFor(QWidget* owner);
// True while some task holds the application's input.
bool InputBlockedByTask();
// The one shared wait window of the program.
WaitWindow* SharedWaitWindow();
