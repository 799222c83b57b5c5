/*
 * Runs work on threads of its own and brings the results back to the user-interface thread.
 * RunTask and RunUnseen both build on RunInBackground and finish through RunOnUiThread; RunTask
 * adds the wait window, the test gate and the choice between done and orphaned.
 */
#include "ui/common/background.h"

#include "ui/common/wait_window.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

QMutex gateMutex;
std::function<void()> taskGate;

void PassGate()
{
    std::function<void()> gate;
    {
        QMutexLocker lock(&gateMutex);
        // Copied under the lock and called after it is released, so a gate that blocks its task
        // does not also block SetTaskGate.
        gate = taskGate;
    }
    if (gate)
        gate();
}

} // namespace

void SetTaskGate(std::function<void()> gate)
{
    QMutexLocker lock(&gateMutex);
    taskGate = std::move(gate);
}

void RunInBackground(std::function<void()> work)
{
    QThread* thread = QThread::create([work = std::move(work)] {
        try {
            work();
        } catch (...) {
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void RunOnUiThread(const std::function<void()>& step)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so the step is called
    // directly there.
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, [&step] { step(); }, Qt::BlockingQueuedConnection);
}

void RunTask(QWidget* owner, const QString& text, std::function<void()> work, std::function<void()> done,
             std::function<void()> orphaned)
{
    // A null guard alone could mean either no owner or a destroyed one; this flag tells the two
    // apart when the task ends.
    const bool hadOwner = owner != nullptr;
    QPointer<QWidget> guard(owner);
    // Looked up now because a destroyed owner could no longer lead to the wait window that was
    // started for it.
    QPointer<WaitWindow> wait(WaitWindowFor(owner));
    ShowWait(owner, text);
    RunInBackground([hadOwner, guard, wait, work = std::move(work), done = std::move(done),
                     orphaned = std::move(orphaned)] {
        try {
            PassGate();
            work();
        } catch (...) {
        }
        RunOnUiThread([&] {
            HideWait(guard.data(), wait.data());
            const bool ownerAlive = !hadOwner || guard;
            // An exception here reaches the application's last-resort handler.
            if (ownerAlive && done)
                done();
            else if (!ownerAlive && orphaned)
                orphaned();
        });
    });
}

void RunUnseen(std::function<void()> work, std::function<void()> done)
{
    RunInBackground([work = std::move(work), done = std::move(done)] {
        try {
            work();
        } catch (...) {
        }
        if (done)
            RunOnUiThread(done);
    });
}
