#include "ui/app/program_identity.h"

#include "ui/app/command_icons.h"

#include <QApplication>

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
    QApplication::setWindowIcon(ProgramWindowIcon());
}
