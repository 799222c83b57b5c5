/*
 * Queries xt_log in two ways: the whole log, newest first, through a source description that other
 * code can share, and a single document's entries in ascending key order.
 */
#include "core/admin/operation_log.h"

#include "core/db/database.h"

const MasterSource& OperationLogSource()
{
    static const MasterSource source{.table = QStringLiteral("xt_log"),
                                     .keyColumn = QStringLiteral("logid"),
                                     .from = QStringLiteral("xt_log a"),
                                     .order = QStringLiteral("logid desc")};
    return source;
}

LoadTotals LoadOperationLog(const Database& db, RowSet& target, QueryMode mode, int page, const QString& condition)
{
    const MasterSource& log = OperationLogSource();
    return LoadRows(db, target, mode, log.from, log.columns, log.order, true, log.keyColumn, page, condition);
}

LoadTotals LoadDocumentLog(const Database& db, RowSet& target, qint64 billId, int logFlag)
{
    // Keys of different tables can coincide, so billid alone could mix a receipt with a staff
    // record; logflag separates them.
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("xt_log"), QStringLiteral("*"),
                    QStringLiteral("logid asc"), false, {}, 1,
                    "billid=" + QString::number(billId) + " and logflag=" + QString::number(logFlag));
}
