#pragma once
// Single-row writes of master data and settings, with duplicate and existence
// checks, program-allocated keys from xt_tablekey and optional automatic codes.
// Each runs on db's business data and answers ok, refused (a duplicate, a row
// gone meanwhile) or failed, with the message for the user.

#include "core/common/outcome.h"
#include "core/db/row_set.h"

#include <QString>
#include <QVariantList>
#include <functional>

class Database;
class DbConnection;

// Doubles every single quote, so the text can be enclosed in single quotes
// (a NUL character becomes '||char(0)||': SQLite ends a statement at NUL).
QString SqlQuote(const QString& text);

// Next key of table inside the caller's open transaction; 0 when the allocation failed
// (also when the counter could not be advanced, so no key is ever handed out twice).
int NextTableKey(const QString& table, DbConnection& connection);
// The first of count consecutive keys of table, allocated with one advance of
// its counter (the lines of one document); 0 when the allocation failed.
int NextTableKeys(const QString& table, int count, DbConnection& connection);

struct InsertRecordArgs {
    int reloadFlag = 0;              // > 0: reload the new row into reloadTarget
    RowSet* reloadTarget = nullptr;
    QString table;
    QString columns;                 // without the key column
    QString values;                  // texts already quoted
    QString duplicateCondition;      // empty: any row counts as a duplicate
    QString duplicateLabel;          // put in front of "重复！"
    // Not empty: a row it finds (the first by key) is taken instead of
    // inserting one: find-or-create in one write transaction, so writers
    // that create the same record at once make one.
    QString reuseCondition;
    QVariantList reuseValues;        // bound to the "?" of reuseCondition
    bool* reused = nullptr;          // set when a row was reused instead of inserted
    QString keyColumn;
    int numbering = 0;               // > 0: append a generated code as the last value
    int numberingKind = 0;           // numbering rule id
    // The next code of a numbering rule, read inside the insert's transaction
    // (required when numbering > 0).
    std::function<QString(int rule, DbConnection& connection)> nextCode;
    QString reloadTable;
    QString reloadColumns;
    int* newKey = nullptr;           // receives the allocated (or reused) key when given
};
Outcome InsertRecord(const Database& db, const InsertRecordArgs& args);

struct UpdateRecordArgs {
    int reloadFlag = 0;
    RowSet* reloadTarget = nullptr;
    QString table;
    QString assignments;
    QString existCondition;          // must find the row; empty: any row
    QString duplicateCondition;      // must find nothing; empty: any row
    QString updateCondition;         // empty updates every row
    QString reloadTable;
    QString keyColumn;
    QString reloadColumns;
};
Outcome UpdateRecord(const Database& db, const UpdateRecordArgs& args);

// Deletes the rows matching condition; an empty condition empties the table.
Outcome DeleteRecord(const Database& db, const QString& table, const QString& condition);
