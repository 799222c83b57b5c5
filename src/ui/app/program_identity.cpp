#include "ui/app/program_identity.h"

#include "ui/app/command_icons.h"

#include <QApplication>
#include <QTimer>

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
    // The icon theme is searched once the event loop runs, after the login
    // window is on the screen: the search reads the theme's folders.
    QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(ProgramWindowIcon()); });
}
