#pragma once
// One connection to a PostgreSQL server (libpq): runs statements of the
// Access dialect, translated for the server just before they are prepared,
// with values bound to their "?" parameters, and copies results into the
// same RowSet the embedded files fill. Failures throw DbError; a value that
// breaks a unique index fails as IsUniqueViolation recognises.

#include "core/db/connection.h"
#include "core/db/row_set.h"
#include "core/db/server_login.h"
#include "core/db/transaction.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <unordered_map>

struct pg_conn;

class ServerConnection {
public:
    // Connects with a libpq connection string or URI
    // ("postgresql://user@host:port/dbname?sslmode=verify-full"); throws
    // ServerLoginError (a DbError) saying why it failed.
    static std::unique_ptr<ServerConnection> open(const QString& connectionUri);
    // The same with login's password handed to libpq as a keyword of its own
    // (none: libpq looks in ~/.pgpass or PGPASSFILE).
    static std::unique_ptr<ServerConnection> open(const ServerLogin& login);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Runs one statement of the Access dialect; returns the rows it changed.
    int exec(const QString& sql, const QVariantList& values = {});
    void query(const QString& sql, const QVariantList& values, RowSet& target);
    RowSet query(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Runs native server text (schema scripts) without translation.
    void execScript(const QString& sql);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // The server's release as a number (150004 for 15.4).
    int serverVersion() const;
    template <typename Work>
    void inTransactionDo(Work&& work)
    {
        RunInTransaction(*this, std::forward<Work>(work));
    }

private:
    struct Result;
    explicit ServerConnection(pg_conn* connection) : connection_(connection) {}
    // The name of the prepared statement of a text of the Access dialect,
    // prepared on first use.
    const std::string& prepared(const QString& sql);
    Result run(const QString& sql, const QVariantList& values);

    pg_conn* connection_;
    std::unordered_map<QString, std::string> statements_;
    bool inTransaction_ = false;
};
