/*
 * Checks on another thread that the data database opens, while the user-interface thread goes on
 * handling events. CheckDatabaseBeside reports twice: through a state that belongs to the
 * user-interface thread and feeds outcome(), and through a future on which other threads can wait
 * by passedGate(). OpenWithAskedPassword repeats the check with typed passwords, each time under a
 * wait window.
 */
#include "ui/app/database_check.h"

#include "ui/state/app.h"
#include "core/state/startup_checks.h"
#include "ui/app/database_password_prompt.h"
#include "ui/common/background.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

// Call it on the user-interface thread. The local event loop lets the check's last step run, which
// fills the state and ends the loop; once done is set, further calls return at once.
Outcome DatabaseCheck::outcome() const
{
    if (!state_->done) {
        QEventLoop wait;
        state_->waiting = &wait;
        wait.exec();
        state_->waiting = nullptr;
    }
    return state_->outcome;
}

DatabaseCheck CheckDatabaseBeside(QDialog& window)
{
    auto state = std::make_shared<DatabaseCheck::State>();
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::shared_future<Outcome> result = promise->get_future().share();
    QPointer<QDialog> shown(&window);
    // Fetched before the task starts, so the worker uses its own handle and does not call App().
    const Database db = App().database;
    RunInBackground([state, promise, shown, db] {
        bool wrongPassword = false;
        const Outcome opened = CheckDataDatabaseOpens(db, &wrongPassword);
        // Set before the step on the user-interface thread, so a thread waiting in passedGate() is
        // released even while that thread is busy.
        promise->set_value(opened);
        // The state is only touched on the user-interface thread.
        RunOnUiThread([&] {
            state->outcome = opened;
            state->wrongPassword = wrongPassword;
            state->done = true;
            if (!opened.isOk() && shown)
                shown->done(QDialog::Rejected); // closed, not asked whether to leave
            if (state->waiting)
                state->waiting->quit();
        });
    });
    return DatabaseCheck(state, result);
}

namespace {

struct CheckResult {
    Outcome outcome;
    bool wrongPassword = false;
};

// The check on a thread of its own under the wait window; events run meanwhile.
CheckResult CheckUnderWaitWindow(const Database& db)
{
    auto result = std::make_shared<CheckResult>();
    QEventLoop wait;
    bool done = false;
    RunTask(
        nullptr, QStringLiteral("正在打开数据库，请稍候......"),
        [db, result] { result->outcome = CheckDataDatabaseOpens(db, &result->wrongPassword); },
        [&] {
            done = true;
            wait.quit();
        });
    // If the task has already ended, quit() came before exec() and had no effect; entering the
    // loop then would wait forever.
    if (!done)
        wait.exec();
    return *result;
}

} // namespace

// Three wrong passwords bring kDatabasePasswordQuestion once and kDatabasePasswordAgain twice.
// Every exit but success puts the earlier password back.
Outcome OpenWithAskedPassword(const Database& db, const DatabasePasswordPrompt& ask)
{
    const QString chosen = db.password();
    for (int attempt = 0; attempt < kDatabasePasswordTries; ++attempt) {
        const std::optional<QString> typed = ask(attempt == 0 ? kDatabasePasswordQuestion : kDatabasePasswordAgain);
        if (!typed) {
            db.setPassword(chosen);
            return Outcome::nothingToDo();
        }
        db.setPassword(*typed);
        const CheckResult checked = CheckUnderWaitWindow(db);
        if (checked.outcome.isOk())
            return checked.outcome;
        // Another password would not help against a different failure, so the remaining tries are
        // dropped.
        if (!checked.wrongPassword) {
            db.setPassword(chosen);
            return checked.outcome;
        }
    }
    db.setPassword(chosen);
    return Outcome::failed(kDatabasePasswordWrong);
}
