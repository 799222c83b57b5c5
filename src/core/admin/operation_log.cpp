/*
 * Builds the conditions and sort orders for reading xt_log and leaves the querying to the shared
 * row loaders. The log window's list is filtered by text and date node and runs newest first; the
 * entries of one document are picked by two numbers and run oldest first.
 */
#include "core/admin/operation_log.h"

#include "core/db/database.h"
#include "core/master/date_nodes.h"
#include "core/master/master_list_logic.h"

const MasterSource& OperationLogSource()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const MasterSource source{.table = QStringLiteral("xt_log"),
                                     .keyColumn = QStringLiteral("logid"),
                                     .from = QStringLiteral("xt_log a"),
                                     .order = QStringLiteral("logid desc")};
    return source;
}

LoadTotals LoadOperationLog(const Database& db, RowSet& target, QueryMode mode, int page,
                            const OperationLogFilter& filter, const QDate& today)
{
    // Stays as constructed when both filter fields are empty; when both are set, an entry must
    // satisfy the two together.
    SqlCondition condition;
    if (!filter.text.isEmpty())
        condition = ContainsCondition({QStringLiteral("billcode"), QStringLiteral("opdate"), QStringLiteral("opcontent"),
                                       QStringLiteral("op_name")},
                                      filter.text);
    if (!filter.dateNode.isEmpty())
        condition = condition && DateNodeCondition(filter.dateNode, QStringLiteral("opdate"), today);
    const MasterSource& log = OperationLogSource();
    return LoadRowsWhere(db, target, mode, log.from, log.columns, log.order, true, log.keyColumn, page, condition);
}

LoadTotals LoadDocumentLog(const Database& db, RowSet& target, qint64 billId, int logFlag)
{
    // Both values are integers turned into digits, so they need no quoting in the condition.
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("xt_log"), QStringLiteral("*"),
                    QStringLiteral("logid asc"), false, {}, 1,
                    "billid=" + QString::number(billId) + " and logflag=" + QString::number(logFlag));
}
