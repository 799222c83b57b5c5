#pragma once
// How the desktop knows the program: one name for the desktop entry's file,
// the windows' class (WM_CLASS, the Wayland app id) and the theme icon, so
// that docks and task bars tie the windows to the menu entry.

#include <QIcon>
#include <QString>

// The desktop entry is <kDesktopId>.desktop and its icon <kDesktopId>.svg.
inline constexpr char kDesktopId[] = "cn.veltrim.ReceiptPrinter";

// The installed theme icon, or the program's own drawing when no theme has it.
QIcon ProgramWindowIcon();

// Names the application after the desktop entry, titles its windows with
// title and gives them the window icon. Before the first window is made.
void ApplyProgramIdentity(const QString& title);

// Sets the window icon once the first window (the login) has painted: the
// search reads the icon theme's folders, which the window need not wait for.
void GiveWindowIconAfterFirstPaint();
