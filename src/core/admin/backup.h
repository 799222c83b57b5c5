#pragma once
// Backup, restore and compaction of the data database. (The grid layout and
// upgrade-script databases are delivered files and are not backed up.)
//
// Every copy of the data database is taken with SQLite's online backup: a
// connection reads one consistent snapshot of the live database (WAL
// included, whatever other connections are writing) and writes it into a new
// file keyed with the database password. The copy is first written under a
// work name beside its target and then renamed over it, so a target name never
// holds a half-written file.
//
// Backup files end in "_data.bak" and carry the kind, the operator and the
// moment (yyyyMMdd_HHmmss); a name already taken gets "_2", "_3" ... so no
// backup ever replaces another. The exit backups, the pre-restore and
// pre-compaction copies and veltrim-cli's scheduled ones (自动备份) live in
// "自动备份数据" below the data folder; the manual one goes wherever the operator
// chooses. After each backup the folder keeps the newest N of its kind (any
// operator; older names with the date alone are counted too) and removes the rest.
//
// On a server (db.onServer()) the same entry points dump and restore the
// server's database with its client tools (core/admin/server_backup.h):
// backups are named and kept the same way but end in "_server.dump"; the
// compaction is VACUUM (ANALYZE). They reach the server with the login given
// (the program's App().server); without one, with the handle's address and
// libpq's own password lookup.
//
// All functions here run without windows and return what the caller shows.

#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/server_login.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Texts shown by the backup windows.
inline const QString kBackupSucceeded = QStringLiteral("备份成功！");
inline const QString kManualBackupFailed = QStringLiteral("备份失败！请检查所选位置是否可以写入。");
inline const QString kRestoreQuestion = QStringLiteral(
    "只能用于同一个版本的数据恢复，不同版本的数据不能恢复\n\n★★特别提醒：该功能不可用于数据升级★★\n\n"
    "数据更新将会覆盖现有所有数据，确定继续吗？");
inline const QString kRestoreSucceeded = QStringLiteral("恢复成功！系统将重启！");
inline const QString kRestoreFailed = QStringLiteral("恢复过程中出现异常！请退出系统再试一次。");
inline const QString kRestoreNotABackup = QStringLiteral(
    "所选文件不是本系统的有效备份数据（文件已损坏、不是数据库或密码不符），不能恢复！现有数据未做任何改动。");
// The refusal of a backup holding objects the program did not make (a
// trigger, a view, an extra column ...), with their names.
QString RestoreForeignObjectsText(const QStringList& objects);
inline const QString kCompactWaitText = QStringLiteral("正在压缩，请稍候......");
inline const QString kCompactSucceeded = QStringLiteral("压缩成功！");
inline const QString kCompactFailed = QStringLiteral("压缩失败！");

// Filter of the save and open dialogs (Qt's form of "*.bak|*.BAK").
inline const QString kBackupFileFilter = QStringLiteral("*.bak (*.bak *.BAK)");
// The filter for the backups of an engine: kBackupFileFilter, or the server's dumps.
QString BackupFileFilter(StorageEngine engine);
// What a restore on a server says when the copy of the data it would replace
// could not be made.
inline const QString kServerRestoreNotStarted =
    QStringLiteral("恢复前未能备份现有数据，没有恢复，现有数据未做任何改动。");

// appDir + "/自动备份数据".
QString BackupFolder(const QString& appDir);

// The kinds of backup, each kept to its own count.
enum class BackupKind { Exit, Manual, Scheduled, PreRestore, PreCompact, PrePasswordChange, PreUpgrade };
// "退出备份", "手动备份", "自动备份", "恢复前备份", "压缩前备份", "改密前备份", "升级前备份".
QString BackupKindText(BackupKind kind);
// versionText + "_" + operator + "_" + kind + "_" + yyyyMMdd_HHmmss + "_data.bak"
// ("_server.dump" for a server's).
QString BackupFileName(BackupKind kind, const QString& operatorName, const QDateTime& moment,
                       StorageEngine engine = StorageEngine::Embedded);

// The exit backup's name (退出备份).
QString AutoBackupFileName(const QString& operatorName, const QDateTime& moment);
// The suggested name of a manual backup (手动备份) of an engine's data.
QString ManualBackupFileName(const QString& operatorName, const QDateTime& moment,
                             StorageEngine engine = StorageEngine::Embedded);
// Copy made before a compaction, in the backup folder.
QString CompactBackupFileName(const QString& operatorName, const QDateTime& moment);
// Copy of the database a restore replaced, in the backup folder.
QString ReplacedDatabaseFileName(const QString& operatorName, const QDateTime& moment);

// A path in folder for name that no file holds yet: "_2", "_3" ... before
// "_data.bak" (or "_server.dump") when it is taken.
QString FreeBackupPath(const QString& folder, const QString& name);

