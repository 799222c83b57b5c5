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

// Registers iif, format, datediff, dateadd, left, right, mid, len, instr,
// ucase, lcase, now, date(), year, month, day, val, cstr, cint, clng, cdbl,
// int and isnull with Jet's meaning.
void RegisterJetFunctions(sqlite3* db);
