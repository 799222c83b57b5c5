#pragma once
// One open SQLCipher file: opened with the database password, a busy timeout
// and the Jet functions; translates statements of the Access dialect into
// SQLite's and keeps the recently used ones prepared.

#include "core/db/connection.h"

#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class SqliteConnection final : public DbConnection {
public:
    static std::unique_ptr<SqliteConnection> open(const QString& file, const QString& password, OpenMode mode);
    ~SqliteConnection() override;

    StorageEngine engine() const override { return StorageEngine::Embedded; }
    QString location() const override { return file_; }
    void execScript(const QString& sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void countCommitsIn(std::shared_ptr<std::atomic<quint64>> counter) override;
    bool seenOtherWriters() override;

    bool queryWithin(const QString& sql, const QVariantList& values, RowSet& target, qint64 maxSteps) override;
    qint64 stepsTaken() const override { return steps_; }

    sqlite3* handle() const { return db_; }

protected:
    int execStatement(const QString& sql, const QVariantList& values) override;
    void queryStatement(const QString& sql, const QVariantList& values, RowSet& target) override;

private:
    struct Statement;
    struct CachedStatement {
        sqlite3_stmt* st = nullptr;
        quint64 lastUse = 0;
    };
    // Statements recently run, by their text: a page turn, a count or a key
    // look-up run again skips translation and preparing.
    static constexpr size_t kCachedStatements = 48;

    SqliteConnection(sqlite3* db, QString file) : db_(db), file_(std::move(file)) {}
    [[noreturn]] void fail(int rc, const QString& context) const;
    // The prepared statement of a text of the Access dialect, from the cache
    // or translated and prepared now; it stays owned by the connection.
    sqlite3_stmt* prepare(const QString& sql) const;

    sqlite3* db_;
    QString file_;
    mutable std::unordered_map<QString, CachedStatement> statements_;
    mutable quint64 uses_ = 0;
    qint64 steps_ = 0;
    std::shared_ptr<std::atomic<quint64>> commits_;
    sqlite3_stmt* dataVersion_ = nullptr;
    qint64 lastDataVersion_ = -1;
};

// The SQLite handle of a connection to an embedded file, for the work only
// that engine does (backups page by page, rekeying, its own catalogue);
// throws DbError on a server's connection.
sqlite3* EmbeddedHandle(DbConnection& connection);
