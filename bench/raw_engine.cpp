/*
 * Steps a prepared statement to its end, touching each column so that SQLite has to produce the
 * values.
 */
#include "raw_engine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

int StepAll(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    int bytes = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            bytes += sqlite3_column_bytes(stmt, c);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(stmt);
    // Stepping also stops on errors; SQLITE_DONE alone proves the count complete.
    return rc == SQLITE_DONE ? rows : -1;
}
