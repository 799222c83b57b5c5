#pragma once
// The program start: state, file checks, database check, main window, message loop.

class TFrm_Main;

// Gives the main window every command's window or handler.
void RegisterProgramCommands(TFrm_Main& mainWindow);

int StartUp(int argc, char** argv);
