#pragma once
// The start's check that the data database opens, run on a thread of its own
// beside a window on its way to the screen: the key derivation of the first
// connection then costs the operator no wait. A database that does not open
// closes the window; the start asks for the outcome once the window is done.

#include "core/common/outcome.h"

#include <functional>
#include <future>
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
    DatabaseCheck(std::shared_ptr<State> state, std::shared_future<Outcome> result)
        : state_(std::move(state)), result_(std::move(result))
    {
    }
    // The check's outcome; waits for its end (events still run) if need be.
    Outcome outcome() const;
    // Whether the database opened and may be trusted, for work on another
    // thread that must not touch it otherwise; blocks until the check ends.
    std::function<bool()> passedGate() const
    {
        return [result = result_] { return result.get().isOk(); };
    }

private:
    std::shared_ptr<State> state_;
    std::shared_future<Outcome> result_;
};

// Starts the check of the application's data database beside window.
DatabaseCheck CheckDatabaseBeside(QDialog& window);
