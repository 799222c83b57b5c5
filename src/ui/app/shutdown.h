#pragma once
class QWidget;

// The exit sequence: automatic backup and removal of the scratch folder on a
// background thread under the wait window, then the end of the message loop,
// then the downloaded updater when one is waiting.
void ShutDown(QWidget* mainWindow);
