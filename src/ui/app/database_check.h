#pragma once
// The start's check that the data database opens, run on a thread of its own
// beside a window on its way to the screen: the key derivation of the first
// connection then costs the operator no wait. A database that does not open
// closes the window; the start asks for the outcome once the window is done.

#include "core/common/outcome.h"

#include <memory>

class QDialog;
class QEventLoop;

class DatabaseCheck {
public:
    struct State {
        bool done = false;
        Outcome outcome;
        QEventLoop* waiting = nullptr;
    };
    explicit DatabaseCheck(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // The check's outcome; waits for its end (events still run) if need be.
    Outcome outcome() const;

private:
    std::shared_ptr<State> state_;
};

// Starts the check of the application's data database beside window.
DatabaseCheck CheckDatabaseBeside(QDialog& window);
