/*
 * Guards a data folder with a kernel file lock, shared or exclusive, and keeps one small text file
 * per holder so that a refusal can name who is in the way. FolderLock::acquire opens the lock
 * file, polls through LockWithin and TryLock, and only then writes the holder line; change
 * converts the lock on the same descriptor; release undoes both. The lock alone decides who gets
 * in: the holder files feed only the message, and a missing one costs no protection.
 */
#include "core/state/folder_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Also the most by which a wait normally overshoots, because the deadline is checked between
// sleeps.
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

QString LockFilePath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("veltrim.access")); }
QString HoldersFolder(const QString& folder) { return QDir(folder).filePath(QStringLiteral("veltrim.holders")); }

enum class Attempt { Taken, Busy, Unsupported };

// One try for an open-file-description lock on the whole file.
Attempt TryLock(int fd, FolderAccess access)
{
    struct flock request {};
    request.l_type = access == FolderAccess::Exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;
    // Start 0 with length 0 covers the file to its end however long it grows, so an empty lock
    // file works. l_pid has to be 0 for open-file-description locks, or the kernel rejects the
    // request.
    request.l_start = 0;
    request.l_len = 0;
    request.l_pid = 0;
    if (fcntl(fd, F_OFD_SETLK, &request) == 0)
        return Attempt::Taken;
    // An interrupted call is counted as busy, so it is tried again instead of being taken for a
    // file system without locks.
    if (errno == EAGAIN || errno == EACCES || errno == EINTR)
        return Attempt::Busy;
    return Attempt::Unsupported;
}

// Tries until the lock is taken or wait has passed.
Attempt LockWithin(int fd, FolderAccess access, std::chrono::milliseconds wait)
{
    // The steady clock keeps the wait right when the system time is changed. At least one try is
    // made, even with a wait of 0. With 120 ms the tries fall at about 0, 50, 100 and 150 ms, and
    // the last one ends the loop.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const Attempt attempt = TryLock(fd, access);
        if (attempt != Attempt::Busy || std::chrono::steady_clock::now() >= deadline)
            return attempt;
        std::this_thread::sleep_for(kRetryInterval);
    }
}

bool ProcessAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
    // belongs to another user. Zero and negative numbers must be kept out, because kill takes them
    // as process groups.
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString UnsupportedText(const QString& folder)
{
    return QStringLiteral("数据文件夹所在的文件系统不支持文件锁，多个程序同时使用会损坏数据，不能在此使用：%1")
        .arg(QDir::toNativeSeparators(folder));
}

QString InUseText(const QString& folder, const QString& ownHolderFile)
{
    // The list can be empty although the lock is taken: a holder writes its line only after it has
    // the lock, and writing may fail.
    const QStringList holders = FolderHolders(folder, ownHolderFile);
    return kFolderInUseText + QStringLiteral("\n占用者：")
        + (holders.isEmpty() ? QStringLiteral("未知程序") : holders.join(QStringLiteral("、")));
}

// Writes the holder line of this process; its path, empty when it could not
// be written (the lock still holds; only the refusal text of others is poorer).
QString WriteHolderLine(const QString& folder, const QString& holder)
{
    // The serial keeps several locks of one process apart, as in "4711-1" and "4711-2";
    // FolderHolders reads the process number back from the part before the dash.
    static std::atomic<int> serial{0};
    const QString dir = HoldersFolder(folder);
    if (!QDir().mkpath(dir))
        return {};
    const QString path = QDir(dir).filePath(QStringLiteral("%1-%2").arg(getpid()).arg(++serial));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(holder.toUtf8());
    return file.commit() ? path : QString();
}

} // namespace

