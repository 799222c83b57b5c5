#pragma once
// One operation-log row of a document, written inside the caller's transaction.
#include <QString>

class DbConnection;

// Inserts into xt_log with a new key, in the name of operatorName.
void WriteDocumentLog(DbConnection& connection, const QString& operatorName, const QString& text, const QString& billCode, qint64 billId,
                      int logFlag);
