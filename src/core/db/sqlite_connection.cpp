/*
 * Runs the program's statements on an embedded SQLite file and hands results back as row sets. A
 * text passes through prepare, which translates it and keeps the compiled statement in a cache; a
 * Statement guard then lends it for one run, and rows are read into memory in full. Errors leave
 * as DbError through fail, which needs the connection's last error still in place. The connection
 * is opened without SQLite's own mutex, so two threads must not use it at the same time.
 */
#include "core/db/sqlite_connection.h"

#include "core/db/jet_sql.h"
#include "core/db/sql_names.h"

#include <algorithm>
#include <cstring>
#include <QUrl>
#include <sqlite3.h>
#include <string>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace {

// How long a statement waits for another connection's lock before it fails as busy: ten seconds.
constexpr int kBusyTimeoutMs = 10000;

// Chooses a column's type from its declaration and, where that is absent or says nothing, from the
// value's storage type. The order of the tests decides when several words match. An expression has
// no declaration, and "BOOLEAN" contains none of the words, so both follow the value.
ColumnType TypeFromDecl(const char* decl, int valueType)
{
    if (decl) {
        // The declared type in capitals, searched for the words SQLite's own
        // affinity rules look for. Declared types are short; a longer one is
        // cut, which no type of these tables comes near.
        char upper[64];
        size_t length = 0;
        for (; decl[length] && length + 1 < sizeof upper; ++length)
            upper[length] = char(std::toupper(static_cast<unsigned char>(decl[length])));
        upper[length] = 0;
        const auto names = [&upper](std::initializer_list<const char*> words) {
            return std::any_of(words.begin(), words.end(), [&upper](const char* w) { return std::strstr(upper, w); });
        };
        if (names({"INT"}))
            return ColumnType::Integer;
        if (names({"REAL", "FLOA", "DOUB", "NUM"}))
            return ColumnType::Float;
        if (names({"DATE", "TIME"}))
            return ColumnType::DateTime;
        if (names({"CHAR", "TEXT", "CLOB"}))
            return ColumnType::Text;
        if (names({"BLOB"}))
            return ColumnType::Blob;
    }
    switch (valueType) {
    case SQLITE_INTEGER: return ColumnType::Integer;
    case SQLITE_FLOAT: return ColumnType::Float;
    case SQLITE_TEXT: return ColumnType::Text;
    case SQLITE_BLOB: return ColumnType::Blob;
    default: return ColumnType::Unknown;
    }
}

QVariant ReadValue(sqlite3_stmt* st, int col, int type)
{
    switch (type) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, col);
        // Numbers that fit become int and larger ones stay 64 bits wide: 5 is an int, 3000000000 a
        // qint64. Code that looks at the variant's type has to expect both within one column.
        if (v >= INT_MIN && v <= INT_MAX)
            return QVariant(int(v));
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                          sqlite3_column_bytes(st, col)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col)));
    default:
        return QVariant();
    }
}

// A column taken unaliased from a derived table comes back as "x.name"; the
// statements expect the bare name, as the Access engine gives it.
QString ResultColumnName(const char* raw)
{
    if (!std::strchr(raw, '.'))
        return QString::fromUtf8(raw);
    const QString name = QString::fromUtf8(raw);
    const qsizetype dot = name.indexOf(u'.');
    const QStringView table = QStringView(name).left(dot), column = QStringView(name).mid(dot + 1);
    // Both halves must be plain names, so "x.name" becomes "name", while a column titled by an
    // expression such as "max(a.b)" keeps its whole text.
    return IsSqlIdentifier(table) && IsSqlIdentifier(column) ? column.toString() : name;
}

