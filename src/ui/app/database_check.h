#pragma once
// The start's check that the data database opens, run on a thread of its own
// beside a window on its way to the screen: the key derivation of the first
// connection then costs the operator no wait. A database that does not open
// closes the window; the start asks for the outcome once the window is done.
// When the password is what keeps the file shut, the start asks for it
// (OpenWithAskedPassword) and shows the window again.

#include "core/common/outcome.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class Database;
class QDialog;
class QEventLoop;

inline constexpr int kDatabasePasswordTries = 3;
inline const QString kDatabasePasswordWrong = QStringLiteral("数据库密码不正确，不能打开数据文件！");

class DatabaseCheck {
public:
    struct State {
        bool done = false;
        Outcome outcome;
        bool wrongPassword = false;
        QEventLoop* waiting = nullptr;
    };
    DatabaseCheck(std::shared_ptr<State> state, std::shared_future<Outcome> result)
        : state_(std::move(state)), result_(std::move(result))
    {
    }
    // The check's outcome; waits for its end (events still run) if need be.
    Outcome outcome() const;
    // After outcome(): the file looks encrypted with another password.
    bool wrongPassword() const { return state_->wrongPassword; }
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

// Asks for the password of db's files (ask gets the question; nothing: the
// operator cancelled) and checks the data database with it, again after a
// wrong one, at most kDatabasePasswordTries times. Ok once it opens: db then
// keeps the typed password. Otherwise db keeps the password it had: nothing to
// do when cancelled, failed with kDatabasePasswordWrong after the last wrong
// try, or the check's failure when the file does not open for another reason.
using DatabasePasswordPrompt = std::function<std::optional<QString>(const QString& question)>;
Outcome OpenWithAskedPassword(const Database& db, const DatabasePasswordPrompt& ask);
