#pragma once
class TFrm_Main;

// Wires the shell's own windows to the main window's commands: the welcome
// page, company data, personal settings, password change and the about box.
void RegisterShellDialogs(TFrm_Main& mainWindow);
