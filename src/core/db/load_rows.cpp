#include "core/db/load_rows.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/state/app_state.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace {

QString WherePart(const QString& filter)
{
    return filter.isEmpty() ? QStringLiteral("where 1=1") : "where " + filter;
}

// "ss_sale" or "ss_sale a": one stored table, which may take a plan hint.
bool IsPlainTable(const QString& table)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*(\\s+[A-Za-z_][A-Za-z0-9_]*)?\\s*$"));
    return plain.match(table).hasMatch();
}

} // namespace

bool PreferKeyOrder(int page, int pageSize, qint64 matching, qint64 keySpan)
{
    if (matching <= 0 || keySpan <= 0)
        return false;
    // Walking the key in order reads about (rows up to the page's end) / density
    // rows; the filter's index reads every matching row once. Walking wins while
    // it reads no more than a few rows per matching row.
    const double density = double(std::min(matching, keySpan)) / double(keySpan);
    const double walked = double(qint64(page) * pageSize) / density;
    return walked <= 4.0 * double(matching);
}

QString LoadRowsStatement(QueryMode mode, const QString& table, const QString& columns, const QString& order,
                          bool descending, const QString& keyColumn, int page, const QString& filter,
                          int pageSize)
{
    const QString w = WherePart(filter);
    switch (mode) {
    case QueryMode::Plain:
    case QueryMode::PlainUncounted:
        return "select " + columns + " from " + table + " " + w + " order by " + order;
    case QueryMode::Unordered:
        return "select " + columns + " from " + table + " " + w;
    case QueryMode::Paged: {
        const qint64 first = qint64(page - 1) * pageSize + 1;
        const QString c = descending ? QStringLiteral("<= (select min") : QStringLiteral(">= (select max");
        return "select top " + QString::number(pageSize) + " " + columns + " from " + table + " " + w + " and ("
            + keyColumn + " " + c + "(" + keyColumn + ") from (select top " + QString::number(first) + " "
            + keyColumn + " from " + table + " " + w + " order by " + order + ") as t)) order by " + order;
    }
    }
    return {};
}

LoadTotals LoadRows(RowSet& target, QueryMode mode, const QString& table, const QString& columns,
                    const QString& order, bool descending, const QString& keyColumn, int page,
                    const QString& filter)
{
    AppState& app = App();
    target.close();
    LoadTotals totals;
    app.lastRecordCount = 0;
    app.lastPageCount = 0;
    const int pageSize = app.pageSize;
    const QString statement =
        LoadRowsStatement(mode, table, columns, order, descending, keyColumn, page, filter, pageSize);
    try {
        PooledConnection con = OpenPooledConnection(app.poolData);
        if (mode == QueryMode::Paged) {
            if (pageSize <= 0)
                throw DbError(0, QStringLiteral("page size must be greater than 0"));
            // A filter's count is taken once and kept until data is written.
            const std::shared_ptr<ConnectionPool> pool = app.connectionPool;
            const QString countKey = table + QChar(0x1f) + filter;
            const quint64 commits = pool->commitCount(app.poolData);
            std::optional<int> cached = pool->cachedCount(app.poolData, countKey, commits);
            const int count = cached ? *cached
                                     : con->scalar("select count(1) as iCnt from " + table + " " + WherePart(filter))
                                           .toInt();
            if (!cached)
                pool->storeCount(app.poolData, countKey, commits, count);
            totals.recordCount = count;
            totals.pageCount = count / pageSize + (count % pageSize ? 1 : 0);
            app.lastRecordCount = totals.recordCount;
            app.lastPageCount = totals.pageCount;
        }
        if (statement.isEmpty())
            throw DbError(0, QStringLiteral("unknown query mode"));
        if (mode == QueryMode::Paged && IsPlainTable(table) && totals.recordCount > 0) {
            // The plan follows from what is known: the filter's count and the key's span.
            // Two look-ups of the key's ends: SQLite answers a lone max() or min()
            // from the index, but scans the table for both in one select.
            const qint64 span = con->scalar("select (select max(" + keyColumn + ") from " + table + ")-(select min("
                                            + keyColumn + ") from " + table + ")+1")
                                    .toLongLong();
            if (PreferKeyOrder(page, pageSize, totals.recordCount, span))
                con->query(LoadRowsStatement(mode, table.trimmed() + " NOT INDEXED", columns, order, descending,
                                             keyColumn, page, filter, pageSize),
                           target);
            else
                con->query(statement, target);
        } else {
            con->query(statement, target);
        }
        if (mode == QueryMode::Plain) {
            totals.recordCount = target.rowCount();
            totals.pageCount = totals.recordCount > 0 ? 1 : 0;
            app.lastRecordCount = totals.recordCount;
            app.lastPageCount = totals.pageCount;
        }
        totals.ok = true;
    } catch (const std::exception& e) {
        target.close();
        LogError(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()) + "(" + statement + ")");
    }
    return totals;
}
