#include "core/db/database.h"

#include "core/db/database_files.h"
#include "core/db/database_password.h"

#include <QUrl>
#include <sqlite3.h>

namespace {
const QString kData = QStringLiteral("data");
const QString kGrid = QStringLiteral("grid");
const QString kUpdate = QStringLiteral("update");
} // namespace

Database::Database(const QString& programFolder, int pageSize)
    : Database(programFolder, DatabasePassword(), pageSize)
{
}

Database::Database(const QString& programFolder, const QString& password, int pageSize)
    : pool_(std::make_shared<ConnectionPool>(password)), folder_(programFolder), errorLog_(programFolder),
      pageSize_(pageSize)
{
    pool_->define(kData, {DataDatabasePath(programFolder)});
    pool_->define(kGrid, {GridDatabasePath(programFolder)});
    pool_->define(kUpdate, {UpdateDatabasePath(programFolder)});
}

Database::Database(const QString& programFolder, const ServerLogin& server, int pageSize)
    : pool_(std::make_shared<ConnectionPool>(QString())), folder_(programFolder), errorLog_(programFolder),
      pageSize_(pageSize), onServer_(true)
{
    QUrl address(server.uri);
    address.setPassword({});
    const ConnectionPool::Definition definition{address.toString(), 1000, std::chrono::milliseconds(600000), server};
    for (const QString& name : {kData, kGrid, kUpdate})
        pool_->define(name, definition);
}

PooledConnection Database::take(const QString& definition) const
{
    if (!pool_)
        throw DbError(SQLITE_MISUSE, QStringLiteral("no database files given"));
    // The borrowed connection shares ownership of the pool, so it can still be returned after the
    // last Database copy is gone.
    return PooledConnection(pool_, definition, pool_->acquire(definition));
}

PooledConnection Database::data() const { return take(kData); }
PooledConnection Database::grid() const { return take(kGrid); }
PooledConnection Database::update() const { return take(kUpdate); }

std::unique_ptr<DbConnection> Database::freshData() const
{
    if (!pool_)
        throw DbError(SQLITE_MISUSE, QStringLiteral("no database files given"));
    return pool_->openNew(kData);
}

QString Database::password() const { return pool_ ? pool_->password() : QString(); }

void Database::setPassword(const QString& password) const
{
    if (pool_)
        pool_->setPassword(password);
}

void Database::closeIdle() const
{
    if (pool_)
        pool_->closeAll();
}

Database Database::withPageSize(int pageSize) const
{
    // Copies the pool pointer, not the pool: both handles share idle connections and kept facts.
    Database copy = *this;
    copy.pageSize_ = pageSize;
    return copy;
}

ConnectionPool& Database::pool() const
{
    if (!pool_)
        throw DbError(SQLITE_MISUSE, QStringLiteral("no database files given"));
    return *pool_;
}

quint64 Database::dataChangeCounter() const
{
    PooledConnection con = data();
    return pool().changeCounter(kData, *con);
}

const QString& Database::dataDefinition() { return kData; }
