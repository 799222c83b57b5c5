#pragma once
// Reading the operation log (系统日志): its pages, one document's entries,
// and the source its delete walk removes rows from.

#include "core/master/master_sources.h"

#include <QDate>

class Database;

// What the log window lists: entries whose document number, date, content or
// operator contain text ("" for every one), within a node of its date tree
// ("" for every date).
struct OperationLogFilter {
    QString text;
    QString dateNode;
};
// The log, newest first: a page of db's page size (QueryMode::Paged) or all
// of it (QueryMode::Plain), narrowed by the filter.
LoadTotals LoadOperationLog(const Database& db, RowSet& target, QueryMode mode, int page,
                            const OperationLogFilter& filter, const QDate& today = QDate::currentDate());
// The entries of one document of a kind (logflag), oldest first.
LoadTotals LoadDocumentLog(const Database& db, RowSet& target, qint64 billId, int logFlag);
// The log's rows by their key (the delete walk).
const MasterSource& OperationLogSource();
