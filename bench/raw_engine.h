#pragma once
// The raw engine's side of a comparison: native SQLite text prepared and
// stepped on a connection's handle, every column of every row read.

#include <QByteArray>

struct sqlite3;
struct sqlite3_stmt;

// The rows the statement returned; -1 when it failed to prepare or step.
int StepAll(sqlite3* db, const QByteArray& sql);

// A statement prepared once and run again and again, as a program that keeps
// its statements does; every column of every row read by its own type (no
// number turned into text on the way).
class RawStatement {
public:
    RawStatement(sqlite3* db, const QByteArray& sql);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    bool ok() const { return st_ != nullptr; }
    // The rows this run returned; -1 when it failed.
    int stepAll();

private:
    sqlite3_stmt* st_ = nullptr;
};
