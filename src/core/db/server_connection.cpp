#include "core/db/server_connection.h"

#include "core/db/jet_sql.h"

#include <QDateTime>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {

// Type numbers of the server's built-in types (pg_type.oid, fixed since 8.x).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kTimestamp = 1114, kDate = 1082, kVarchar = 1043;

ColumnType TypeOf(Oid type)
{
    switch (type) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
        return ColumnType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return ColumnType::Float;
    case kTimestamp:
    case kDate:
    case kVarchar: // the schema's date columns (texts in the embedded engine's form)
        return ColumnType::DateTime;
    case kBytea:
        return ColumnType::Blob;
    default:
        return ColumnType::Text; // text, citext, varchar and the rest
    }
}

QVariant ValueOf(const PGresult* result, int row, int column, Oid type)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    switch (TypeOf(type)) {
    case ColumnType::Integer:
        if (type == kBool)
            return qint64(text[0] == 't' ? 1 : 0);
        return QByteArray(text).toLongLong();
    case ColumnType::Float:
        return QByteArray(text).toDouble();
    case ColumnType::Blob: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QString::fromUtf8(text, PQgetlength(result, row, column));
    }
}

// SQLSTATE classes the program tells apart, as the codes of the embedded engine.
int CodeOf(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray code(state ? state : "");
    if (code == "23505")
        return SQLITE_CONSTRAINT_UNIQUE;
    if (code.startsWith("23"))
        return SQLITE_CONSTRAINT;
    if (code == "40001" || code == "40P01" || code == "55P03")
        return SQLITE_BUSY;
    if (code == "53100")
        return SQLITE_FULL;
    if (code.startsWith("28"))
        return SQLITE_AUTH;
    return SQLITE_ERROR;
}

// The text form libpq sends a bound value in.
QByteArray ParameterText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', 17);
    default:
        return value.toString().toUtf8();
    }
}

// A value in COPY's text format: \N for null; backslash, tab, newline and
// carriage return escaped; bytes as bytea's hex form.
void AppendCopyValue(QByteArray& line, const QVariant& value)
{
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        line += "\\\\x" + value.toByteArray().toHex();
        return;
    }
    const QByteArray text = ParameterText(value);
    for (const char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
}

// The advisory lock every write transaction of the program holds ("VELT").
constexpr qint64 kWriteLock = 0x56454c54;

} // namespace

