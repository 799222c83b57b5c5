#include "core/admin/backup.h"

#include "core/admin/database_rekey.h"
#include "core/admin/server_backup.h"
#include "core/admin/text_index_upkeep.h"

#include "core/common/file_names.h"

#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/known_schema.h"
#include "core/common/program_version.h"
#include "core/db/database.h"
#include "core/state/folder_access.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr int kBusyRetries = 200;     // backup steps retried while the source is busy
constexpr int kBusyRetryDelayMs = 50;

QString DataFile(const Database& db) { return DataDatabasePath(db.programFolder()); }

std::filesystem::path FsPath(const QString& file)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(file.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}

// The files SQLite keeps beside a database while it is open or after a crash.
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

void RemoveSidecars(const QString& file)
{
    for (const char* suffix : kSidecars)
        QFile::remove(file + QLatin1String(suffix));
}

void RemoveDatabaseFiles(const QString& file)
{
    QFile::remove(file);
    RemoveSidecars(file);
}

// Renames from over to in one step (replacing an existing file). Sidecars of
// the replaced file are removed first: a WAL left beside the new file would be
// replayed into it.
void ReplaceFile(const QString& from, const QString& to)
{
    RemoveSidecars(to);
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec)
        throw std::runtime_error("cannot rename " + from.toStdString() + " to " + to.toStdString() + ": "
                                 + ec.message());
}

// QFile::copy gives the copy the permissions of its source (a backup brought
// from elsewhere may be readable by all): copies in the data folder are the user's alone.
bool CopyPrivately(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

void CloseIdleConnections(const Database& db)
{
    db.closeIdle();
}

// Runs a native statement and returns the first column of every row.
QStringList PragmaRows(DbConnection& con, const char* sql)
{
    sqlite3* db = EmbeddedHandle(con);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw DbError(rc, msg);
    }
    QStringList rows;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(rc, msg);
    return rows;
}

// Moves every committed page of the WAL into the database file and empties the
// WAL. False when another connection kept it from finishing.
bool CheckpointTruncate(DbConnection& con)
{
    const QStringList rows = PragmaRows(con, "PRAGMA wal_checkpoint(TRUNCATE)");
    return !rows.isEmpty() && rows.first() == QLatin1String("0");
}

// Copies the database open on source into target with the online backup API:
// the copy is one snapshot of the source, keyed with the database password.
void OnlineCopy(DbConnection& source, const QString& target, const QString& password)
{
    const QString work = target + QStringLiteral(".writing");
    RemoveDatabaseFiles(work);
    try {
        {
            auto dest = DbConnection::open(work, password, DbConnection::OpenMode::Create);
            sqlite3_backup* backup = sqlite3_backup_init(EmbeddedHandle(*dest), "main", EmbeddedHandle(source), "main");
            if (!backup)
                throw DbError(sqlite3_errcode(EmbeddedHandle(*dest)), QString::fromUtf8(sqlite3_errmsg(EmbeddedHandle(*dest))));
            // All pages in one step: the source stays in one read transaction,
            // so concurrent commits can neither tear nor restart the copy.
            int rc = SQLITE_OK;
            for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(kBusyRetryDelayMs);
            }
            const int finished = sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE)
                throw DbError(rc, QStringLiteral("backup: ") + QString::fromUtf8(sqlite3_errstr(rc)));
            if (finished != SQLITE_OK)
                throw DbError(finished, QString::fromUtf8(sqlite3_errmsg(EmbeddedHandle(*dest))));
        }
        RemoveSidecars(work);
        ReplaceFile(work, target);
    } catch (...) {
        RemoveDatabaseFiles(work);
        throw;
    }
}

