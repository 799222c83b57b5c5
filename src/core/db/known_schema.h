#pragma once
// What the program knows of its own databases: the tables, columns, indexes,
// views and triggers its schema scripts create, together with what its
// upgrade scripts add. A database file is compared with that before it is
// trusted: any object the program did not make (a trigger that rewrites every
// receipt line, a view, an index on an expression, an extra column) is named.
// Objects the file lacks are no concern here: an older file may not have every
// one yet.

#include <QString>
#include <QStringList>

class DbConnection;

enum class DatabaseKind { Data, Grid, Update };

// The objects of the database open on connection that the program's scripts
// do not create, or that differ from the ones they create, each described for
// people ("触发器 tr_cut", "字段 ss_sale.extra"); empty when there are none.
// Throws DbError when the database cannot be read.
QStringList ForeignSchemaObjects(DbConnection& connection, DatabaseKind kind);

// The list of foreign objects as one text for messages ("触发器 a、视图 b").
QString ForeignObjectsText(const QStringList& objects);
