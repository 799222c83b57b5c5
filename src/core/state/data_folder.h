#pragma once
// The one folder the program writes into: its three databases, backups,
// error logs, print styles, import results, the updater and the lock file.
//
// A program whose databases lie beside its executable (the development build,
// a copy carried on a stick) works in its own folder as it always has. An
// installed program finds its executable in a folder it may not write and
// works in a folder of the user's instead. The first start copies into it what
// becomes the user's own: the data and grid-layout databases and the print
// styles. Everything else the package delivers (templates, samples, welcome
// page, readme, change log, upgrade scripts) is read from the installation,
// so a newer package reaches every user. A folder named on the command line
// or in VELTRIM_DATA_DIR comes before both.

#include "core/common/outcome.h"

#include <QString>
#include <QStringList>
#include <memory>

// The environment variable that names a data folder.
inline constexpr char kDataFolderVariable[] = "VELTRIM_DATA_DIR";

// The folder to work in: explicitFolder when not empty; else programDir when
// the three databases lie there; else userFolder.
QString ChooseDataFolder(const QString& explicitFolder, const QString& programDir, const QString& userFolder);

// The user's data folder of an installed program: the generic per-user data
// location + "/Veltrim" (for example ~/.local/share/Veltrim).
QString UserDataFolder();

// Where an installed program keeps what it delivers (databases, print styles,
// templates, welcome page): programDir/../share/veltrim.
QString DeliveredFolder(const QString& programDir);

// Where the delivered files are read from: DeliveredFolder(programDir) when
// the program is installed, else programDir itself.
QString SharedFolder(const QString& programDir);

// The entries of the delivered folder that become the user's own and are
// copied into the data folder: the data and grid-layout databases, "Print".
QStringList CopiedDeliveredEntries();

// Makes dataFolder ready to work in: creates it when missing, proves it
// writable, copies the entries of CopiedDeliveredEntries() that it lacks from
// deliveredFolder (never overwriting what exists; each entry is copied under a
// work name and renamed when complete, so a failed copy leaves nothing under
// the final name), then lets the unedited print styles follow the delivered
// ones (FollowDeliveredStyles). deliveredFolder may be empty or missing when
// there is nothing to copy. Failed carries the message for the user, naming
// the folder.
Outcome PrepareDataFolder(const QString& dataFolder, const QString& deliveredFolder);

class QLockFile;

// The lock a program or a tool holds while it works on a data folder, so that
// two programs never run on one folder and a restore never replaces the
// database under a running program. Null when another process holds it or
// the lock file cannot be written.
std::unique_ptr<QLockFile> LockDataFolder(const QString& dataFolder);
