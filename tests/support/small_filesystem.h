#pragma once
// A folder on a filesystem of its own, for tests of a full disk and of a
// read-only folder: a tmpfs of a given size mounted in a temporary folder,
// optionally read only. Mounting needs the right to mount (root in the test
// machines); available() says whether it worked, so a test can skip.

#include <QString>
#include <QTemporaryDir>

class SmallFilesystem {
public:
    enum class Access { ReadWrite, ReadOnly };
    SmallFilesystem(qint64 sizeBytes, Access access = Access::ReadWrite);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool available() const { return mounted_; }
    QString path() const { return dir_.path(); }
    // Why the mount failed (for the skip message).
    QString problem() const { return problem_; }

    // Gives the filesystem a new size (false when the remount failed).
    bool resize(qint64 sizeBytes) const;

    // Makes the mounted filesystem read only (false when the remount failed,
    // for example while a file on it is open for writing).
    bool makeReadOnly() const;

    // Fills the free space with a file of filler (the disk is then full).
    void fill() const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString problem_;
};