// Another connection holds the database: waiting may help, copying raw bytes would not be safe.
bool IsContention(const DbError& e)
{
    const int primary = e.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QDir EnsureBackupFolder(const QString& appDir)
{
    const QString folder = BackupFolder(appDir);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the backup folder " + folder.toStdString());
    return QDir(folder);
}

// A backup holding objects the program does not know.
struct ForeignObjectsFound : std::runtime_error {
    explicit ForeignObjectsFound(const QStringList& found)
        : std::runtime_error(ForeignObjectsText(found).toStdString()), objects(found) {}
    QStringList objects;
};

// Checks that file is a data database that opens with the password and holds
// only what the program's scripts make, and leaves it in WAL mode as the live
// database is.
void CheckDataDatabase(const QString& file, const QString& password)
{
    auto con = DbConnection::open(file, password);
    const QStringList problems = PragmaRows(*con, "PRAGMA integrity_check");
    if (problems != QStringList{QStringLiteral("ok")})
        throw DbError(SQLITE_CORRUPT, "integrity check: " + problems.join(QStringLiteral("; ")));
    con->scalar(QStringLiteral("select count(*) from xt_accountset"));
    if (const QStringList foreign = ForeignSchemaObjects(*con, DatabaseKind::Data); !foreign.isEmpty())
        throw ForeignObjectsFound(foreign);
    con->execScript(QStringLiteral("PRAGMA journal_mode=WAL"));
}

// Keeps a copy of the live data database before it is replaced; returns its
// path. A live database the online backup cannot read (a damaged file is the
// usual reason to restore) is kept as its raw bytes with its WAL, if any:
// that is all there is to keep of it, and the pool's connections are closed.
QString KeepReplacedDatabase(const Database& db, const QString& data, const QString& operatorName, const QDateTime& now)
{
    if (!QFileInfo::exists(data))
        return {};
    const QString keep = FreeBackupPath(EnsureBackupFolder(db.programFolder()).path(), ReplacedDatabaseFileName(operatorName, now));
    try {
        auto con = DbConnection::open(data, db.password());
        // With the WAL emptied nothing is lost when its file is removed below.
        if (!CheckpointTruncate(*con))
            throw DbError(SQLITE_BUSY, QStringLiteral("the data database is in use"));
        OnlineCopy(*con, keep, db.password());
    } catch (const DbError& e) {
        if (IsContention(e))
            throw;
        RemoveDatabaseFiles(keep);
        if (!CopyPrivately(data, keep))
            throw std::runtime_error("cannot keep a copy of the damaged data database");
        const QString wal = data + QStringLiteral("-wal");
        if (QFileInfo::exists(wal) && !CopyPrivately(wal, keep + QStringLiteral("-wal")))
            throw std::runtime_error("cannot keep the WAL of the damaged data database");
    }
    return keep;
}

constexpr char kBackupEnding[] = "_data.bak";
constexpr char kServerBackupEnding[] = "_server.dump";

QString BackupEnding(StorageEngine engine)
{
    return QLatin1String(engine == StorageEngine::Server ? kServerBackupEnding : kBackupEnding);
}

// The login the client tools reach the handle's server with: the one given,
// else the handle's own address (libpq then finds the password itself).
ServerLogin LoginFor(const Database& db, const ServerLogin& given)
{
    if (!given.uri.isEmpty())
        return given;
    return ServerLogin{db.pool().fileOf(Database::dataDefinition()), given.password};
}

// Newest first: by the moment in the name (date-only names count as the
// start of their day), then the "_N" of names taken twice, then the file time.
struct BackupOrder {
    QString stamp;
    int repeat = 1;
    QDateTime modified;
    QString path;
};

QString DetailOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

QString RestoreForeignObjectsText(const QStringList& objects)
{
    return QStringLiteral("备份文件包含未知的数据库对象：%1，已拒绝恢复。").arg(ForeignObjectsText(objects));
}

QString BackupFolder(const QString& appDir)
{
    return AppSubfolder(appDir, QStringLiteral("自动备份数据"));
}

QString BackupKindText(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Exit: return QStringLiteral("退出备份");
    case BackupKind::Manual: return QStringLiteral("手动备份");
    case BackupKind::Scheduled: return QStringLiteral("自动备份");
    case BackupKind::PreRestore: return QStringLiteral("恢复前备份");
    case BackupKind::PreCompact: return QStringLiteral("压缩前备份");
    case BackupKind::PrePasswordChange: return QStringLiteral("改密前备份");
    case BackupKind::PreUpgrade: return QStringLiteral("升级前备份");
    }
    return {};
}

QString BackupFileFilter(StorageEngine engine)
{
    return engine == StorageEngine::Server ? QStringLiteral("*.dump (*.dump *.DUMP)") : kBackupFileFilter;
}

