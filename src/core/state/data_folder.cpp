/*
 * Settles which folder the program works in and makes it usable. ChooseDataFolder only looks at
 * the disk; PrepareDataFolder creates the folder, tests it, fills in missing entries and then
 * brings the print styles up to date. Copies are built under a work name and renamed at the end,
 * so an interrupted copy is not mistaken for a finished one. LockDataFolder keeps its file inside
 * the folder, which therefore has to exist first. No state is shared in memory: what lies on disk
 * decides what the next start does.
 */
#include "core/state/data_folder.h"

#include "core/db/database_files.h"
#include "core/state/delivered_styles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

QString FolderMessage(const QString& folder, const QString& reason)
{
    // Both values go into one arg call, so a "%2" inside a folder name is not taken for the second
    // placeholder.
    return QStringLiteral("数据文件夹不能使用：%1\n%2").arg(QDir::toNativeSeparators(folder), reason);
}

bool HasDatabases(const QString& folder)
{
    // All three files must be there. A program folder holding two of them does not count as a
    // working folder.
    return QFileInfo(DataDatabasePath(folder)).isFile() && QFileInfo(GridDatabasePath(folder)).isFile()
        && QFileInfo(UpdateDatabasePath(folder)).isFile();
}

// Copies one file byte for byte; a short write (a full disk) is a failure.
bool CopyFile(const QString& from, const QString& to, QString& error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return false;
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = target.errorString();
        return false;
    }
    // Blocks of 1 MiB keep a large database out of memory: a file of 2.5 MiB takes three reads,
    // the last of 0.5 MiB.
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            error = source.errorString();
            return false;
        }
        if (target.write(block) != block.size()) {
            error = target.errorString();
            return false;
        }
    }
    // Writes are buffered, so a full disk may show up only here. close() ignores errors of its own
    // flush, hence the explicit one before it.
    if (!target.flush()) {
        error = target.errorString();
        return false;
    }
    target.close();
    if (target.error() != QFileDevice::NoError) {
        error = target.errorString();
        return false;
    }
    return true;
}

// Copies a file or a whole folder to `to`, which does not exist yet.
bool CopyEntry(const QFileInfo& from, const QString& to, QString& error)
{
    if (!from.isDir())
        return CopyFile(from.filePath(), to, error);
    if (!QDir().mkpath(to)) {
        error = QStringLiteral("不能创建文件夹 %1").arg(QDir::toNativeSeparators(to));
        return false;
    }
    const QDir source(from.filePath());
    // Hidden entries are asked for explicitly; without that flag dot files would be missing from
    // the copy.
    const QFileInfoList entries =
        source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (!CopyEntry(entry, QDir(to).filePath(entry.fileName()), error))
            return false;
    return true;
}

