#pragma once
class QWidget;

// The exit sequence: automatic backup and removal of the scratch folder on a
// background thread under the wait window, then the end of the message loop,
// then the downloaded updater when one is waiting. The loop ends for sure:
// no window is asked again whether it may close.
void ShutDown(QWidget* mainWindow);

// True once ShutDown has begun (the main window then takes no close request).
bool ShutDownStarted();

// Ends the message loop so that the program starts again: the start-up code
// starts the new process once this one has let go of its single-instance
// lock, so exactly one program runs afterwards.
void EndForRestart();
bool RestartRequested();
