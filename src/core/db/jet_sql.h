#pragma once
// Translation of statements written in the Access (Jet) dialect into SQLite's.
// Every statement the program runs passes through TranslateJetSql once, just
// before it is prepared; the Jet functions the statements call are registered
// on each connection by RegisterJetFunctions.

#include <QString>

struct sqlite3;

// Rewrites "select top N ..." into a LIMIT at the end of that select (also in
// nested selects), "#date#" literals into quoted text, true/false into 1/0 and
// "&" concatenation into "||" and the functions Left( and Right( into
// jet_left( and jet_right( (SQLite reads LEFT and RIGHT as join words).
// Text in quotes is never touched.
QString TranslateJetSql(const QString& jetSql);

// The engines a statement of the Access dialect is translated for.
enum class SqlDialect { Sqlite, Postgres };

// The same for the given engine. For PostgreSQL, in addition: "?" parameters
// become $1, $2, ...; a Jet function call f( becomes jet_f( (the schema
// script of the server defines them, since several clash with PostgreSQL's
// own functions); text in double quotes is text, as in Jet; [Name] becomes a
// quoted lower-case name; SQLite's index hints (NOT INDEXED, INDEXED BY x)
// and COLLATE NOCASE go (the server's text columns compare without case).
QString TranslateJetSql(const QString& jetSql, SqlDialect dialect);

// Registers iif, format, datediff, dateadd, left, right, mid, len, instr,
// ucase, lcase, now, date(), year, month, day, val, cstr, cint, clng, cdbl,
// int and isnull with Jet's meaning.
void RegisterJetFunctions(sqlite3* db);
