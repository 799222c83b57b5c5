/*
 * Watches the application's events for the first paint of a window with the wanted title, then
 * prints the time and ends the process. The filter goes on the application object, so it sees the
 * paints of windows created later as well.
 */
#include "ui/common/first_paint_probe.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QString title, QObject* parent) : QObject(parent), title_(std::move(title)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The timer fires after this event, and more paints may come before it does; fired_ keeps
        // them from queuing a second report.
        if (!fired_ && event->type() == QEvent::Paint && widget && widget->isWindow()
            && widget->windowTitle().startsWith(title_)) {
            fired_ = true;
            // Queued: the window has been painted and flushed when this runs.
            const QByteArray title = (widget->windowTitle() + " [" + widget->metaObject()->className() + "]").toUtf8();
            QTimer::singleShot(0, [title] {
                std::printf("first-paint-ms %lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                            title.constData());
                // _Exit does not flush the standard streams, so the line could be lost without
                // this.
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QString title_;
    bool fired_ = false;
};

} // namespace

void InstallFirstPaintProbe(QApplication& application)
{
    const QString title = qEnvironmentVariable("VELTRIM_FIRST_PAINT_PROBE");
    if (title.isEmpty())
        return;
    application.installEventFilter(new FirstPaintProbe(title, &application));
}
