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
    QPointer<QDialog> shown(&window);
    const Database db = App().database;
    RunInBackground([state, shown, db] {
        const Outcome opened = CheckDataDatabaseOpens(db);
        // The state is only touched on the user-interface thread.
        RunOnUiThread([&] {
            state->outcome = opened;
            state->done = true;
            if (!opened.isOk() && shown)
                shown->reject();
            if (state->waiting)
                state->waiting->quit();
        });
    });
    return DatabaseCheck(state);
}