ServerBackupRefused::ServerBackupRefused(const Outcome& why)
    : std::runtime_error(why.message().toStdString()), outcome(why)
{
}

QString BackupFileName(BackupKind kind, const QString& operatorName, const QDateTime& moment, StorageEngine engine)
{
    return ProgramVersionText(kProgramVersion) + "_" + FileNamePart(operatorName) + "_" + BackupKindText(kind) + "_"
        + moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) + BackupEnding(engine);
}

QString AutoBackupFileName(const QString& operatorName, const QDateTime& moment)
{
    return BackupFileName(BackupKind::Exit, operatorName, moment);
}

QString ManualBackupFileName(const QString& operatorName, const QDateTime& moment, StorageEngine engine)
{
    return BackupFileName(BackupKind::Manual, operatorName, moment, engine);
}

QString CompactBackupFileName(const QString& operatorName, const QDateTime& moment)
{
    return BackupFileName(BackupKind::PreCompact, operatorName, moment);
}

QString ReplacedDatabaseFileName(const QString& operatorName, const QDateTime& moment)
{
    return BackupFileName(BackupKind::PreRestore, operatorName, moment);
}

QString FreeBackupPath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString ending = name.endsWith(BackupEnding(StorageEngine::Server)) ? BackupEnding(StorageEngine::Server)
                                                                                : BackupEnding(StorageEngine::Embedded);
    QString candidate = dir.filePath(name);
    const QString stem = name.endsWith(ending) ? name.left(name.size() - ending.size()) : name;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(stem + "_" + QString::number(n) + (name.endsWith(ending) ? ending : QString()));
    return candidate;
}

int PruneBackups(const QString& folder, BackupKind kind, int keep, StorageEngine engine)
{
    if (keep < 1)
        return 0;
    // <version>_<operator>_<kind>_<yyyyMMdd[_HHmmss] or yyyyMMddHHmmss>[_N]_data.bak (or _server.dump)
    const QRegularExpression name(QStringLiteral("^[0-9.]+_.*_%1_(\\d{8})_?(\\d{6})?(?:_(\\d+))?%2$")
                                      .arg(QRegularExpression::escape(BackupKindText(kind)),
                                           QRegularExpression::escape(BackupEnding(engine))),
                                  QRegularExpression::CaseInsensitiveOption);
    QVector<BackupOrder> found;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file.fileName());
        if (!m.hasMatch())
            continue;
        const QString time = m.captured(2).isEmpty() ? QStringLiteral("000000") : m.captured(2);
        found.append({m.captured(1) + time, m.captured(3).isEmpty() ? 1 : m.captured(3).toInt(),
                      file.lastModified(), file.filePath()});
    }
    std::sort(found.begin(), found.end(), [](const BackupOrder& a, const BackupOrder& b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        if (a.repeat != b.repeat)
            return a.repeat > b.repeat;
        return a.modified > b.modified;
    });
    int removed = 0;
    for (qsizetype i = keep; i < found.size(); ++i) {
        RemoveDatabaseFiles(found[i].path);
        ++removed;
    }
    return removed;
}

void RemoveBackupLeftovers(const QString& appDir)
{
    const auto removeIn = [](const QString& folder, const QString& pattern) {
        for (const QFileInfo& file : QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden))
            QFile::remove(file.filePath());
    };
    for (const char* pattern : {"*.writing", "*.writing-wal", "*.writing-shm", "*.writing-journal", "*.dump.part"})
        removeIn(BackupFolder(appDir), QString::fromLatin1(pattern));
    RemoveDatabaseFiles(DataDatabasePath(appDir) + QStringLiteral(".restoring"));
}

void RemoveBackupLeftoversWhenAlone(FolderLock& lock, const QString& appDir)
{
    if (!lock.held())
        return;
    const FolderAccess was = lock.access();
    if (was != FolderAccess::Exclusive && !lock.change(FolderAccess::Exclusive, std::chrono::milliseconds(0)).isOk())
        return;
    RemoveBackupLeftovers(appDir);
    // Back to shared: a lock that gives up rights never waits for another process.
    if (was != FolderAccess::Exclusive)
        static_cast<void>(lock.change(was, std::chrono::seconds(10)));
}

