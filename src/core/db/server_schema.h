#pragma once
// The schema of a PostgreSQL server made from the schema scripts of the
// embedded files, so that one source describes both engines' tables.
//
// Column types: INTEGER → bigint (SQLite's integers have 64 bits), REAL →
// double precision, TEXT → text, TEXT COLLATE NOCASE → citext (compares
// and matches LIKE without case, as the NOCASE columns do), DATETIME → varchar
// (dates stay "yyyy-mm-dd hh:mm:ss" texts, so statements compare and sort
// them as on the embedded files; varchar, which no other column has, tells
// results their date columns), BOOLEAN → bigint, BLOB → bytea; INTEGER
// PRIMARY KEY AUTOINCREMENT → a bigint identity. Indexes, partial indexes and
// defaults carry over as written; COLLATE NOCASE on an index column goes.
// The embedded files' text index (tx_ tables and their triggers) stays out:
// the server's likes over citext columns answer those searches.

#include <QString>
#include <QStringList>

QString ServerSchemaScript(const QString& sqliteScript);

// What a server needs before the converted scripts: the citext extension and
// the Jet functions (data/sql/server/jet_functions.sql, given as text).
QString ServerPreamble(const QString& jetFunctionsScript);
