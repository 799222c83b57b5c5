#pragma once
// The text index of the contains-searches (core/db/text_search.h) in files
// written before it existed: the last part of the data schema script (from
// its "Text index" heading on) creates it, and its texts are read from the
// rows present, in one write transaction at the first start.

#include "core/common/outcome.h"

class Database;
class DbConnection;

// Whether the data database open on con has the index.
bool HasTextIndex(DbConnection& con);

// Creates the index's tables, triggers and column indexes and fills it from
// the rows present. Run inside a write transaction, on a file without them.
void BuildTextIndex(DbConnection& con);

// Reads the index's texts anew from the rows (in a transaction of its own),
// leaving out texts no row holds any more; nothing when the file has no index.
void RebuildTextIndex(DbConnection& con);

// Takes every object of the index out again (for measurements and tools that
// fill a file first and index it afterwards).
void DropTextIndex(DbConnection& con);

// Builds the index when db's data database lacks it: ok when built, nothing to
// do when present, failed (logged as "U_10004") when it could not be built; the
// searches then read the rows as before.
Outcome EnsureTextIndex(const Database& db);
