#pragma once
// One connection to a PostgreSQL server (libpq): runs statements of the
// Access dialect, translated for the server just before they are prepared,
// with values bound to their "?" parameters, and copies results into the
// same RowSet the embedded files fill. Failures throw DbError; a value that
// breaks a unique index fails as IsUniqueViolation recognises.

#include "core/db/connection.h"
#include "core/db/server_login.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <unordered_map>

struct pg_conn;

class ServerConnection final : public DbConnection {
public:
    // Connects with a libpq connection string or URI
    // ("postgresql://user@host:port/dbname?sslmode=verify-full"); throws
    // ServerLoginError (a DbError) saying why it failed.
    static std::unique_ptr<ServerConnection> open(const QString& connectionUri);
    // The same with login's password handed to libpq as a keyword of its own
    // (none: libpq looks in ~/.pgpass or PGPASSFILE).
    static std::unique_ptr<ServerConnection> open(const ServerLogin& login);
    ~ServerConnection() override;

    StorageEngine engine() const override { return StorageEngine::Server; }
    QString location() const override { return location_; }
    // Runs native server text (schema scripts) without translation.
    void execScript(const QString& sql) override;

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inTransaction_; }
    void countCommitsIn(std::shared_ptr<std::atomic<quint64>> counter) override { commits_ = std::move(counter); }
    // The server's snapshot of finished transactions (pg_current_snapshot()):
    // it stays the same exactly while no transaction, of any connection,
    // started writing or ended. Writes in other databases of the server move
    // it too, which only costs a cache.
    bool seenOtherWriters() override;
    // Sends the rows' columns from firstColumn on into table's columns (named
    // in that order) with COPY … FROM STDIN, the server's fastest way in;
    // throws DbError and leaves nothing of them when one is refused.
    void copyInto(const QString& table, const QStringList& columns, const RowSet& rows, int firstColumn = 0);
    // The server's release as a number (150004 for 15.4).
    int serverVersion() const;

protected:
    int execStatement(const QString& sql, const QVariantList& values) override;
    void queryStatement(const QString& sql, const QVariantList& values, RowSet& target) override;

private:
    struct Result;
    ServerConnection(pg_conn* connection, QString location) : connection_(connection), location_(std::move(location)) {}
    // The name of the prepared statement of a text of the Access dialect,
    // prepared on first use.
    const std::string& prepared(const QString& sql);
    Result run(const QString& sql, const QVariantList& values);
    Result runOnce(const QString& sql, const QVariantList& values);
    void startSession();
    void reconnect();
    [[noreturn]] void fail(const Result& result, const QString& context) const;

    pg_conn* connection_;
    QString location_;
    static constexpr size_t kPreparedStatements = 64;
    std::unordered_map<QString, std::string> statements_;
    quint64 statementsMade_ = 0;
    bool inTransaction_ = false;
    std::shared_ptr<std::atomic<quint64>> commits_;
    QString lastSnapshot_;
};