// Parameters are numbered from 1. A variant without a value falls through the switch and is bound
// as null; types not listed there go in as their text.
void Bind(sqlite3_stmt* st, int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, index, value.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, index, value.toDouble());
        return;
    default:
        break;
    }
    if (value.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray text = value.toString().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is gone when this
    // function returns, before the statement is stepped.
    sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

// A statement lent from the connection's cache for one run: reset and
// unbound again when it leaves scope, so it holds no lock and no values.
// The steps of the virtual machine it took are added to the connection's tally.
struct SqliteConnection::Statement {
    Statement(sqlite3_stmt* statement, qint64& tally)
        : st(statement), steps(tally), before(quint32(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0)))
    {
    }
    // Runs on exceptions too, so a failed statement goes back to the cache ready for its next use.
    // The unsigned difference survives the wrap: from 4294967290 to 10 makes 16 steps.
    ~Statement()
    {
        // The counter runs on over the statement's runs and wraps at 32 bits.
        steps += quint32(quint32(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0)) - before);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* st;
    qint64& steps;
    quint32 before;
};

std::unique_ptr<DbConnection> DbConnection::open(const QString& file, const QString& password, OpenMode mode)
{
    return SqliteConnection::open(file, password, mode);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& file, const QString& password, OpenMode mode)
{
    sqlite3* db = nullptr;
    const bool installed = mode == OpenMode::Installed;
    // SQLITE_OPEN_URI is needed for the installed mode alone, where the name carries a parameter.
    const int flags = (installed ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    // immutable=1 tells SQLite that the file can't change, so it takes no locks and doesn't check
    // for changes. The path is percent-encoded because a "?" or "#" in a folder's name would
    // otherwise end it early.
    const QByteArray path = installed
        ? "file:" + QUrl::toPercentEncoding(file, "/") + "?immutable=1"
        : file.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still returns a handle. Its message is copied first, because
        // closing the handle frees it.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DbError(rc, msg + " (" + file + ")");
    }
    // From here con owns the handle, so the failures below close it as the exception passes.
    std::unique_ptr<SqliteConnection> con(new SqliteConnection(db, file));
    const QByteArray key = password.toUtf8();
    // The key has to be set before anything reads the file. A wrong password isn't noticed by this
    // call but by the first read further down.
    rc = sqlite3_key(db, key.constData(), key.size());
    if (rc != SQLITE_OK)
        con->fail(rc, QStringLiteral("key"));
    // 4 KiB pages: a quarter of the per-page decryption work of the 1 KiB default.
    sqlite3_exec(db, "PRAGMA cipher_page_size=4096", nullptr, nullptr, nullptr);
    // Set before the first read, which may already meet another connection's lock.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The first read proves that the password fits; nothing is written.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        con->fail(rc, file);
    RegisterJetFunctions(db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Pooled connections keep their decrypted pages: repeated page loads skip the decryption.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    return con;
}

SqliteConnection::~SqliteConnection()
{
    // Statements are finalized before the close, since SQLite keeps a connection alive as long as
    // one of them remains.
    for (auto& [sql, cached] : statements_)
        sqlite3_finalize(cached.st);
    sqlite3_finalize(dataVersion_);
    if (db_) {
        // Autocommit is off only inside a transaction, so work that was not committed is undone
        // here.
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
}

void SqliteConnection::fail(int rc, const QString& context) const
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    // The extended code tells a unique index's refusal from other constraints.
    const int extended = sqlite3_extended_errcode(db_);
    // The low byte of an extended code is its primary code: 2067, a unique index's refusal, has 19
    // there and replaces a plain 19. If the two disagree, the connection's last error is about
    // something else and rc is kept, as for the misuse errors raised in prepare.
    const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    throw DbError(code, context.isEmpty() ? msg : msg + " [" + context + "]");
}

// Returns a compiled statement that stays the cache's property: callers reset it through Statement
// and must not finalize it. The key is the text as given, so a hit skips the translation as well
// as the compiling.
sqlite3_stmt* SqliteConnection::prepare(const QString& sql) const
{
    if (auto found = statements_.find(sql); found != statements_.end()) {
        found->second.lastUse = ++uses_;
        return found->second.st;
    }
    const QByteArray text = TranslateJetSql(sql).toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, text.constData(), text.size(), &st, &tail);
    if (rc != SQLITE_OK)
        fail(rc, {});
    // A text that is blank or holds only a comment compiles without error but yields no statement.
    if (!st)
        fail(SQLITE_MISUSE, QStringLiteral("empty statement"));
    // One call runs one statement: a second one would otherwise be dropped silently.
    const QByteArray rest = QByteArray(tail, int(text.constData() + text.size() - tail)).trimmed();
    // tail points behind the first statement, so only blanks or a single stray semicolon may
    // follow it.
    if (!rest.isEmpty() && rest != ";") {
        sqlite3_finalize(st);
        fail(SQLITE_MISUSE, "more than one statement: " + QString::fromUtf8(rest.left(80)));
    }
    // Makes room before adding by dropping the statement unused for longest. The scan is linear,
    // but it runs only when a new text meets a full cache.
    if (statements_.size() >= kCachedStatements) {
        auto oldest = std::min_element(statements_.begin(), statements_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        sqlite3_finalize(oldest->second.st);
        statements_.erase(oldest);
    }
    statements_.emplace(sql, CachedStatement{st, ++uses_});
    return st;
}

int SqliteConnection::execStatement(const QString& sql, const QVariantList& values)
{
    Statement s(prepare(sql), steps_);
    for (int i = 0; i < values.size(); ++i)
        Bind(s.st, i + 1, values[i]);
    int rc;
    // Any rows are passed over; the statement has to be stepped to its end for its work to be
    // complete.
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc, {});
    // SQLite counts the rows of the latest insert, update or delete, so the number means something
    // only after one of these.
    return sqlite3_changes(db_);
}

