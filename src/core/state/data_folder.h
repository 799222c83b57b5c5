#pragma once
// The one folder the program writes into: its three databases, backups,
// error logs, print styles, import results, the updater and the lock file.
//
// A program whose databases lie beside its executable (the development build,
// a copy carried on a stick) works in its own folder as it always has. An
// installed program finds its executable in a folder it may not write and
// works in a folder of the user's instead, which the first start fills with
// a copy of the delivered files. A folder named on the command line or in
// VELTRIM_DATA_DIR comes before both.

#include "core/common/outcome.h"

#include <QString>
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

// Makes dataFolder ready to work in: creates it when missing, copies every
// file and folder of deliveredFolder that it lacks (never overwriting what
// exists; each entry is copied under a work name and renamed when complete,
// so a failed copy leaves nothing under the final name) and proves the folder
// writable. deliveredFolder may be empty or missing when there is nothing to
// copy. Failed carries the message for the user, naming the folder.
Outcome PrepareDataFolder(const QString& dataFolder, const QString& deliveredFolder);

class QLockFile;

// The lock a program or a tool holds while it works on a data folder, so that
// two programs never run on one folder and a restore never replaces the
// database under a running program. Null when another process holds it or
// the lock file cannot be written.
std::unique_ptr<QLockFile> LockDataFolder(const QString& dataFolder);
