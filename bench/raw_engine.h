#pragma once
// The raw engine's side of a comparison: native SQLite text prepared and
// stepped on a connection's handle, every column of every row read.

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <chrono>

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

// Of the statements that give the same rows, the one that runs fastest (the
// best of `runs` runs each). prepare(candidate) gives what runs it once and
// answers false when it failed; then the answer is empty and failed names it.
template <typename Prepare>
QByteArray FastestCandidate(const QList<QByteArray>& candidates, int runs, Prepare&& prepare, QByteArray& failed)
{
    QByteArray best;
    double fastest = 0;
    for (const QByteArray& candidate : candidates) {
        auto runOnce = prepare(candidate);
        double spent = 0;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!runOnce()) {
                failed = candidate;
                return {};
            }
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            spent = i == 0 ? t : std::min(spent, t);
        }
        if (best.isEmpty() || spent < fastest) {
            best = candidate;
            fastest = spent;
        }
    }
    return best;
}