void BackupDataDatabase(const Database& db, const QString& target, const ServerLogin& server)
{
    if (db.onServer()) {
        if (const Outcome dumped = BackupServer(LoginFor(db, server), target); !dumped.isOk())
            throw ServerBackupRefused(dumped);
        return;
    }
    // The program's own database files are never a backup target: replacing one
    // under its open connections would lose it.
    const QString chosen = QFileInfo(target).absoluteFilePath();
    const QString appDir = db.programFolder();
    for (const QString& own : {DataDatabasePath(appDir), GridDatabasePath(appDir), UpdateDatabasePath(appDir)})
        if (chosen.compare(QFileInfo(own).absoluteFilePath(), Qt::CaseInsensitive) == 0)
            throw std::runtime_error("a database file of the program cannot be a backup target");
    PooledConnection source = db.data();
    OnlineCopy(*source, target, db.password());
}

QString BackupIntoFolder(const Database& db, BackupKind kind, const QString& operatorName, const QDateTime& moment, int keep,
                         const ServerLogin& server)
{
    const QDir folder = EnsureBackupFolder(db.programFolder());
    const QString target = FreeBackupPath(folder.path(), BackupFileName(kind, operatorName, moment, db.engine()));
    BackupDataDatabase(db, target, server);
    PruneBackups(folder.path(), kind, keep, db.engine());
    return target;
}

Outcome AutoBackup(const Database& db, const QString& operatorName, const QDateTime& moment, QString* written, int keep,
                   const ServerLogin& server)
{
    try {
        const QString target = BackupIntoFolder(db, BackupKind::Exit, operatorName, moment, keep, server);
        if (written)
            *written = target;
        return Outcome::ok();
    } catch (const std::exception& e) {
        return Outcome::failed(DetailOf(e));
    } catch (...) {
        return Outcome::failed(QStringLiteral("unknown error"));
    }
}

Outcome ManualBackup(const Database& db, const QString& target, int keep, const ServerLogin& server)
{
    try {
        if (target.isEmpty())
            return Outcome::nothingToDo();
        BackupDataDatabase(db, target, server);
        PruneBackups(QFileInfo(target).path(), BackupKind::Manual, keep, db.engine());
        return Outcome::ok(kBackupSucceeded);
    } catch (const ServerBackupRefused& e) {
        return e.outcome;
    } catch (...) {
        return Outcome::failed(kManualBackupFailed);
    }
}

namespace {

// The restore of a server's database from one of its dumps.
RestoreResult RestoreServerDatabase(const Database& db, const QString& backupFile, const QString& operatorName,
                                    const QDateTime& now, int keep, const ServerLogin& server)
{
    RestoreResult result;
    if (const Outcome checked = CheckServerBackup(backupFile); !checked.isOk()) {
        result.message = checked.message();
        result.detail = checked.message();
        return result;
    }
    const ServerLogin login = LoginFor(db, server);
    try {
        result.replacedCopy = BackupIntoFolder(db, BackupKind::PreRestore, operatorName, now, keep, login);
    } catch (const std::exception& e) {
        result.message = kServerRestoreNotStarted + QLatin1Char('\n') + DetailOf(e);
        result.detail = DetailOf(e);
        return result;
    }
    // The pool's connections hold statements prepared on the tables the restore replaces.
    CloseIdleConnections(db);
    const Outcome restored = RestoreServer(login, backupFile);
    CloseIdleConnections(db);
    if (!restored.isOk()) {
        result.message = restored.message();
        result.detail = restored.message();
        return result;
    }
    result.restored = true;
    result.message = kRestoreSucceeded;
    return result;
}

// Compaction of a server's database: a dump first, then VACUUM (ANALYZE).
Outcome CompactServerDatabase(const Database& db, const QString& operatorName, const QDateTime& moment, int keep,
                              const ServerLogin& server)
{
    try {
        BackupIntoFolder(db, BackupKind::PreCompact, operatorName, moment, keep, server);
    } catch (const ServerBackupRefused& e) {
        const QString text = kCompactFailed + e.outcome.message();
        return e.outcome.kind() == Outcome::Kind::Refused ? Outcome::refused(text) : Outcome::failed(text);
    } catch (const std::exception& e) {
        return Outcome::failed(kCompactFailed + DetailOf(e));
    }
    try {
        const Outcome vacuumed = CompactServer(*db.data());
        return vacuumed.isOk() ? Outcome::ok(kCompactSucceeded) : vacuumed;
    } catch (const std::exception& e) {
        return Outcome::failed(kCompactFailed + DetailOf(e));
    }
}

} // namespace

