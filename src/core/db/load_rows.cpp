#include "core/db/load_rows.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/state/app_state.h"

#include <QRegularExpression>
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

// How long a page may walk the table in key order before the indexed plan takes over.
constexpr int kKeyOrderBudgetMs = 8;

// Runs the page statement. Pages sorted by their key come fastest by walking the
// key in order while the filter matches densely (a date range of recent
// receipts); a sparse filter is better served by its index. The key-order walk
// is tried first within a small time budget; when the budget runs out the
// statement runs as written. Both give the same rows.
void QueryPage(DbConnection& con, const QString& statement, const QString& hinted, RowSet& target)
{
    if (!hinted.isEmpty()) {
        con.setTimeBudget(kKeyOrderBudgetMs);
        try {
            con.query(hinted, target);
            con.setTimeBudget(0);
            return;
        } catch (const DbError& e) {
            con.setTimeBudget(0);
            if (e.code() != SQLITE_INTERRUPT)
                throw;
        }
    }
    con.query(statement, target);
}

} // namespace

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
            const int count = con->scalar("select count(1) as iCnt from " + table + " " + WherePart(filter)).toInt();
            totals.recordCount = count;
            totals.pageCount = count / pageSize + (count % pageSize ? 1 : 0);
            app.lastRecordCount = totals.recordCount;
            app.lastPageCount = totals.pageCount;
        }
        if (statement.isEmpty())
            throw DbError(0, QStringLiteral("unknown query mode"));
        if (mode == QueryMode::Paged && IsPlainTable(table))
            QueryPage(*con, statement,
                      LoadRowsStatement(mode, table.trimmed() + " NOT INDEXED", columns, order, descending, keyColumn,
                                        page, filter, pageSize),
                      target);
        else
            con->query(statement, target);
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
