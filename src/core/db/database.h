#pragma once
// The handle of a program folder's three databases: business data, grid
// layouts and upgrade scripts, in the folder's files or, for several
// workstations, all three in one PostgreSQL server's database. It owns their
// connection pool, knows the page size of paged loads and the folder's error
// log (the program folder stays the workstation's own on a server too). A value: copies share the
// pool, so a worker takes its own copy and never reads state another thread
// may change.

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"

#include <QString>
#include <memory>

class Database {
public:
    // No files: every connection fails with DbError, log lines are dropped.
    Database() = default;
    // A pool of its own over the three files of a program folder. Opens nothing
    // yet: a missing or broken file shows when its first connection is taken.
    // The three files share one password (DatabasePassword() when none is given).
    explicit Database(const QString& programFolder, int pageSize = 30);
    Database(const QString& programFolder, const QString& password, int pageSize = 30);
    // The three databases on a server; the folder keeps the error log.
    Database(const QString& programFolder, const ServerLogin& server, int pageSize = 30);

    // A connection of the business data (grid layouts, upgrade scripts) for one
    // operation, from the pool or newly opened; throws DbError.
    PooledConnection data() const;
    PooledConnection grid() const;
    PooledConnection update() const;
    // A connection of the business data outside the pool (the start-up check).
    std::unique_ptr<DbConnection> freshData() const;
    // Closes the idle connections of the three files (before a file is replaced).
    void closeIdle() const;

    // The password the files open with. Changing it (after the files were
    // rekeyed) holds for every copy of this handle and closes the idle connections.
    QString password() const;
    void setPassword(const QString& password) const;

    const QString& programFolder() const { return folder_; }
    StorageEngine engine() const { return onServer_ ? StorageEngine::Server : StorageEngine::Embedded; }
    bool onServer() const { return onServer_; }
    const ErrorLog& errorLog() const { return errorLog_; }
    int pageSize() const { return pageSize_; }
    // The same files and pool with another page size.
    Database withPageSize(int pageSize) const;

    // A number that moves whenever the business data may have changed, by a
    // write of this process or of any other (veltrim-cli, another
    // workstation): windows compare it to learn that what they show is old.
    // Cheap (a pragma on the files, one round trip to a server); throws DbError.
    quint64 dataChangeCounter() const;

    // The pool and the name of the business data's definition in it (for the
    // facts paged loads keep between pages).
    ConnectionPool& pool() const;
    static const QString& dataDefinition();

private:
    PooledConnection take(const QString& definition) const;

    std::shared_ptr<ConnectionPool> pool_;
    QString folder_;
    ErrorLog errorLog_;
    int pageSize_ = 30;
    bool onServer_ = false;
};
