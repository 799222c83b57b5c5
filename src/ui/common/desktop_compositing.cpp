/*
 * Decides from the Qt platform name whether translucent windows are blended, and on X11 asks the
 * server whether a compositing manager is registered. That query opens a display connection of its
 * own and closes it again before returning.
 */
#include "ui/common/desktop_compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLibrary>

namespace {

// A compositing manager of X11 owns the selection "_NET_WM_CM_S<screen>".
// Xlib is loaded at run time, as the idle monitor does.
bool X11CompositorRunning()
{
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using DefaultScreen = int (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using SelectionOwner = unsigned long (*)(void*, unsigned long);

    // If the library or one of its functions cannot be found, the pointer is null and the answer
    // is false, the same as without a compositor.
    QLibrary x11(QStringLiteral("X11"), 6);
    auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
    auto screen = reinterpret_cast<DefaultScreen>(x11.resolve("XDefaultScreen"));
    auto atom = reinterpret_cast<InternAtom>(x11.resolve("XInternAtom"));
    auto owner = reinterpret_cast<SelectionOwner>(x11.resolve("XGetSelectionOwner"));
    if (!open || !close || !screen || !atom || !owner)
        return false;
    void* display = open(nullptr);
    if (!display)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen(display));
    // The name carries the screen number, "_NET_WM_CM_S0" for screen 0. The last argument 0 has
    // the atom created if it does not exist yet; the selection then simply has no owner, and the
    // result is false.
    const unsigned long selection = atom(display, name.constData(), 0);
    const bool running = selection != 0 && owner(display, selection) != 0;
    close(display);
    return running;
}

} // namespace

bool DesktopShowsTranslucentWindows()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return X11CompositorRunning();
    return false;
}
