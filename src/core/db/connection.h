#pragma once
// The storage interface: one open database, of the embedded SQLCipher files
// (SqliteConnection) or of a PostgreSQL server (ServerConnection). Statements
// are written in the Access dialect; each engine translates them for itself
// just before it prepares them, and binds values to their "?" parameters.
// Failures throw DbError with the embedded engine's result codes, to which
// the server's SQLSTATEs are mapped, so callers tell faults apart one way.

#include "core/common/outcome.h"
#include "core/db/row_set.h"
#include "core/db/transaction.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int code_;
};

// The code of a failure because the server's connection is gone (outside
// the embedded engine's codes).
constexpr int kServerConnectionLost = 0x10000;

// What a storage fault means for the user ("磁盘空间不足……" for a full
// disk, a read-only folder, a file that cannot be read, a lost server); empty
// for every other kind of failure, whose cause goes to the error log only.
QString StorageFaultText(const std::exception& failure);

// Whether a write failed because a unique index (or a table key) already
// holds the value: another writer stored the same code meanwhile.
bool IsUniqueViolation(const std::exception& failure);

// Whether a transaction failed only because another one ran at the same time
// (a lock wait given up, a serialization failure or deadlock on the server):
// the same work may succeed when it is run again.
bool IsConcurrencyConflict(const std::exception& failure);

enum class StorageEngine { Embedded, Server };

class DbConnection {
public:
    // Installed: a file of the installation, which the user may not write and
    // nobody changes while it is open: read only, without the lock and
    // shared-memory files a database in WAL mode otherwise needs beside it.
    enum class OpenMode { Existing, Create, Installed };

    // Opens an embedded file and checks that the password reads it; throws
    // DbError (a wrong password or a file that is no database fails with
    // SQLITE_NOTADB).
    static std::unique_ptr<DbConnection> open(const QString& file, const QString& password,
                                              OpenMode mode = OpenMode::Existing);

    virtual ~DbConnection() = default;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    virtual StorageEngine engine() const = 0;
    // The file, or the server's address without secrets: where the data lies.
    virtual QString location() const = 0;

    // Runs one statement of the Access dialect with values bound to its "?"
    // parameters in order; returns the rows it changed. The statement stays
    // prepared, so one repeated with other values skips translation and preparing.
    int exec(const QString& sql, const QVariantList& values = {}) { return execStatement(sql, values); }
    // Runs one statement of the Access dialect and copies its whole result.
    void query(const QString& sql, const QVariantList& values, RowSet& target) { queryStatement(sql, values, target); }
    void query(const QString& sql, RowSet& target) { queryStatement(sql, {}, target); }
    RowSet query(const QString& sql, const QVariantList& values = {});
    // The same, given up when the engine would take more than about maxSteps
    // steps for it (a walk of the key that reads too far without finding its
    // rows): false then, with target closed. An engine that does not count its
    // steps runs the statement whole.
    virtual bool queryWithin(const QString& sql, const QVariantList& values, RowSet& target, qint64 maxSteps);
    // The steps every statement run on this connection took so far: what they
    // read, counted the same way on every machine; 0 where the engine does
    // not count them.
    virtual qint64 stepsTaken() const { return 0; }
    // First column of the first row, or a null value when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Runs the engine's own text (schema scripts, settings) without translation.
    virtual void execScript(const QString& sql) = 0;

    // A write transaction: on the embedded files it holds the write lock from
    // its start, so numbers decided inside it are the only ones.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Runs work between begin and commit; rolls back and rethrows when it throws.
    template <typename Work>
    void inTransactionDo(Work&& work)
    {
        RunInTransaction(*this, std::forward<Work>(work));
    }

    // Runs work between begin and commit when it answers ok; rolls back and
    // passes its answer on when it refuses (a rule said no), and rolls back and
    // rethrows when it throws.
    template <typename Work>
    Outcome inTransactionUnlessRefused(Work&& work)
    {
        begin();
        try {
            Outcome answer = work();
            if (answer.isOk())
                commit();
            else
                rollback();
            return answer;
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Counts every write transaction committed on this connection into counter
    // (its pool's, which so learns that stored data changed).
    virtual void countCommitsIn(std::shared_ptr<std::atomic<quint64>> counter) = 0;
    // True when another connection, of this process or another one, may have
    // committed since this one last asked, and on the first call, when nothing
    // is known yet; throws DbError. Never false after such a commit.
    virtual bool seenOtherWriters() = 0;

protected:
    DbConnection() = default;
    virtual int execStatement(const QString& sql, const QVariantList& values) = 0;
    virtual void queryStatement(const QString& sql, const QVariantList& values, RowSet& target) = 0;
};
