#include "ui/common/stored_data_watcher.h"

#include "core/db/connection.h"
#include "core/db/database.h"
#include "ui/common/background.h"
#include "ui/common/ui_texts.h"
#include "ui/common/wait_window.h"
#include "ui/state/app.h"

#include <QApplication>
#include <QWidget>

StoredDataWatcher::StoredDataWatcher(QWidget* window, std::function<bool()> ready)
    : QObject(window)
    , window_(window)
    , ready_(std::move(ready))
{
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, &StoredDataWatcher::check);
    timer_.start();
    // The count the window's first load is compared with, read before it starts.
    read(true);
}

bool StoredDataWatcher::mayRead() const
{
    if (reading_ || !window_ || !window_->isVisible() || InputBlockedByTask())
        return false;
    // A modal window of its own (a dialog the window opened) or of another
    // kind holds the user's attention: the list stays as it is meanwhile.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window_->window())
        return false;
    return !ready_ || ready_();
}

void StoredDataWatcher::check()
{
    if (mayRead())
        read(false);
}

void StoredDataWatcher::read(bool baseline)
{
    reading_ = true;
    const Database db = App().database;
    auto counter = std::make_shared<std::optional<quint64>>();
    auto failure = std::make_shared<QString>();
    QPointer<StoredDataWatcher> self(this);
    RunUnseen(
        [db, counter, failure, firstFailure = !retry_] {
            try {
                *counter = db.dataChangeCounter();
            } catch (const std::exception& e) {
                const QString fault = StorageFaultText(e);
                *failure = fault.isEmpty() ? kLoadFailedText : fault;
                // Once while it lasts, not at every tick.
                if (firstFailure)
                    db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()));
            }
        },
        [self, counter, failure, baseline] {
            if (self)
                self->answer(*counter, *failure, baseline);
        });
}

void StoredDataWatcher::answer(std::optional<quint64> counter, const QString& failure, bool baseline)
{
    reading_ = false;
    if (!counter) {
        retry_ = true;
        emit unreachable(failure);
        return;
    }
    const bool moved = seen_ && *seen_ != *counter;
    seen_ = counter;
    if (baseline || !(moved || retry_))
        return;
    retry_ = false;
    emit changed();
}
