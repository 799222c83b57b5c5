#include "ui/common/background.h"

#include "ui/common/wait_window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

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
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, [&step] { step(); }, Qt::BlockingQueuedConnection);
}

void RunTask(QWidget* owner, const QString& text, std::function<void()> work, std::function<void()> done)
{
    QPointer<QWidget> guard(owner);
    ShowWait(owner, text);
    RunInBackground([guard, work = std::move(work), done = std::move(done)] {
        try {
            work();
        } catch (...) {
        }
        RunOnUiThread([&] {
            HideWait(guard.data());
            if (done)
                done();
        });
    });
}
