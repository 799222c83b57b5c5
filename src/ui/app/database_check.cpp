#include "ui/app/database_check.h"

#include "core/state/app_state.h"
#include "core/state/startup_checks.h"
#include "ui/common/background.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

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
    const Database db = App().database;
    RunInBackground([state, promise, shown, db] {
        const Outcome opened = CheckDataDatabaseOpens(db);
        promise->set_value(opened);
        // The state is only touched on the user-interface thread.
        RunOnUiThread([&] {
            state->outcome = opened;
            state->done = true;
            if (!opened.isOk() && shown)
                shown->done(QDialog::Rejected); // closed, not asked whether to leave
            if (state->waiting)
                state->waiting->quit();
        });
    });
    return DatabaseCheck(state, result);
}