void SqliteConnection::queryStatement(const QString& sql, const QVariantList& values, RowSet& target)
{
    // Closed first, so that a statement that fails doesn't leave the rows of an earlier query in
    // target.
    target.close();
    Statement s(prepare(sql), steps_);
    for (int i = 0; i < values.size(); ++i)
        Bind(s.st, i + 1, values[i]);
    // The columns are read after the first step: a statement kept from before a
    // change of the schema is prepared again by that step.
    int rc = sqlite3_step(s.st);
    const int n = sqlite3_column_count(s.st);
    QVector<RowSetColumn> columns(n);
    for (int c = 0; c < n; ++c)
        columns[c].name = ResultColumnName(sqlite3_column_name(s.st, c));
    QVector<QVector<QVariant>> rows;
    bool typed = false;
    // Texts that repeat the row above (a receipt's columns on each of its
    // lines, a customer on each of its receipts) share one string.
    std::vector<std::string> lastText(n);
    QVector<QVariant> lastValue(n);
    // The first step was taken above, so the loop handles its row before stepping again. An error
    // or an empty result skips the body.
    for (; rc == SQLITE_ROW; rc = sqlite3_step(s.st)) {
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c) {
            const int type = sqlite3_column_type(s.st, c);
            if (type != SQLITE_TEXT) {
                row[c] = ReadValue(s.st, c, type);
                continue;
            }
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s.st, c));
            const size_t size = size_t(sqlite3_column_bytes(s.st, c));
            std::string& last = lastText[size_t(c)];
            // isValid tells "no text yet" from an empty text, whose size would match the initial
            // empty string. Comparing raw bytes avoids decoding a repeat: a name on 50 rows in a
            // row is converted once and shared by all of them. A null in between leaves the
            // remembered text in place.
            if (!lastValue[c].isValid() || last.size() != size || std::memcmp(last.data(), text, size) != 0) {
                last.assign(text, size);
                lastValue[c] = QVariant(QString::fromUtf8(text, qsizetype(size)));
            }
            row[c] = lastValue[c];
        }
        // Types are settled while the first row is current, because an undeclared column takes its
        // type from that row's value. If that value is null, the column is Unknown whatever
        // follows.
        if (!typed) {
            for (int c = 0; c < n; ++c)
                columns[c].type = TypeFromDecl(sqlite3_column_decltype(s.st, c), sqlite3_column_type(s.st, c));
            typed = true;
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(rc, {});
    // Without rows only the declarations remain; columns computed by an expression come out as
    // Unknown.
    if (!typed)
        for (int c = 0; c < n; ++c)
            columns[c].type = TypeFromDecl(sqlite3_column_decltype(s.st, c), SQLITE_NULL);
    target.assign(std::move(columns), std::move(rows));
}