// At least this many of each kind are kept unless a smaller count is asked for.
inline constexpr int kDefaultBackupsKept = 30;
// Removes all but the newest `keep` backups of kind in folder (any operator,
// this version's names and the older date-only ones) of engine; returns how
// many went. Other files (the other engine's too) are never touched; keep below
// 1 removes nothing.
int PruneBackups(const QString& folder, BackupKind kind, int keep, StorageEngine engine = StorageEngine::Embedded);

// What a killed backup or restore left in the data folder: "*.writing" in the
// backup folder and "*.restoring" beside the data database (with their
// sidecars). Only to be called while no other process works on the folder.
void RemoveBackupLeftovers(const QString& appDir);
class FolderLock;
// At a start: the leftovers go when the held folder lock can become exclusive
// at once (nobody else works on the folder: their files could be in the
// making); the lock is then given back as it was.
void RemoveBackupLeftoversWhenAlone(FolderLock& lock, const QString& appDir);

// Writes a consistent copy of the live data database to target, replacing a
// file of that name: on a server a pg_dump of its database (ServerBackupRefused
// when that is refused or fails). Throws DbError or std::runtime_error; on
// failure target is left as it was.
void BackupDataDatabase(const Database& db, const QString& target, const ServerLogin& server = {});

// A server backup that pg_dump refused or could not make, with what to tell.
struct ServerBackupRefused : std::runtime_error {
    explicit ServerBackupRefused(const Outcome& why);
    Outcome outcome;
};

// A new backup of kind for the operator and that moment in the backup folder,
// then the folder keeps the newest `keep` of that kind; returns the file
// written. Throws DbError or std::runtime_error.
QString BackupIntoFolder(const Database& db, BackupKind kind, const QString& operatorName, const QDateTime& moment, int keep,
                         const ServerLogin& server = {});

// The backup of every exit (run by the shutdown on its background thread):
// a new exit file of the operator and that moment, then the folder keeps the
// newest `keep` exit backups. Never throws; ok with the file written put in
// *written (when given), or failed with the technical cause (nothing is shown
// to the operator).
Outcome AutoBackup(const Database& db, const QString& operatorName, const QDateTime& moment = QDateTime::currentDateTime(),
                   QString* written = nullptr, int keep = kDefaultBackupsKept, const ServerLogin& server = {});

// Backup to the file the operator chose: ok with kBackupSucceeded when the copy
// was made (then that folder keeps the newest `keep` manual backups), failed
// with kManualBackupFailed when not, nothing to do without a file. On a
// server: refused (no client tools) or failed with the server's reason.
Outcome ManualBackup(const Database& db, const QString& target, int keep = kDefaultBackupsKept,
                     const ServerLogin& server = {});

struct [[nodiscard]] RestoreResult {
    // True when the data database was replaced: show message, then restart the program.
    bool restored = false;
    // What to show: kRestoreSucceeded, kRestoreNotABackup, RestoreForeignObjectsText, kRestoreFailed, or
    // empty when the chosen file does not exist (passed over without a message).
    QString message;
    // Where the database that was replaced has been kept.
    QString replacedCopy;
    // Technical cause of a refusal or failure (never contains the password).
    QString detail;
    // The file did not open with the password tried: it may be a backup made
    // with another database password (ask for it and restore again).
    bool passwordMayDiffer = false;
};

// Puts the backup file in place of the data database. The file is first
// copied into a work file beside the data database and checked there: it must
// open with the database password, pass SQLite's integrity check, hold the
// settings table of a data database and nothing but the objects the program's
// scripts create; otherwise the restore is refused and the live database is
// not touched. Then the live database is copied into the
// backup folder (ReplacedDatabaseFileName), the pool's idle connections are
// closed, stale -wal/-shm files removed and the work file renamed over the
// data database in one step.
//
// backupPassword is the backup's own password when it was made with another
// one than the current: the work file is then opened with it and rekeyed to
// the current password before it is checked, so the restored database opens
// as the other two files do. Empty: the backup has the current password.
//
// On a server: the dump is checked (CheckServerBackup; its refusal is the
// message), the server's database is dumped into the backup folder
// (ReplacedDatabaseFileName; kServerRestoreNotStarted with the cause when that
// fails) and the dump restored with pg_restore in one transaction.
// backupPassword has no meaning there.
RestoreResult RestoreDataDatabase(const Database& db, const QString& backupFile, const QString& operatorName,
                                  const QDateTime& now = QDateTime::currentDateTime(),
                                  int keep = kDefaultBackupsKept, const QString& backupPassword = {},
                                  const ServerLogin& server = {});

// Compaction (run on a background thread while the main window is disabled):
// a backup into the backup folder first (CompactBackupFileName), then VACUUM,
// which rebuilds the file through a temporary copy inside one transaction, and
// a checkpoint that hands the freed space back. Ok with kCompactSucceeded or
// failed with kCompactFailed; when the backup cannot be made nothing is compacted.
// On a server: the dump into the backup folder, then VACUUM (ANALYZE); the
// text index is the files' own and is left out.
Outcome CompactDataDatabase(const Database& db, const QString& operatorName, const QDateTime& moment = QDateTime::currentDateTime(),
                            int keep = kDefaultBackupsKept, const ServerLogin& server = {});
