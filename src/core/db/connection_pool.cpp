#include "core/db/connection_pool.h"

#include "core/db/server_connection.h"

#include <sqlite3.h>

// Defining a name again starts it afresh: idle connections close, kept facts go and the counter
// becomes a new object at 0.
void ConnectionPool::define(const QString& name, Definition definition)
{
    std::lock_guard lock(mutex_);
    Entry& e = entries_[name];
    e.definition = std::move(definition);
    e.idle.clear();
    e.counts.clear();
    e.pages.clear();
    e.commits = std::make_shared<std::atomic<quint64>>(0);
    ++e.generation;
}

bool ConnectionPool::isDefined(const QString& name) const
{
    std::lock_guard lock(mutex_);
    return entries_.count(name) > 0;
}

QString ConnectionPool::fileOf(const QString& name) const
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    return it == entries_.end() ? QString() : it->second.definition.file;
}

bool ConnectionPool::onServer(const QString& name) const
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    return it != entries_.end() && !it->second.definition.server.uri.isEmpty();
}

std::unique_ptr<DbConnection> ConnectionPool::acquire(const QString& name)
{
    std::shared_ptr<std::atomic<quint64>> commits;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        if (it == entries_.end())
            throw DbError(SQLITE_MISUSE, "no connection definition " + name);
        const auto now = std::chrono::steady_clock::now();
        auto& idle = it->second.idle;
        while (!idle.empty()) {
            Idle item = std::move(idle.back());
            idle.pop_back();
            if (now - item.since < it->second.definition.expireTimeout)
                return std::move(item.connection);
        }
        commits = it->second.commits;
    }
    auto connection = openNew(name);
    connection->countCommitsIn(std::move(commits));
    return connection;
}

std::unique_ptr<DbConnection> ConnectionPool::openNew(const QString& name) const
{
    Definition definition;
    QString password;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        if (it == entries_.end())
            throw DbError(SQLITE_MISUSE, "no connection definition " + name);
        definition = it->second.definition;
        password = password_;
    }
    if (definition.server.uri.isEmpty())
        return DbConnection::open(definition.file, password);
    return ServerConnection::open(definition.server);
}

quint64 ConnectionPool::changeCounter(const QString& name, DbConnection& connection)
{
    // Asked before the lock: the pragma reads the database.
    const bool elsewhere = connection.seenOtherWriters();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end())
        return 0;
    // The first call on a new connection counts as a change too. A surplus step costs only a
    // reload, because the caches compare the number for equality.
    if (elsewhere)
        it->second.commits->fetch_add(1);
    return it->second.commits->load();
}

template <typename Cache>
const typename Cache::mapped_type* ConnectionPool::freshLocked(const QString& name, Cache Entry::*cache,
                                                              const QString& key, quint64 commits) const
{
    auto it = entries_.find(name);
    // Both numbers must match: the caller's with the live counter and the entry's with the
    // caller's. Facts read at 7 but stored after a commit made it 8 are served to neither a caller
    // with 7 nor one with 8. The pointer holds only under the mutex, since a store may clear the
    // map.
    if (it == entries_.end() || it->second.commits->load() != commits)
        return nullptr;
    const Cache& kept = it->second.*cache;
    auto found = kept.find(key);
    return found == kept.end() || found->second.commits != commits ? nullptr : &found->second;
}

std::optional<ConnectionPool::FilterFacts> ConnectionPool::cachedFacts(const QString& name, const QString& key,
                                                                     quint64 commits) const
{
    std::lock_guard lock(mutex_);
    const CachedFacts* kept = freshLocked(name, &Entry::counts, key, commits);
    return kept ? std::optional(kept->facts) : std::nullopt;
}

void ConnectionPool::storeFacts(const QString& name, const QString& key, quint64 commits, FilterFacts facts)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end())
        return;
    auto& counts = it->second.counts;
    if (counts.size() >= 256)
        counts.clear(); // a few filters are in use at a time; old ones go
    counts[key] = {commits, facts};
}

std::optional<ConnectionPool::PageBounds> ConnectionPool::cachedPageBounds(const QString& name, const QString& key,
                                                                         quint64 commits, int page) const
{
    std::lock_guard lock(mutex_);
    const CachedPages* kept = freshLocked(name, &Entry::pages, key, commits);
    if (!kept)
        return std::nullopt;
    auto bounds = kept->pages.find(page);
    return bounds == kept->pages.end() ? std::nullopt : std::optional(bounds->second);
}

void ConnectionPool::storePageBounds(const QString& name, const QString& key, quint64 commits, int page,
                                     PageBounds bounds)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end())
        return;
    auto& all = it->second.pages;
    if (all.size() >= 256)
        all.clear();
    CachedPages& kept = all[key];
    // All pages of a key share one counter value; bounds from before a write could start a seek at
    // the wrong row.
    if (kept.commits != commits) {
        kept.commits = commits;
        kept.pages.clear();
    }
    if (kept.pages.size() >= 1024)
        kept.pages.clear(); // someone paged a long way; the walk from either end still serves
    kept.pages[page] = bounds;
}

void ConnectionPool::release(const QString& name, std::unique_ptr<DbConnection> connection)
{
    if (!connection)
        return;
    connection->rollback();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name);
    if (it == entries_.end() || it->second.definition.file != connection->location())
        return; // redefined meanwhile: the connection closes here
    if (int(it->second.idle.size()) >= it->second.definition.maximumItems)
        return;
    it->second.idle.push_back({std::move(connection), std::chrono::steady_clock::now()});
}

void ConnectionPool::closeIdle(const QString& name)
{
    // Swapped out under the lock but destroyed after it, so closing does not block the pool.
    // Connections lent out are not touched.
    std::vector<Idle> closing;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name);
        if (it != entries_.end())
            closing.swap(it->second.idle);
    }
}

void ConnectionPool::closeAll()
{
    // Declared before the lock and therefore destroyed after it is released.
    std::vector<Idle> closing;
    std::lock_guard lock(mutex_);
    for (auto& [name, e] : entries_) {
        for (auto& i : e.idle)
            closing.push_back(std::move(i));
        e.idle.clear();
    }
}

QString ConnectionPool::password() const
{
    std::lock_guard lock(mutex_);
    return password_;
}

void ConnectionPool::setPassword(const QString& password)
{
    std::vector<Idle> closing;
    std::lock_guard lock(mutex_);
    password_ = password;
    for (auto& [name, e] : entries_) {
        for (auto& i : e.idle)
            closing.push_back(std::move(i));
        e.idle.clear();
    }
}

// A moved-from object holds null pointers and returns nothing, so a connection goes back once.
PooledConnection::~PooledConnection()
{
    if (connection_ && pool_)
        pool_->release(definition_, std::move(connection_));
}
