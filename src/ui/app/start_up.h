#pragma once
// The program start: state, file checks, database check, main window, message loop.
int StartUp(int argc, char** argv);
