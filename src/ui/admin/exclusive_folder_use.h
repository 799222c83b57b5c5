#pragma once
// The data folder held exclusively for work that no other process may see
// half done (a restore, a compaction, a change of the database password): the
// program's own access lock changed to exclusive, and back to shared when the
// work ends, or a lock of its own when the program holds none.

#include "core/common/outcome.h"
#include "core/state/folder_access.h"

class ExclusiveFolderUse {
public:
    explicit ExclusiveFolderUse(FolderLock* programLock) : programLock_(programLock) {}
    ~ExclusiveFolderUse() { giveBack(); }
    ExclusiveFolderUse(const ExclusiveFolderUse&) = delete;
    ExclusiveFolderUse& operator=(const ExclusiveFolderUse&) = delete;

    // Waits a few seconds for the others; refused with the lock's message naming them.
    Outcome take();
    // Back to what the program held before (shared), or the own lock let go.
    void giveBack();

private:
    FolderLock* programLock_;
    FolderLock ownLock_;
    bool changed_ = false;
};
