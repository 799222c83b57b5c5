#include "core/db/load_rows.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/state/app_state.h"

namespace {
QString WherePart(const QString& filter)
{
    return filter.isEmpty() ? QStringLiteral("where 1=1") : "where " + filter;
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
