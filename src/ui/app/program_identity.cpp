/*
 * Names the application for the desktop and puts off its window icon until a window has painted. A
 * one-shot filter on the application object waits for the first paint of a top-level window, then
 * removes itself and has the icon set.
 */
#include "ui/app/program_identity.h"

#include "ui/app/command_icons.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Gives the application its window icon once a window has painted, then goes.
class WindowIconAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            // A zero timer fires once control is back in the event loop, so the icon search does
            // not hold up this paint.
            QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(ProgramWindowIcon()); });
            deleteLater();
        }
        // The paint must still reach the window.
        return false;
    }
};

} // namespace

QIcon ProgramWindowIcon()
{
    return QIcon::fromTheme(QString::fromLatin1(kDesktopId), ProgramIcon());
}

void ApplyProgramIdentity(const QString& title)
{
    // The class part of WM_CLASS is the application name.
    QApplication::setApplicationName(QString::fromLatin1(kDesktopId));
    QApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setApplicationDisplayName(title);
    GiveWindowIconAfterFirstPaint();
}

void GiveWindowIconAfterFirstPaint()
{
    qApp->installEventFilter(new WindowIconAfterFirstPaint(qApp));
}