QStringList FolderHolders(const QString& dataFolder, const QString& exceptHolderFile)
{
    // Only the file name is compared, so a different spelling of the folder path does not matter.
    // An empty argument gives an empty name, and nothing is left out.
    const QString except = QFileInfo(exceptHolderFile).fileName();
    QStringList lines;
    const QDir dir(HoldersFolder(dataFolder));
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files, QDir::Name)) {
        // A name that does not start with a number gives 0, which ProcessAlive rejects, so such a
        // file is removed like the line of a dead process.
        const qint64 pid = entry.fileName().section(u'-', 0, 0).toLongLong();
        if (!ProcessAlive(pid)) {
            QFile::remove(entry.filePath());
            continue;
        }
        if (!except.isEmpty() && entry.fileName() == except)
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString holder = QString::fromUtf8(file.read(512)).trimmed();
        lines << QStringLiteral("%1（进程 %2）").arg(holder.isEmpty() ? QStringLiteral("未知程序") : holder).arg(pid);
    }
    // A process holding two locks under the same holder text would otherwise be named twice.
    lines.removeDuplicates();
    return lines;
}

FolderLock::~FolderLock() { release(); }

// The source is left with descriptor -1, so its destructor neither closes the lock nor removes the
// holder file that now belong to this object.
FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), access_(other.access_), folder_(std::move(other.folder_)),
      holderFile_(std::move(other.holderFile_))
{
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    // Without this test, assigning an object to itself would release its own lock.
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        access_ = other.access_;
        folder_ = std::move(other.folder_);
        holderFile_ = std::move(other.holderFile_);
    }
    return *this;
}

Outcome FolderLock::acquire(const QString& dataFolder, FolderAccess access, const QString& holder,
                            std::chrono::milliseconds wait, FolderLock& lock)
{
    // A lock already in this object is given up first, so after a failed or refused acquire the
    // object holds nothing.
    lock.release();
    const QByteArray path = QFile::encodeName(LockFilePath(dataFolder));
    // Opened for reading and writing because a shared lock needs a readable descriptor and an
    // exclusive one a writable descriptor. O_CLOEXEC matters: a started program that inherited the
    // descriptor would keep the lock alive after release.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Outcome::failed(QStringLiteral("数据文件夹不能使用（不能写入锁文件）：%1")
                                   .arg(QDir::toNativeSeparators(dataFolder)));
    switch (LockWithin(fd, access, wait)) {
    case Attempt::Taken:
        break;
    case Attempt::Busy:
        ::close(fd);
        return Outcome::refused(InUseText(dataFolder, {}));
    case Attempt::Unsupported:
        ::close(fd);
        return Outcome::failed(UnsupportedText(dataFolder));
    }
    lock.fd_ = fd;
    lock.access_ = access;
    lock.folder_ = dataFolder;
    lock.holderFile_ = WriteHolderLine(dataFolder, holder);
    return Outcome::ok();
}

// Two shared holders that both ask for Exclusive block each other until one gives way or its wait
// runs out. The holder file is left as it is, since it does not record the kind of access.
Outcome FolderLock::change(FolderAccess access, std::chrono::milliseconds wait)
{
    if (fd_ < 0)
        return Outcome::failed(QStringLiteral("数据文件夹未锁定。"));
    if (access == access_)
        return Outcome::nothingToDo();
    // A conflicting request fails before the kernel touches the lock held,
    // so a refused change leaves the shared lock in place.
    switch (LockWithin(fd_, access, wait)) {
    case Attempt::Taken:
        access_ = access;
        return Outcome::ok();
    case Attempt::Busy:
        return Outcome::refused(InUseText(folder_, holderFile_));
    case Attempt::Unsupported:
        break;
    }
    return Outcome::failed(UnsupportedText(folder_));
}

void FolderLock::release()
{
    if (fd_ < 0)
        return;
    // The line goes while the lock is still held, so the next holder does not find this one
    // listed. Calling release again does nothing, because the descriptor is then -1.
    if (!holderFile_.isEmpty())
        QFile::remove(holderFile_);
    ::close(fd_); // the open-file-description lock goes with its last descriptor
    fd_ = -1;
    holderFile_.clear();
}
