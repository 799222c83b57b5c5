#pragma once
// The one read path: builds a statement from table, columns, order, filter and
// paging, runs it on a connection of its own and copies the result.

#include "core/db/row_set.h"
#include "core/db/sql_condition.h"

#include <QString>

class Database;

enum class QueryMode { PlainUncounted = -1, Plain = 0, Paged = 1, Unordered = 2 };

// What a load found; when it failed, ok is false and error holds the cause
// (also written to the error log).
struct [[nodiscard]] LoadTotals {
    int recordCount = 0;
    int pageCount = 0;
    bool ok = false;
    QString error;
};

// The statement LoadRows runs for these pieces ("" for an unknown mode). A
// later page walks the keys before it under walkFilter when one is given.
QString LoadRowsStatement(QueryMode mode, const QString& table, const QString& columns, const QString& order,
                          bool descending, const QString& keyColumn, int page, const QString& filter,
                          int pageSize, const QString& walkFilter = {});

// The filter without the leading conditions that hold for every row ("1=1 and ",
// as conditions are chained): "" when nothing else is left.
QString FilterWithoutTautologies(const QString& filter);

// The plan of a page of a filter over one stored table: walk the key in order
// (true: the filter matches densely, the page comes after few rows) or let the
// filter's index find the rows (false: a sparse filter, or a page far down a
// thin filter). matching is the filter's count, keySpan the span of keys that
// holds its rows, keysBefore the keys the walk passes before that span begins.
bool PreferKeyOrder(int page, int pageSize, qint64 matching, qint64 keySpan, qint64 keysBefore = 0);

// Replaces target with the rows of db's business data; on failure logs "A_10000"
// in db's error log and leaves target closed. Pages hold db.pageSize() rows.
LoadTotals LoadRows(const Database& db, RowSet& target, QueryMode mode, const QString& table, const QString& columns,
                    const QString& order, bool descending = false, const QString& keyColumn = {},
                    int page = 1, const QString& filter = {});
// The same with a condition whose values are bound (an empty one for every row).
// condition with the text index's narrowing in place of each of its text
// searches, on a connection of db; the likes alone where the index cannot help.
SqlCondition WithTextIndex(const Database& db, const SqlCondition& condition);

LoadTotals LoadRowsWhere(const Database& db, RowSet& target, QueryMode mode, const QString& table,
                         const QString& columns, const QString& order, bool descending, const QString& keyColumn,
                         int page, const SqlCondition& filter);
