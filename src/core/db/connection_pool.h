#pragma once
// Named connection definitions with a pool of open connections each. An
// operation takes a connection for itself (PooledConnection) and gives it back
// when it ends, so any thread may run database work and no two threads ever
// use one connection at the same time. Keeping connections open spares the
// key derivation of the encrypted files on every operation.

#include "core/db/connection.h"
#include "core/db/server_login.h"

#include <unordered_map>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ConnectionPool {
public:
    // Every connection of the pool opens with password (one for all its files).
    explicit ConnectionPool(QString password) : password_(std::move(password)) {}

    // An embedded file, or a server when server.uri is given.
    struct Definition {
        QString file;
        int maximumItems = 1000;
        std::chrono::milliseconds expireTimeout{600000};
        ServerLogin server;
    };

    void define(const QString& name, Definition definition);
    bool isDefined(const QString& name) const;
    QString fileOf(const QString& name) const;
    // Whether the definition's connections go to a server.
    bool onServer(const QString& name) const;

    // Takes an idle connection of the definition or opens a new one; throws DbError.
    std::unique_ptr<DbConnection> acquire(const QString& name);
    // A new connection of the definition, outside the pool; throws DbError.
    std::unique_ptr<DbConnection> openNew(const QString& name) const;
    // Gives a connection back; one still in a transaction is rolled back first.
    void release(const QString& name, std::unique_ptr<DbConnection> connection);
    // Closes every idle connection of a definition (before its file is replaced).
    void closeIdle(const QString& name);
    void closeAll();

    // The password new connections open with. Changing it closes the idle
    // connections (they were opened with the old one).
    QString password() const;
    void setPassword(const QString& password);

    // What a paged load learnt about a filter: its count, the table's smallest
    // and largest key, and the span of keys that holds the filter's rows (the
    // table's, or the filter's own where they were measured). Kept per
    // definition while the database's change counter stays: it moves with
    // every write transaction committed on one of the pool's connections and
    // whenever a connection sees that another one (veltrim-cli, another
    // process) committed since it last looked.
    struct FilterFacts {
        int count = 0;
        qint64 tableFirstKey = 0;
        qint64 tableLastKey = 0;
        // The filter's own smallest and largest key, each measured when a page
        // first needed it; until then the table's end stands for it.
        std::optional<qint64> firstKey;
        std::optional<qint64> lastKey;
        // The steps of the virtual machine counting the filter took: about
        // what reading as many rows on a walk of the key costs.
        qint64 countSteps = 0;
    };
    // The change counter of a definition, brought up to date with what
    // connection (one of its own, about to read) sees of other writers.
    quint64 changeCounter(const QString& name, DbConnection& connection);
    std::optional<FilterFacts> cachedFacts(const QString& name, const QString& key, quint64 commits) const;
    void storeFacts(const QString& name, const QString& key, quint64 commits, FilterFacts facts);

    // The keys of the first and last row of pages already loaded, kept the same
    // way, so that the next or previous page seeks from its neighbour's key.
    struct PageBounds {
        qint64 first = 0;
        qint64 last = 0;
    };
    std::optional<PageBounds> cachedPageBounds(const QString& name, const QString& key, quint64 commits,
                                               int page) const;
    void storePageBounds(const QString& name, const QString& key, quint64 commits, int page, PageBounds bounds);

private:
    struct Idle {
        std::unique_ptr<DbConnection> connection;
        std::chrono::steady_clock::time_point since;
    };
    struct CachedFacts {
        quint64 commits = 0;
        FilterFacts facts;
    };
    struct CachedPages {
        quint64 commits = 0;
        std::map<int, PageBounds> pages;
    };
    struct Entry {
        Definition definition;
        std::vector<Idle> idle;
        quint64 generation = 0;
        std::shared_ptr<std::atomic<quint64>> commits = std::make_shared<std::atomic<quint64>>(0);
        std::unordered_map<QString, CachedFacts> counts;
        std::unordered_map<QString, CachedPages> pages;
    };
    // The entry of key in one of a definition's caches when it was kept at the
    // current commit count, else null; the caller holds the mutex.
    template <typename Cache>
    const typename Cache::mapped_type* freshLocked(const QString& name, Cache Entry::*cache, const QString& key,
                                                   quint64 commits) const;

    mutable std::mutex mutex_;
    QString password_;
    std::unordered_map<QString, Entry> entries_;
};

// A connection borrowed from a pool for one operation; it goes back when this ends.
class PooledConnection {
public:
    PooledConnection(std::shared_ptr<ConnectionPool> pool, QString definition,
                     std::unique_ptr<DbConnection> connection)
        : pool_(std::move(pool)), definition_(std::move(definition)), connection_(std::move(connection)) {}
    PooledConnection(PooledConnection&&) = default;
    ~PooledConnection();

    DbConnection* operator->() const { return connection_.get(); }
    DbConnection& operator*() const { return *connection_; }

private:
    std::shared_ptr<ConnectionPool> pool_;
    QString definition_;
    std::unique_ptr<DbConnection> connection_;
};
