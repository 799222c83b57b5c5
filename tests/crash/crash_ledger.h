#pragma once
// The parent's side of the crash test: what the side file says is committed,
// kept per receipt, and the check of a database against it after each kill.
//
// Every operation reported committed must be in the database, whole. The one
// operation a kill left open must be in it wholly or not at all; whichever it
// is becomes part of the ledger, so after each check the ledger again knows
// every receipt exactly: its lines, totals, state, print count and log rows.

#include "crash/crash_journal.h"

#include <QList>
#include <QString>
#include <array>
#include <map>
#include <set>

class DbConnection;

namespace crash {

// Lost: something reported committed is not in the database as reported.
// Torn: a receipt, its lines and its log rows do not agree with each other.
// Other: storage checks (integrity, keys, duplicate numbers), refusals, the run itself.
enum class ProblemKind { Lost, Torn, Other };

struct Problem {
    ProblemKind kind = ProblemKind::Other;
    QString text;
};

using OpCounts = std::array<int, kOpKinds>;

struct Figures {
    int kills = 0;
    int childrenStarted = 0;    // children that wrote their start line before the kill
    int childrenEndedAlone = 0; // children that ended before the kill
    int cutSideLines = 0;       // side-file lines the kill cut short
    OpCounts reported{};        // operations reported committed
    OpCounts openCommitted{};   // left open by a kill, found committed
    OpCounts openRolledBack{};  // left open by a kill, found not committed
    OpCounts refused{};         // operations reported failed
    int receiptsReported = 0;   // new receipts reported committed
    int receiptsAdopted = 0;    // new receipts committed, killed before the report
    qint64 receiptChecks = 0;   // receipts compared with the ledger, over all checks
    int checks = 0;             // database checks run
    int lineByLineChecks = 0;   // of them, checks that read every line one by one
    int receiptsAtEnd = 0;
    int linesAtEnd = 0;
    int lost = 0;
    int torn = 0;
    int other = 0;
};

struct Snapshot;

class Ledger {
public:
    // Applies one child's records: committed operations go into the ledger,
    // failed ones are counted; the operation without an outcome is kept open.
    // writer tells the children that worked at once apart (their records are
    // in commit order each, not with each other).
    void replay(const QList<Record>& records, Figures& figures, QList<Problem>& problems, int writer = 0);
    // Settles the open operation from the database, then checks the whole
    // database against the ledger. Every receipt's lines are counted and summed;
    // they are read one by one (their digest compared) for the receipts changed
    // since the last check, or for all of them with everyLine.
    void verify(DbConnection& connection, bool everyLine, Figures& figures, QList<Problem>& problems);

    struct Expected {
        QString billCode;
        ReceiptContent content;
        int state = 0;
        int printQty = 0;
        bool deleted = false;
        OpCounts logs{}; // operation-log rows per kind
    };

    struct Operation {
        OpKind kind = OpKind::New;
        QString opId;
        QList<Record> intents;
        QList<Record> commits;
        bool failed = false;
        QString message;
        int writer = 0;
    };

private:
    void applyCommitted(const Operation& op, QList<Problem>& problems);
    void checkCommitLines(const Operation& op, QList<Problem>& problems) const;
    std::set<qint64> keysToRead(const Snapshot& db) const;
    void settleOpen(const Snapshot& db, Figures& figures, QList<Problem>& problems);
    void settleNew(const Operation& op, const Snapshot& db, Figures& figures, QList<Problem>& problems);
    void settleChange(const Operation& op, const Snapshot& db, Figures& figures, QList<Problem>& problems);
    void compareReceipts(const Snapshot& db, Figures& figures, QList<Problem>& problems) const;
    void checkKeys(const Snapshot& db, QList<Problem>& problems) const;

    std::map<qint64, Expected> receipts_;
    QList<Operation> open_;
    std::set<qint64> touched_; // receipts changed since the last check
    qint64 highestKey_ = 0; // the highest receipt key ever reported, deleted ones too
    std::map<int, qint64> highestKeyOf_; // the same per writer: each one's new keys only grow
};

} // namespace crash
