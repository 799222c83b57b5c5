#pragma once
// One open SQLCipher database: opened with the database password, a busy
// timeout and the Jet functions; runs statements of the Access dialect, which
// it translates just before preparing them.

#include "core/common/outcome.h"
#include "core/db/row_set.h"
#include "core/db/transaction.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code) {}
    int code() const { return code_; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int code_;
};

// What a storage fault means for the user ("磁盘空间不足……" for a full
// disk, a read-only folder, a file that cannot be read); empty for every
// other kind of failure, whose cause goes to the error log only.
QString StorageFaultText(const std::exception& failure);

// Whether a write failed because a unique index (or a table key) already
// holds the value: another writer stored the same code meanwhile.
bool IsUniqueViolation(const std::exception& failure);

class DbConnection {
public:
    // Installed: a file of the installation, which the user may not write and
    // nobody changes while it is open: read only, without the lock and
    // shared-memory files a database in WAL mode otherwise needs beside it.
    enum class OpenMode { Existing, Create, Installed };

    // Opens the file and checks that the password reads it; throws DbError
    // (a wrong password or a file that is no database fails with SQLITE_NOTADB).
    static std::unique_ptr<DbConnection> open(const QString& file, const QString& password,
                                              OpenMode mode = OpenMode::Existing);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Runs one statement of the Access dialect; returns the rows it changed.
    int exec(const QString& sql);
    // The same with values bound to its "?" parameters in order; the statement
    // stays prepared, so a write repeated with other values skips translation
    // and preparing.
    int exec(const QString& sql, const QVariantList& values);
    // Runs one statement of the Access dialect and copies its whole result.
    RowSet query(const QString& sql);
    void query(const QString& sql, RowSet& target);
    // The same with values bound to the statement's "?" parameters in order
    // (a statement that differs only in them is prepared once).
    void query(const QString& sql, const QVariantList& values, RowSet& target);
    // The same, given up when the virtual machine would take more than about
    // maxSteps steps for it (a walk of the key that reads too far without
    // finding its rows): false then, with target closed.
    bool queryWithin(const QString& sql, const QVariantList& values, RowSet& target, qint64 maxSteps);
    // The steps of the virtual machine every statement run on this connection
    // took so far: what they read, counted the same way on every machine.
    qint64 stepsTaken() const { return steps_; }
    // First column of the first row, or a null value when there is no row.
    QVariant scalar(const QString& sql);
    // Runs native SQLite text (schema scripts, pragmas) without translation.
    void execScript(const QString& sql);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;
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

    QString file() const { return file_; }
    sqlite3* handle() const { return db_; }

    // Counts every write transaction committed on this connection into counter
    // (its pool's, which so learns that stored data changed).
    void countCommitsIn(std::shared_ptr<std::atomic<quint64>> counter);
    // True when another connection, of this process or another one, committed
    // to the database since this one last asked (PRAGMA data_version), and on
    // the first call, when nothing is known yet; throws DbError.
    bool seenOtherWriters();

private:
    struct Statement;
    struct CachedStatement {
        sqlite3_stmt* st = nullptr;
        quint64 lastUse = 0;
    };
    // Statements recently run, by their text: a page turn, a count or a key
    // look-up run again skips translation and preparing.
    static constexpr size_t kCachedStatements = 48;

    DbConnection(sqlite3* db, QString file) : db_(db), file_(std::move(file)) {}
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
