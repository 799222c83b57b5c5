#pragma once
// The access lock of a data folder: every process that works on the folder's
// databases (the program, each veltrim-cli command) holds it, shared for
// ordinary work (reading, saving, importing, printing, backing up) and
// exclusive for whatever replaces or rebuilds the database files (restore,
// compaction). A process that cannot have it waits a bounded time and is then
// refused with a message that names who holds the folder.
//
// The lock is an open-file-description lock on "veltrim.access" in the folder.
// It belongs to the descriptor that took it, not to the process: closing
// another descriptor of the file elsewhere in the process (a file dialog that
// reads the folder) cannot drop it, and the kernel lets it go when the process
// ends, killed or not, so a lock left by a dead process is never in the way.
// Each holder also writes a line naming itself into "veltrim.holders/" for
// the refusal text; lines of processes that are gone are ignored and removed.
//
// A folder on a file system without locks (some network mounts) fails: working
// there unguarded would risk the databases.

#include "core/common/outcome.h"

#include <QString>
#include <chrono>

enum class FolderAccess { Shared, Exclusive };

// The refusal when another process holds the folder; the holders follow it.
inline const QString kFolderInUseText = QStringLiteral("数据正在被其他程序使用，请稍后再试。");

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of dataFolder for access, waiting at most wait for
    // holders that conflict. holder says who takes it ("Veltrim 程序",
    // "veltrim-cli import"). Refused with kFolderInUseText and the holders
    // when the wait ran out; failed when the folder cannot be locked at all.
    static Outcome acquire(const QString& dataFolder, FolderAccess access, const QString& holder,
                           std::chrono::milliseconds wait, FolderLock& lock);

    bool held() const { return fd_ >= 0; }
    FolderAccess access() const { return access_; }
    // Changes a held lock to access (a restore of the running program asks for
    // Exclusive, then goes back to Shared), waiting at most wait; refused
    // names the holders, and the lock then stays as it was.
    Outcome change(FolderAccess access, std::chrono::milliseconds wait);
    void release();

private:
    int fd_ = -1;
    FolderAccess access_ = FolderAccess::Shared;
    QString folder_;
    QString holderFile_;
};

// Who holds dataFolder now, one line each ("veltrim-cli import（进程 4711）"),
// from the holders' own lines (but the line in exceptHolderFile, the asker's
// own); lines of processes that are gone are removed.
QStringList FolderHolders(const QString& dataFolder, const QString& exceptHolderFile = {});
