#pragma once
// One operation-log row of a document, written inside the caller's transaction.
#include <QString>

class DbConnection;

// Inserts into xt_log with a new key; the operator is the logged-in one.
void WriteDocumentLog(DbConnection& connection, const QString& text, const QString& billCode, qint64 billId,
                      int logFlag);
