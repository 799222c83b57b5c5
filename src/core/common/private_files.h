#pragma once
// The data folder holds receipts, customers and the operators' password
// hashes: nobody but its user may read it, whatever the umask of the session.
//
// Each program sets the process's file-creation mask at its start, so that
// every file and folder it or the database engine creates (databases, their
// WAL and shared-memory files, backups, error logs, the lock, exports) is the
// user's alone: files 0600, folders 0700. A folder made readable by others
// earlier is tightened when the program starts on it.

#include <QFile>
#include <QString>

// Sets the file-creation mask to 077 and remembers the one the process had.
// Does nothing on systems without one.
void KeepNewFilesPrivate();

// While one exists, files are created with the mask the process started with:
// for programs started from here (an updater, the calculator), whose files are
// not ours to restrict.
class StartingFileMask {
public:
    StartingFileMask();
    ~StartingFileMask();
    StartingFileMask(const StartingFileMask&) = delete;
    StartingFileMask& operator=(const StartingFileMask&) = delete;

private:
    unsigned previous_;
};

// The permissions of an ordinary new file under the current mask (0600 once
// KeepNewFilesPrivate ran): for writers that create files under a private
// temporary name and give them their final permissions themselves.
QFile::Permissions NewFilePermissions();

// The error-log code of the line MakeFolderPrivate answers.
inline const QString kFolderTightenedCode = QStringLiteral("S_10001");

// When folder may be read or entered by others, makes it and everything below
// it the user's alone (folders 0700, files 0600) and answers a line for the
// error log saying what was done; answers nothing when it already was private
// (or the system has no such modes). Symbolic links are not followed.
QString MakeFolderPrivate(const QString& folder);
