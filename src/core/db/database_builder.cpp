/*
 * Deletes the old database with its side files, since a leftover journal could be applied to the
 * new one, then runs all scripts in one transaction.
 */
#include "core/db/database_builder.h"

#include "core/db/connection.h"

#include <QFile>

void BuildDatabase(const QString& path, const QString& password, const QStringList& scripts)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    auto con = DbConnection::open(path, password, DbConnection::OpenMode::Create);
    // Set before the transaction, because SQLite cannot switch to WAL inside one.
    con->execScript(QStringLiteral("PRAGMA journal_mode=WAL"));
    con->inTransactionDo([&] {
        for (const QString& script : scripts)
            con->execScript(script);
    });
}
