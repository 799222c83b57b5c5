/*
 * Runs SQLite statements to their end and fetches every column, so that a timing includes reading
 * the values. StepAll() prepares, steps and finalizes within one call, while RawStatement keeps
 * its statement from constructor to destructor and rewinds it after each run. The connection stays
 * the caller's and must outlive a RawStatement on it.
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
    return rc == SQLITE_DONE ? rows : -1;
}

RawStatement::RawStatement(sqlite3* db, const QByteArray& sql)
{
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st_, nullptr) != SQLITE_OK) {
        // A null statement is what ok() and stepAll() test for. Finalizing null does nothing, here
        // and in the destructor.
        sqlite3_finalize(st_);
        st_ = nullptr;
    }
}

RawStatement::~RawStatement()
{
    sqlite3_finalize(st_);
}

int RawStatement::stepAll()
{
    if (!st_)
        return -1;
    int rows = 0;
    qint64 sum = 0;
    int rc;
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
        ++rows;
        const int n = sqlite3_column_count(st_);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st_, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st_, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st_, c));
                break;
            case SQLITE_TEXT:
                // Text ends in a zero byte, so even an empty one has a first byte to read.
                sum += *sqlite3_column_text(st_, c) + sqlite3_column_bytes(st_, c);
                break;
            case SQLITE_BLOB:
                sum += sqlite3_column_bytes(st_, c);
                break;
            default:
                break;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    // The reset readies the statement for the next run. The verdict below still comes from the
    // last step.
    sqlite3_reset(st_);
    return rc == SQLITE_DONE ? rows : -1;
}
