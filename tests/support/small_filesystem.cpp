/*
 * Mounts a tmpfs over a temporary folder and changes it later by remounting. mounted_ records
 * whether the first mount worked and guards resize(), makeReadOnly() and the unmount. fill() does
 * not look at it, so check available() before calling it.
 */
#include "support/small_filesystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

SmallFilesystem::SmallFilesystem(qint64 sizeBytes, Access access)
{
    const QByteArray target = QFile::encodeName(dir_.path());
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0777";
    const unsigned long flags = access == Access::ReadOnly ? MS_RDONLY : 0;
    if (::mount("tmpfs", target.constData(), "tmpfs", flags, options.constData()) == 0)
        mounted_ = true;
    else
        problem_ = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
}

SmallFilesystem::~SmallFilesystem()
{
    // Runs before dir_ removes its folder. MNT_DETACH takes the mount away even while a file on it
    // is open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool SmallFilesystem::resize(qint64 sizeBytes) const
{
    const QByteArray options = "size=" + QByteArray::number(sizeBytes);
    return mounted_
        && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_REMOUNT, options.constData()) == 0;
}

bool SmallFilesystem::makeReadOnly() const
{
    return mounted_
        && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallFilesystem::fill() const
{
    QFile filler(QDir(path()).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(4096, 'x');
    // Without flush() the block could sit in QFile's buffer and a full disk would go unnoticed.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}
