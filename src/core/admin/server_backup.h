#pragma once
// Backup, restore and compaction of a PostgreSQL server's database, through
// the server's own client tools: pg_dump and pg_restore in their custom
// format, VACUUM (ANALYZE) for compaction. The login's password reaches the
// client tools through PGPASSWORD in their own environment (none given: libpq
// looks in ~/.pgpass as for every connection); it is never put on a command
// line, and a password written into the address is taken out of it first.

#include "core/common/outcome.h"
#include "core/db/server_login.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class DbConnection;

// "服务器备份_yyyyMMdd_HHmmss.dump".
QString ServerBackupFileName(const QDateTime& moment);

// Dumps the database into targetFile, written under a work name first and
// renamed when complete. Refused, saying what to install, without pg_dump.
[[nodiscard]] Outcome BackupServer(const ServerLogin& login, const QString& targetFile);
[[nodiscard]] Outcome BackupServer(const QString& serverUri, const QString& targetFile);

// Whether backupFile is a custom-format dump holding only what the program
// makes: ok, or refused with the reason (pg_restore missing, no dump, the
// foreign objects named). Reads the file only.
[[nodiscard]] Outcome CheckServerBackup(const QString& backupFile);

// Replaces the database's tables with a backup's, in one transaction.
// Refused when pg_restore is missing, when the file is no custom-format dump,
// or when it holds objects the program does not make (a trigger, a view, a
// rule, a function not of the Jet set, a table not of its schema), named.
[[nodiscard]] Outcome RestoreServer(const ServerLogin& login, const QString& backupFile);
[[nodiscard]] Outcome RestoreServer(const QString& serverUri, const QString& backupFile);

// VACUUM (ANALYZE) of the whole database, on a server connection outside a
// transaction.
[[nodiscard]] Outcome CompactServer(DbConnection& server);

// The tables of the database, for the maintenance tools, by name.
QStringList ServerTableNames(DbConnection& server);