void RemoveEntry(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder counts as a folder too. Testing for the link removes the link itself and
    // leaves the folder it points to alone.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

QString ChooseDataFolder(const QString& explicitFolder, const QString& programDir, const QString& userFolder)
{
    // A relative folder is resolved against the current directory. The named folder wins even when
    // it holds no databases yet.
    if (!explicitFolder.isEmpty())
        return QDir::cleanPath(QDir(explicitFolder).absolutePath());
    if (HasDatabases(programDir))
        return QDir::cleanPath(programDir);
    return QDir::cleanPath(userFolder);
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Veltrim");
}

QString DeliveredFolder(const QString& programDir)
{
    // cleanPath works on the text alone: "/usr/bin/../share/veltrim" becomes "/usr/share/veltrim",
    // whether or not it exists.
    return QDir::cleanPath(programDir + QStringLiteral("/../share/veltrim"));
}

QString SharedFolder(const QString& programDir)
{
    const QString delivered = DeliveredFolder(programDir);
    return QFileInfo(delivered).isDir() ? delivered : QDir::cleanPath(programDir);
}

QStringList CopiedDeliveredEntries()
{
    // Only the file names are wanted, so the path functions get an empty folder and fileName()
    // drops whatever leads up to the name.
    return {QFileInfo(DataDatabasePath(QString())).fileName(), QFileInfo(GridDatabasePath(QString())).fileName(),
            QStringLiteral("Print")};
}

Outcome PrepareDataFolder(const QString& dataFolder, const QString& deliveredFolder)
{
    const QFileInfo folderInfo(dataFolder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return Outcome::failed(FolderMessage(dataFolder, QStringLiteral("这是一个文件，不是文件夹。")));
    if (!folderInfo.exists() && !QDir().mkpath(dataFolder))
        return Outcome::failed(FolderMessage(dataFolder, QStringLiteral("不能创建该文件夹（没有写入权限或磁盘不可用）。")));

    // Nothing may be written where the user cannot write: prove it before copying.
    {
        QSaveFile probe(QDir(dataFolder).filePath(QStringLiteral(".veltrim-write-test")));
        // With the fallback off, QSaveFile must create a temporary file here and rename it, the
        // same rights the later copying needs. Otherwise it could write straight into an existing
        // file and prove less.
        probe.setDirectWriteFallback(false);
        if (!probe.open(QIODevice::WriteOnly) || probe.write("ok", 2) != 2 || !probe.commit())
            return Outcome::failed(FolderMessage(dataFolder, QStringLiteral("该文件夹不能写入（只读或磁盘已满）。")));
        QFile::remove(QDir(dataFolder).filePath(QStringLiteral(".veltrim-write-test")));
    }

    // Canonical paths see through links and "..", so a data folder that is the delivered folder
    // under another spelling is not copied into itself.
    if (deliveredFolder.isEmpty() || !QFileInfo(deliveredFolder).isDir()
        || QFileInfo(deliveredFolder).canonicalFilePath() == QFileInfo(dataFolder).canonicalFilePath())
        return Outcome::ok();

    const QDir delivered(deliveredFolder);
    int copied = 0;
    for (const QString& name : CopiedDeliveredEntries()) {
        const QFileInfo entry(delivered.filePath(name));
        if (!entry.exists())
            continue;
        const QString target = QDir(dataFolder).filePath(entry.fileName());
        // exists() follows links and is false for a dangling one. The second test leaves such a
        // link of the user's in place.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // The work name, such as "Print.part-1a2b3c4d", lies beside the target so that the rename
        // stays within one folder.
        const QString work = target + QStringLiteral(".part-")
            + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QString error;
        if (!CopyEntry(entry, work, error) || !QDir().rename(work, target)) {
            RemoveEntry(work);
            // CopyEntry fills error when it fails, so an empty text here means that the rename
            // failed. Entries finished earlier in the loop stay, and the next start copies only
            // what is still lacking.
            if (error.isEmpty())
                error = QStringLiteral("不能改名为 %1").arg(QDir::toNativeSeparators(target));
            return Outcome::failed(FolderMessage(
                dataFolder, QStringLiteral("复制“%1”失败（磁盘已满或没有写入权限）：%2").arg(entry.fileName(), error)));
        }
        ++copied;
    }
    // A style that cannot follow now keeps the user's copy and follows at a later start.
    const Outcome followed =
        FollowDeliveredStyles(QDir(dataFolder).filePath(QStringLiteral("Print")), delivered.filePath(QStringLiteral("Print")));
    // On a first start the copied styles equal the delivered ones, so following reports nothing to
    // do, yet the copies make this ok. With no copies, a failure to follow ends as nothing to do,
    // not as failed.
    return copied > 0 || followed.isOk() ? Outcome::ok() : Outcome::nothingToDo();
}

std::unique_ptr<QLockFile> LockDataFolder(const QString& dataFolder)
{
    auto lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(QStringLiteral("veltrim.lock")));
    // The lock names its process: one left by a killed program is taken over.
    lock->setStaleLockTime(0);
    // A stale time of 0 turns off expiry by age, so a program running for days keeps its lock.
    // tryLock(0) answers at once instead of waiting for the holder.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}