namespace {

constexpr int kStepsPerCheck = 64;

// SQLite calls this about every kStepsPerCheck steps, and a result other than 0 interrupts the
// statement. The limit is therefore rough: with 100 steps allowed, the first check leaves 36 and
// the second -28, so it stops near 128.
int SpendSteps(void* left)
{
    qint64& steps = *static_cast<qint64*>(left);
    steps -= kStepsPerCheck;
    return steps < 0 ? 1 : 0;
}

} // namespace

// Runs a query under a budget of steps and answers false if it was cut off, so the caller can tell
// that from a query that found nothing.
bool SqliteConnection::queryWithin(const QString& sql, const QVariantList& values, RowSet& target, qint64 maxSteps)
{
    qint64 left = maxSteps;
    sqlite3_progress_handler(db_, kStepsPerCheck, &SpendSteps, &left);
    // The handler points at the local variable left, so it must be removed on every way out,
    // exceptions included; a later statement would otherwise write to a dead stack slot.
    struct Uninstall {
        sqlite3* db;
        ~Uninstall() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } uninstall{db_};
    try {
        queryStatement(sql, values, target);
        return true;
    } catch (const DbError& e) {
        // Only the interruption counts as running out of steps; other errors go on to the caller.
        if (e.code() != SQLITE_INTERRUPT)
            throw;
        target.close();
        return false;
    }
}

// For work that needs SQLite's own interface. The handle remains the connection's, so the caller
// must neither close it nor keep it longer than the connection.
sqlite3* EmbeddedHandle(DbConnection& connection)
{
    auto* embedded = dynamic_cast<SqliteConnection*>(&connection);
    if (!embedded)
        throw DbError(SQLITE_MISUSE, QStringLiteral("这项工作只适用于本机数据文件，不适用于数据库服务器。"));
    return embedded->handle();
}

void SqliteConnection::countCommitsIn(std::shared_ptr<std::atomic<quint64>> counter)
{
    // The hook receives only a raw pointer, so the connection keeps a share of the counter for as
    // long as it may be called.
    commits_ = std::move(counter);
    // SQLite calls the hook for transactions that wrote, not for reads.
    sqlite3_commit_hook(
        db_,
        [](void* counter) -> int {
            static_cast<std::atomic<quint64>*>(counter)->fetch_add(1);
            // Zero lets the commit go ahead; any other value would turn it into a rollback.
            return 0;
        },
        commits_.get());
}

// Tells whether the file's data version moved since the last call. SQLite changes this number for
// commits made by other connections, not for this one's own. Each call remembers what it saw, so
// one change is reported once.
bool SqliteConnection::seenOtherWriters()
{
    if (!dataVersion_) {
        // Kept outside the statement cache, so it can't be dropped to make room.
        const int rc = sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("data_version"));
    }
    const int rc = sqlite3_step(dataVersion_);
    const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
    // Reset before the result is judged, so the statement is ready for the next call even if this
    // one throws.
    sqlite3_reset(dataVersion_);
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("data_version"));
    const bool changed = version != lastDataVersion_;
    lastDataVersion_ = version;
    return changed;
}

// Runs any number of statements as written, without the translation prepare does and without bound
// values. It stops at the first error; what ran before stays done unless a transaction around it
// is rolled back.
void SqliteConnection::execScript(const QString& sql)
{
    char* err = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite allocated the message, so it is freed here once msg holds a copy.
        sqlite3_free(err);
        throw DbError(rc, msg);
    }
}

void SqliteConnection::begin()
{
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // at the first write, when reads already made could keep the lock from being granted.
    execScript(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteConnection::commit()
{
    execScript(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    // SQLite ends a transaction by itself after some errors, such as a full disk, and a second
    // ROLLBACK would then fail. The result is ignored, so this doesn't hide the error that led
    // here.
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}
