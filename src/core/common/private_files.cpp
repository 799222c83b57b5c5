/*
 * Closes new files and an existing folder tree to other users on Unix. The process-wide umask
 * covers new files: SetMask changes it and notes it in currentMask, which NewFilePermissions
 * reads. KeepNewFilesPrivate must run before a StartingFileMask exists, or that object applies the
 * default 022. MakeFolderPrivate works by chmod, whatever the mask.
 */
#include "core/common/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <atomic>
#include <mutex>

namespace {

#ifdef Q_OS_UNIX
constexpr mode_t kPrivateMask = 077;
mode_t startingMask = 022;
bool maskKept = false;
// The mask in force, as set here; read from the process once when nothing was set yet.
std::atomic<int> currentMask{-1};

// umask() can only be read by setting it, so a mask is swapped in and put back; the exchange
// leaves a value SetMask already stored.
mode_t CurrentMask()
{
    static std::once_flag read;
    std::call_once(read, [] {
        int expected = -1;
        const mode_t mask = ::umask(022);
        ::umask(mask);
        currentMask.compare_exchange_strong(expected, int(mask));
    });
    return mode_t(currentMask.load());
}

mode_t SetMask(mode_t mask)
{
    const mode_t previous = ::umask(mask);
    currentMask.store(int(mask));
    return previous;
}

// lstat describes a link itself, not its target; 0 means failure, which callers skip.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

bool Restrict(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
#endif

} // namespace

void KeepNewFilesPrivate()
{
#ifdef Q_OS_UNIX
    const mode_t previous = SetMask(kPrivateMask);
    // A second call would get 077 back as previous and lose the starting mask.
    if (!maskKept) {
        startingMask = previous;
        maskKept = true;
    }
#endif
}

StartingFileMask::StartingFileMask()
    : previous_(0)
{
#ifdef Q_OS_UNIX
    previous_ = SetMask(startingMask);
#endif
}

StartingFileMask::~StartingFileMask()
{
#ifdef Q_OS_UNIX
    SetMask(mode_t(previous_));
#endif
}

QFile::Permissions NewFilePermissions()
{
#ifdef Q_OS_UNIX
    // 0666 & ~077 gives 0600; a mask of 022 gives 0644.
    const mode_t mode = 0666 & ~CurrentMask();
    QFile::Permissions permissions;
    const std::pair<mode_t, QFile::Permissions> bits[] = {
        {S_IRUSR, QFile::ReadOwner | QFile::ReadUser}, {S_IWUSR, QFile::WriteOwner | QFile::WriteUser},
        {S_IRGRP, QFile::ReadGroup}, {S_IWGRP, QFile::WriteGroup}, {S_IROTH, QFile::ReadOther},
        {S_IWOTH, QFile::WriteOther}};
    for (const auto& [bit, permission] : bits)
        if (mode & bit)
            permissions |= permission;
    return permissions;
#else
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
        | QFile::ReadOther;
#endif
}

QString MakeFolderPrivate(const QString& folder)
{
#ifdef Q_OS_UNIX
    const mode_t mode = ModeOf(folder);
    // Only the top folder's mode is tested: if it is already closed, nothing below is looked at.
    if (!S_ISDIR(mode) || (mode & 077) == 0)
        return {};
    int tightened = 0, failed = 0;
    // Group and others lose every right; the user keeps the ones held.
    const auto tighten = [&](const QString& path) {
        const mode_t current = ModeOf(path);
        if (current == 0 || S_ISLNK(current) || (current & 077) == 0)
            return;
        // 0755 becomes 0700 and 0644 becomes 0600; chmod follows links, hence the link test above.
        if (Restrict(path, current & (S_ISVTX | S_IRWXU)))
            ++tightened;
        else
            ++failed;
    };
    // The top folder goes first, which shuts others out of the tree while the rest is worked
    // through.
    tighten(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        tighten(entries.next());
    QString line = QStringLiteral("数据文件夹 %1 原来允许其他用户读取（权限 %2），已改为只有本用户可以读写；改动 %3 项")
                       .arg(QDir::toNativeSeparators(folder), QString::number(mode & 0777, 8))
                       .arg(tightened);
    if (failed > 0)
        line += QStringLiteral("，%1 项未能改动").arg(failed);
    return line + QStringLiteral("。");
#else
    Q_UNUSED(folder);
    return {};
#endif
}
