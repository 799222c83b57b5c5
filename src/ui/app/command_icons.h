#pragma once
// The icons of the main window's commands, carried in the program's
// resources (data/icons/command-icons.txt names one for every command).

#include <QIcon>
#include <QString>

// The icon path of a command (e.g. "places/32/folder-open"), empty when the
// list names none.
QString CommandIconPath(const QString& commandName);
// The command's icon, drawn at the sizes of menus, small and large ribbon
// buttons; a null icon when the command has none.
QIcon CommandIcon(const QString& commandName);
// The program's own icon, for its windows.
QIcon ProgramIcon();
