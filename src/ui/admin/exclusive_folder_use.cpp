/*
 * Raises the program's own lock to exclusive when it is held, or else acquires a separate one, and
 * remembers a successful change so that giveBack can reverse it.
 */
#include "ui/admin/exclusive_folder_use.h"

#include "ui/state/app.h"

namespace {

constexpr std::chrono::seconds kExclusiveWait{3};

} // namespace

Outcome ExclusiveFolderUse::take()
{
    if (programLock_ && programLock_->held()) {
        Outcome changed = programLock_->change(FolderAccess::Exclusive, kExclusiveWait);
        changed_ = changed.isOk();
        return changed.kind() == Outcome::Kind::NothingToDo ? Outcome::ok() : changed;
    }
    return FolderLock::acquire(App().facts.appDir, FolderAccess::Exclusive, QStringLiteral("Veltrim 程序"),
                               kExclusiveWait, ownLock_);
}

void ExclusiveFolderUse::giveBack()
{
    if (changed_)
        (void)programLock_->change(FolderAccess::Shared, std::chrono::seconds(10));
    // Keeps a second call, such as the destructor's, from changing the program's lock again.
    changed_ = false;
    ownLock_.release();
}
