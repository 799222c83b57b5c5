#pragma once
class MainWindow;

// Wires the shell's own windows to the main window's commands: the welcome
// page, company data, personal settings, password change and the about box.
void RegisterShellDialogs(MainWindow& mainWindow);
