#include "core/admin/database_rekey.h"

#include "core/db/sqlite_connection.h"
#include "core/db/database_files.h"

#include <QFileInfo>
#include <sqlite3.h>

#include <vector>

namespace {

// Moves the WAL into the database file and empties it; a reader elsewhere keeps it from finishing.
void CheckpointOrThrow(DbConnection& con)
{
    const int rc = sqlite3_wal_checkpoint_v2(EmbeddedHandle(con), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(rc, QStringLiteral("checkpoint of ") + con.location() + ": " + QString::fromUtf8(sqlite3_errstr(rc)));
}

// Opens file with password and reads every page of it.
void VerifyDatabaseFile(const QString& file, const QString& password)
{
    auto con = DbConnection::open(file, password);
    const QVariant check = con->scalar(QStringLiteral("PRAGMA integrity_check"));
    if (check.toString() != QLatin1String("ok"))
        throw DbError(SQLITE_CORRUPT, "integrity check of " + file + ": " + check.toString());
}

} // namespace

void RekeyDatabaseFile(const QString& file, const QString& oldPassword, const QString& newPassword)
{
    auto con = DbConnection::open(file, oldPassword);
    // Frames of the WAL are keyed too: all of them go into the file first, so
    // the rekey rewrites every page and nothing keyed with the old password stays.
    CheckpointOrThrow(*con);
    const QByteArray key = newPassword.toUtf8();
    const int rc = sqlite3_rekey(EmbeddedHandle(*con), key.constData(), key.size());
    if (rc != SQLITE_OK)
        throw DbError(rc, "rekey of " + file + ": " + QString::fromUtf8(sqlite3_errmsg(EmbeddedHandle(*con))));
    CheckpointOrThrow(*con);
}

Outcome DatabasePasswordChangeAllowed(const Database& db)
{
    return db.onServer() ? Outcome::refused(kDatabasePasswordOnServer) : Outcome::ok();
}

PasswordChangeResult ChangeDatabasePassword(const Database& db, const QString& newPassword,
                                            const QString& operatorName, const QDateTime& moment, int keep)
{
    PasswordChangeResult result;
    if (const Outcome allowed = DatabasePasswordChangeAllowed(db); !allowed.isOk()) {
        result.outcome = allowed;
        return result;
    }
    if (newPassword.isEmpty()) {
        result.outcome = Outcome::refused(kDatabasePasswordEmpty);
        return result;
    }
    const QString oldPassword = db.password();
    if (newPassword == oldPassword) {
        result.outcome = Outcome::nothingToDo(kDatabasePasswordUnchanged);
        return result;
    }
    const QString folder = db.programFolder();
    // The upgrade scripts are the folder's own only in folders of earlier
    // releases; the installation's copy is no user's and keeps its password.
    std::vector<QString> files{DataDatabasePath(folder), GridDatabasePath(folder)};
    if (QFileInfo(UpdateDatabasePath(folder)).isFile())
        files.push_back(UpdateDatabasePath(folder));
    try {
        result.backupFile = BackupIntoFolder(db, BackupKind::PrePasswordChange, operatorName, moment, keep);
    } catch (const std::exception& e) {
        result.outcome = Outcome::failed(kDatabasePasswordNotChanged);
        result.detail = "backup: " + QString::fromUtf8(e.what());
        return result;
    }
    // Connections of the pool hold the old key: none may stay open.
    db.closeIdle();
    std::vector<QString> rekeyed;
    try {
        for (const QString& file : files) {
            RekeyDatabaseFile(file, oldPassword, newPassword);
            rekeyed.push_back(file);
        }
        for (const QString& file : files)
            VerifyDatabaseFile(file, newPassword);
    } catch (const std::exception& e) {
        result.detail = QString::fromUtf8(e.what());
        for (auto it = rekeyed.rbegin(); it != rekeyed.rend(); ++it) {
            try {
                RekeyDatabaseFile(*it, newPassword, oldPassword);
            } catch (const std::exception& back) {
                result.detail += "; giving " + *it + " its old password back failed: " + QString::fromUtf8(back.what());
            }
        }
        db.setPassword(oldPassword);
        result.outcome = Outcome::failed(kDatabasePasswordNotChanged);
        return result;
    }
    db.setPassword(newPassword);
    result.outcome = Outcome::ok(kDatabasePasswordChanged);
    return result;
}
