/*
 * Allocates the row's key and then inserts the row on the same connection, without beginning or
 * committing, so the entry stands or falls with the caller's transaction.
 */
#include "core/documents/document_log.h"

#include "core/db/connection.h"
#include "core/db/record_writes.h"

#include <QDateTime>

void WriteDocumentLog(DbConnection& con, const QString& operatorName, const QString& text, const QString& billCode, qint64 billId, int logFlag)
{
    const int logId = NextTableKey(QStringLiteral("xt_log"), con);
    // Throwing instead of returning makes a surrounding RunInTransaction roll back, so the
    // caller's work is not committed without its log row.
    if (logId <= 0)
        throw DbError(0, QStringLiteral("no key could be allocated for xt_log"));
    // Local time of the machine running this code, not the database's clock, to the second.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    con.exec(QStringLiteral("insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid)"
                            "values(?,?,?,?,?,?,?)"),
             {operatorName, now, text, billCode, billId, logFlag, logId});
}
