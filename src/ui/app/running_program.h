#pragma once
// One program per data folder. The running program listens on a local
// socket named after its folder; a second start on that folder asks it to
// bring its window to the front, and ends.

#include <QObject>
#include <QString>

class QLocalServer;

// The socket of the program on dataFolder: one for every spelling of the
// folder, in the user's runtime folder (else the temporary folder, named
// with the user's id), reachable by the user only.
QString RunningProgramSocket(const QString& dataFolder);

// Asks the program running on dataFolder to show its window. True when it
// answered within timeoutMs.
bool AskRunningProgramToShow(const QString& dataFolder, int timeoutMs = 5000);

// Un-minimises and raises the program's windows and activates the one that
// takes input: the modal dialog when one is open, else the main window.
void BringProgramToFront();

// Answers a second start while it lives.
class RunningProgramListener : public QObject {
public:
    explicit RunningProgramListener(const QString& dataFolder, QObject* parent = nullptr);
    bool isListening() const;

private:
    void answer();

    QLocalServer* server_;
};