RestoreResult RestoreDataDatabase(const Database& db, const QString& backupFile, const QString& operatorName, const QDateTime& now,
                                  int keep, const QString& backupPassword, const ServerLogin& server)
{
    RestoreResult result;
    if (backupFile.isEmpty() || !QFileInfo(backupFile).isFile())
        return result;
    if (db.onServer())
        return RestoreServerDatabase(db, backupFile, operatorName, now, keep, server);
    const QString data = DataFile(db);
    const QString work = data + QStringLiteral(".restoring");

    // 1. The chosen file is copied beside the data database and checked there;
    //    until it passes nothing touches the live database.
    try {
        if (QFileInfo(backupFile).canonicalFilePath() == QFileInfo(data).canonicalFilePath())
            throw std::runtime_error("the chosen file is the data database itself");
        RemoveDatabaseFiles(work);
        if (!CopyPrivately(backupFile, work)) {
            result.message = kRestoreFailed;
            result.detail = "cannot copy " + backupFile + " to " + work;
            RemoveDatabaseFiles(work);
            return result;
        }
        const QString current = db.password();
        if (!backupPassword.isEmpty() && backupPassword != current)
            RekeyDatabaseFile(work, backupPassword, current);
        CheckDataDatabase(work, current);
        RemoveSidecars(work);
    } catch (const ForeignObjectsFound& e) {
        RemoveDatabaseFiles(work);
        result.message = RestoreForeignObjectsText(e.objects);
        result.detail = DetailOf(e);
        return result;
    } catch (const std::exception& e) {
        RemoveDatabaseFiles(work);
        result.message = kRestoreNotABackup;
        result.detail = DetailOf(e);
        const auto* error = dynamic_cast<const DbError*>(&e);
        result.passwordMayDiffer = backupPassword.isEmpty() && error && (error->code() & 0xff) == SQLITE_NOTADB;
        return result;
    }

    // 2. Keep the live database, then put the checked file in its place.
    try {
        CloseIdleConnections(db);
        result.replacedCopy = KeepReplacedDatabase(db, data, operatorName, now);
        // Connections given back to the pool meanwhile would still read the old file.
        CloseIdleConnections(db);
        ReplaceFile(work, data);
        CloseIdleConnections(db);
    } catch (const std::exception& e) {
        RemoveDatabaseFiles(work);
        result.message = kRestoreFailed;
        result.detail = DetailOf(e);
        return result;
    }
    if (!result.replacedCopy.isEmpty())
        PruneBackups(QFileInfo(result.replacedCopy).path(), BackupKind::PreRestore, keep);
    result.restored = true;
    result.message = kRestoreSucceeded;
    return result;
}

Outcome CompactDataDatabase(const Database& db, const QString& operatorName, const QDateTime& moment, int keep,
                            const ServerLogin& server)
{
    if (db.onServer())
        return CompactServerDatabase(db, operatorName, moment, keep, server);
    try {
        // Idle pooled connections would keep the checkpoint from shrinking the file.
        CloseIdleConnections(db);
        auto con = DbConnection::open(DataFile(db), db.password());
        const QDir folder = EnsureBackupFolder(db.programFolder());
        const QString backup = FreeBackupPath(folder.path(), CompactBackupFileName(operatorName, moment));
        OnlineCopy(*con, backup, db.password());
        PruneBackups(folder.path(), BackupKind::PreCompact, keep);
        RebuildTextIndex(*con); // without the texts of deleted and changed rows
        con->execScript(QStringLiteral("VACUUM"));
        // VACUUM wrote the new pages into the WAL; the checkpoint moves them into
        // the file and truncates it. A reader elsewhere may delay that, which
        // changes only when the space is handed back.
        CheckpointTruncate(*con);
        return Outcome::ok(kCompactSucceeded);
    } catch (...) {
        return Outcome::failed(kCompactFailed);
    }
}
