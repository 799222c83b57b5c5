/*
 * Measures how long input has rested and compares that with the lock limit. IdleMonitor asks an
 * injected source first, then the X server's idle counter, then its own timer. An application-wide
 * event filter restarts that timer, so it knows just the input delivered to this program.
 */
#include "ui/app/idle_lock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibrary>

namespace {

// The X screen-saver extension, loaded when the session runs on X11.
struct XScreenSaver {
    // Mirrors XScreenSaverInfo field for field; the library allocates and fills the record, so a
    // changed type or order would misplace idle.
    struct Info {
        unsigned long window;
        int state;
        int kind;
        unsigned long tilOrSince;
        unsigned long idle;
        unsigned long eventMask;
    };
    using OpenDisplay = void* (*)(const char*);
    using DefaultRoot = unsigned long (*)(void*);
    using AllocInfo = Info* (*)();
    using QueryInfo = int (*)(void*, unsigned long, Info*);
    using Free = int (*)(void*);

    void* display = nullptr;
    DefaultRoot defaultRoot = nullptr;
    AllocInfo alloc = nullptr;
    QueryInfo query = nullptr;
    Free xfree = nullptr;

    XScreenSaver()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        // QLibrary does not unload in its destructor, so the resolved pointers outlive these two
        // locals.
        QLibrary x11(QStringLiteral("X11"), 6);
        QLibrary xss(QStringLiteral("Xss"), 1);
        auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
        defaultRoot = reinterpret_cast<DefaultRoot>(x11.resolve("XDefaultRootWindow"));
        xfree = reinterpret_cast<Free>(x11.resolve("XFree"));
        alloc = reinterpret_cast<AllocInfo>(xss.resolve("XScreenSaverAllocInfo"));
        query = reinterpret_cast<QueryInfo>(xss.resolve("XScreenSaverQueryInfo"));
        // A non-null display therefore also proves that the pointers used by idleMs were resolved.
        if (open && defaultRoot && xfree && alloc && query)
            display = open(nullptr);
    }

    // Milliseconds since the last input anywhere on the display; -1 when unknown.
    qint64 idleMs() const
    {
        if (!display)
            return -1;
        Info* info = alloc();
        if (!info)
            return -1;
        qint64 result = -1;
        if (query(display, defaultRoot(display), info))
            result = qint64(info->idle);
        xfree(info);
        return result;
    }
};

const XScreenSaver& SystemIdle()
{
    static const XScreenSaver xss;
    return xss;
}

} // namespace

bool ShouldLock(int idleMinutes, qint64 idleSeconds)
{
    // Widened before multiplying so that a large limit cannot overflow int. With 5 minutes, 299
    // seconds gives false and 300 gives true.
    return idleMinutes > 0 && idleSeconds >= qint64(idleMinutes) * 60;
}

IdleMonitor::IdleMonitor(QObject* parent)
    : QObject(parent)
{
    sinceInput_.start();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool IdleMonitor::usesSystemIdleTime() const
{
    return SystemIdle().display != nullptr;
}

qint64 IdleMonitor::idleSeconds() const
{
    if (source_)
        return source_();
    const qint64 system = SystemIdle().idleMs();
    // Both times are milliseconds and the division drops the rest: 59,999 counts as 59 seconds.
    return (system >= 0 ? system : sinceInput_.elapsed()) / 1000;
}

bool IdleMonitor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        sinceInput_.restart();
        break;
    default:
        break;
    }
    // The base filter returns false, so the observed input still reaches its target.
    return QObject::eventFilter(watched, event);
}
