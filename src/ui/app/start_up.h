#pragma once
// The program start: state, file checks, database check, main window, message loop.

class FolderLock;
class MainWindow;

// Gives the main window every command's window or handler. folderLock is the
// program's access lock of its data folder, which a restore or compaction
// makes exclusive while it works (null: they take one of their own).
void RegisterProgramCommands(MainWindow& mainWindow, FolderLock* folderLock = nullptr);

int StartUp(int argc, char** argv);
