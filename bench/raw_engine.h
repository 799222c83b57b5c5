#pragma once
// The raw engine's side of a comparison: native SQLite text prepared and
// stepped on a connection's handle, every column of every row read.

#include <QByteArray>

struct sqlite3;

// The rows the statement returned; -1 when it failed to prepare or step.
int StepAll(sqlite3* db, const QByteArray& sql);
