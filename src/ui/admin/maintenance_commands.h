#pragma once
class FolderLock;
class MainWindow;

// The maintenance commands of the "工具" tab: backup, restore, compaction, and
// the key and initials refreshes. Restore and compaction change folderLock
// (the program's access lock of its data folder) to exclusive while they
// work and are refused while another process works on the folder; without
// a lock they take one of their own.
void RegisterMaintenanceCommands(MainWindow& mainWindow, FolderLock* folderLock = nullptr);
