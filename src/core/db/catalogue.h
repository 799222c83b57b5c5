#pragma once
// What the database holds, asked the way its engine answers: the embedded
// files from sqlite_master, a server from its own catalogue (the tables of
// the connection's schema). Names come back in lower case on the server,
// where the schema scripts' names are folded so.

#include <QString>
#include <QStringList>

class DbConnection;

// The user tables in the order they were created (the engine's own
// bookkeeping tables left out).
QStringList UserTableNames(DbConnection& con);

// The column names of a table in their order, in lower case; empty when there
// is no such table.
QStringList ColumnNames(DbConnection& con, const QString& table);

// Whether an index of that name exists.
bool IndexExists(DbConnection& con, const QString& index);

// A condition true where expression (a text) is all digits or empty, written
// in the engine's own pattern language (SQLite's glob, the server's regex).
QString AllDigitsCondition(const DbConnection& con, const QString& expression);