struct ServerConnection::Result {
    PGresult* handle = nullptr;
    Result() = default;
    explicit Result(PGresult* r) : handle(r) {}
    Result(Result&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
    Result& operator=(Result&&) = delete;
    ~Result() { PQclear(handle); }
};

std::unique_ptr<ServerConnection> ServerConnection::open(const QString& connectionUri)
{
    return open(ServerLogin{connectionUri, {}});
}

std::unique_ptr<ServerConnection> ServerConnection::open(const ServerLogin& login)
{
    const QByteArray address = login.uri.toUtf8();
    const QByteArray password = login.password.toUtf8();
    char* parseError = nullptr;
    if (PQconninfoOption* parsed = PQconninfoParse(address.constData(), &parseError)) {
        PQconninfoFree(parsed);
    } else {
        const QString reason = QString::fromUtf8(parseError ? parseError : "");
        PQfreemem(parseError);
        throw ServerLoginError(ServerLoginCause::MalformedAddress, reason);
    }
    // The address's own settings win over the wait before "no answer" (it
    // stands first); the password is never part of the address.
    std::vector<const char*> keywords{"connect_timeout", "dbname"};
    std::vector<const char*> values{"10", address.constData()};
    if (!password.isEmpty()) {
        keywords.push_back("password");
        values.push_back(password.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    pg_conn* connection = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!connection)
        throw DbError(SQLITE_NOMEM, QStringLiteral("out of memory"));
    if (PQstatus(connection) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        const bool neededPassword = PQconnectionNeedsPassword(connection) != 0;
        PQfinish(connection);
        throw ServerLoginError(ClassifyServerLoginFailure(reason, neededPassword), reason);
    }
    // The server's notices ("... does not exist, skipping") are no output of ours.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    QUrl shown(login.uri);
    shown.setPassword({});
    std::unique_ptr<ServerConnection> server(new ServerConnection(connection, shown.toString()));
    server->startSession();
    return server;
}

void ServerConnection::startSession()
{
    // Texts go both ways in UTF-8; dates in the form the statements write.
    // A write waits for another workstation's as long as one on the embedded
    // files waits for the file's lock, then fails as busy.
    execScript(QStringLiteral("SET client_encoding TO 'UTF8'; SET DateStyle TO ISO, YMD; SET lock_timeout TO '10s';"));
}

void ServerConnection::copyInto(const QString& table, const QStringList& columns, const RowSet& rows,
                                int firstColumn)
{
    {
        Result started(PQexec(connection_, QStringLiteral("COPY %1(%2) FROM STDIN").arg(table, columns.join(u','))
                                               .toUtf8()
                                               .constData()));
        if (PQresultStatus(started.handle) != PGRES_COPY_IN)
            fail(started, QStringLiteral("COPY ") + table);
    }
    QByteArray block;
    const auto send = [&] {
        if (!block.isEmpty() && PQputCopyData(connection_, block.constData(), int(block.size())) != 1)
            throw DbError(kServerConnectionLost, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
        block.clear();
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = firstColumn; c < rows.columnCount(); ++c) {
            if (c > firstColumn)
                block += '\t';
            AppendCopyValue(block, rows.value(r, c));
        }
        block += '\n';
        if (block.size() > (1 << 20))
            send();
    }
    send();
    if (PQputCopyEnd(connection_, nullptr) != 1)
        throw DbError(kServerConnectionLost, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    for (PGresult* raw = PQgetResult(connection_); raw; raw = PQgetResult(connection_)) {
        const Result result(raw);
        if (PQresultStatus(result.handle) != PGRES_COMMAND_OK)
            fail(result, QStringLiteral("COPY ") + table);
    }
}

int ServerConnection::serverVersion() const
{
    return PQserverVersion(connection_);
}

ServerConnection::~ServerConnection()
{
    PQfinish(connection_);
}

const std::string& ServerConnection::prepared(const QString& sql)
{
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    // Statements recently run stay prepared; past a few dozen texts (a day of
    // searches) they all go, so neither side keeps an endless list.
    if (statements_.size() >= kPreparedStatements) {
        execScript(QStringLiteral("DEALLOCATE ALL"));
        statements_.clear();
    }
    const std::string name = "s" + std::to_string(++statementsMade_);
    const QByteArray text = TranslateJetSql(sql, SqlDialect::Postgres).toUtf8();
    Result result(PQprepare(connection_, name.c_str(), text.constData(), 0, nullptr));
    if (PQresultStatus(result.handle) != PGRES_COMMAND_OK)
        fail(result, QString::fromUtf8(text));
    return statements_.emplace(sql, name).first->second;
}

ServerConnection::Result ServerConnection::runOnce(const QString& sql, const QVariantList& values)
{
    const std::string& name = prepared(sql);
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(size_t(values.size()));
    for (const QVariant& value : values) {
        if (value.isNull()) {
            pointers.push_back(nullptr);
            continue;
        }
        texts.push_back(ParameterText(value));
        pointers.push_back(texts.back().constData());
    }
    Result result(PQexecPrepared(connection_, name.c_str(), int(pointers.size()), pointers.data(), nullptr,
                                 nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.handle);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, sql.left(300)); // the statement without its values
    return result;
}

ServerConnection::Result ServerConnection::run(const QString& sql, const QVariantList& values)
{
    try {
        return runOnce(sql, values);
    } catch (const DbError& error) {
        // A connection the server or the network dropped is made again once,
        // and the statement repeated, unless it belonged to a transaction that
        // went with the connection.
        if (error.code() != kServerConnectionLost || inTransaction_)
            throw;
        reconnect();
        return runOnce(sql, values);
    }
}

void ServerConnection::reconnect()
{
    statements_.clear();
    lastSnapshot_.clear();
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK)
        throw DbError(kServerConnectionLost, QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    startSession();
}

void ServerConnection::fail(const Result& result, const QString& context) const
{
    const int code = PQstatus(connection_) == CONNECTION_BAD ? kServerConnectionLost : CodeOf(result.handle);
    const QString message = result.handle ? QString::fromUtf8(PQresultErrorMessage(result.handle)).trimmed()
                                          : QString::fromUtf8(PQerrorMessage(connection_)).trimmed();
    throw DbError(code, context.isEmpty() ? message : message + QStringLiteral(" [") + context + u']');
}

int ServerConnection::execStatement(const QString& sql, const QVariantList& values)
{
    const Result result = run(sql, values);
    return QByteArray(PQcmdTuples(result.handle)).toInt();
}

void ServerConnection::queryStatement(const QString& sql, const QVariantList& values, RowSet& target)
{
    const Result result = run(sql, values);
    const int columns = PQnfields(result.handle);
    const int rows = PQntuples(result.handle);
    QVector<RowSetColumn> structure;
    structure.reserve(columns);
    for (int c = 0; c < columns; ++c)
        structure.push_back({QString::fromUtf8(PQfname(result.handle, c)), TypeOf(PQftype(result.handle, c))});
    QVector<QVector<QVariant>> content;
    content.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.push_back(ValueOf(result.handle, r, c, PQftype(result.handle, c)));
        content.push_back(std::move(row));
    }
    target.assign(std::move(structure), std::move(content));
}

void ServerConnection::execScript(const QString& sql)
{
    Result result(PQexec(connection_, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.handle);
    // A script of comments only is no statement, and no fault.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(result, {});
}

void ServerConnection::begin()
{
    if (PQstatus(connection_) == CONNECTION_BAD)
        reconnect();
    // Write transactions follow one another, as on the embedded files, where
    // a transaction takes the file's write lock at its start: a number, code
    // or key decided inside one is the only one, whichever workstation asks.
    execScript(QStringLiteral("BEGIN"));
    inTransaction_ = true;
    try {
        execScript(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriteLock));
    } catch (...) {
        rollback();
        throw;
    }
}

void ServerConnection::commit()
{
    inTransaction_ = false;
    execScript(QStringLiteral("COMMIT"));
    if (commits_)
        commits_->fetch_add(1);
}

void ServerConnection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // A connection that is gone took its transaction with it.
    if (PQstatus(connection_) == CONNECTION_OK)
        Result(PQexec(connection_, "ROLLBACK"));
}

bool ServerConnection::seenOtherWriters()
{
    const QString snapshot = scalar(QStringLiteral("select pg_current_snapshot()::text")).toString();
    const bool changed = snapshot != lastSnapshot_;
    lastSnapshot_ = snapshot;
    return changed;
}
