/*
 * Keeps what each receipt should hold, as told by the side-file records, and compares it with what
 * the database holds. replay() groups the records of one writer into operations, applies the
 * committed ones to receipts_ and puts those without an outcome into open_. verify() then reads
 * the database into a Snapshot, settles the open operations by what it finds there and compares
 * ledger and snapshot in both directions. The replays of a round must come before its verify(),
 * which empties open_ and touched_, while receipts_ and the highest keys carry over to later
 * rounds.
 */
#include "crash/crash_ledger.h"

#include "core/db/connection.h"
#include "core/common/amounts.h"

#include <algorithm>
#include <set>

namespace crash {

// One receipt as the database holds it: what its ss_saledetail rows come to
// (their digest only when they were read one by one), its totals and the rest
// from its ss_sale row.
struct StoredReceipt {
    QString billCode;
    int state = 0;
    int printQty = 0;
    QString cnamt;
    ReceiptContent content;
};

// Everything a check reads, read once on one connection.
struct Snapshot {
    // The rows of SQLite's own check joined into one text, exactly "ok" when it found nothing
    // wrong.
    QString integrity;
    std::map<qint64, StoredReceipt> receipts;
    // Counts the orphan lines as well.
    int detailRows = 0;
    int orphanLines = 0;
    QStringList duplicateCodes;
    std::map<QString, qint64> tableKeys; // lower-case table name -> maxkey
    // The three highest keys are 0 for an empty table, which checkKeys takes as no key in use.
    qint64 maxSaleId = 0;
    qint64 maxDetailId = 0;
    qint64 maxLogId = 0;
    std::map<qint64, OpCounts> logs; // receipt key -> log rows per kind
    QStringList strayLogTexts;       // log rows of receipts that match no operation
};

namespace {

// The kind of change a receipt's log row records, by its text.
std::optional<OpKind> LogKind(const QString& text)
{
    // The four fixed texts are compared whole. A print text may go on after its beginning, and an
    // edit is known by a word anywhere in the text, so that loosest test comes last.
    if (text == u"【新增】单据")
        return OpKind::New;
    if (text == u"【作废】单据")
        return OpKind::Void;
    if (text == u"【反作废】单据")
        return OpKind::Restore;
    if (text == u"【删除】单据")
        return OpKind::Delete;
    if (text.startsWith(QStringLiteral("【打印】单据")))
        return OpKind::Print;
    if (text.contains(QStringLiteral("明细")) || text.contains(QStringLiteral("主单据")))
        return OpKind::Edit;
    return std::nullopt;
}

QString Key(qint64 key)
{
    return QString::number(key);
}

void Report(QList<Problem>& problems, ProblemKind kind, const QString& text)
{
    problems << Problem{kind, text};
}

void LoadReceipts(DbConnection& con, Snapshot& s)
{
    const RowSet rows = con.query(
        QStringLiteral("select saleid,billcode,billstate,printqty,totalamt,totalqty,cnamt from ss_sale"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // The entry is created here. LoadLineSums and LoadLineDigests fill in entries that exist
        // and add none, so this has to run first.
        StoredReceipt& receipt = s.receipts[rows.value(r, 0).toLongLong()];
        receipt.billCode = rows.text(r, QStringLiteral("billcode"));
        receipt.state = rows.integer(r, QStringLiteral("billstate"));
        receipt.printQty = rows.integer(r, QStringLiteral("printqty"));
        receipt.content.totalAmt = rows.number(r, QStringLiteral("totalamt"));
        receipt.content.totalQty = rows.number(r, QStringLiteral("totalqty"));
        receipt.cnamt = rows.text(r, QStringLiteral("cnamt"));
    }
}

// The number and sums of every receipt's lines, and the lines of no receipt.
void LoadLineSums(DbConnection& con, Snapshot& s)
{
    const RowSet rows = con.query(QStringLiteral(
        "select saleid,count(*) as n,sum(amt) as amt,sum(qty) as qty from ss_saledetail group by saleid"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int count = rows.integer(r, QStringLiteral("n"));
        s.detailRows += count;
        const auto receipt = s.receipts.find(rows.value(r, 0).toLongLong());
        // A group whose saleid has no ss_sale row is the trace of a half-written or half-deleted
        // receipt, which verify() reports as torn.
        if (receipt == s.receipts.end()) {
            s.orphanLines += count;
            continue;
        }
        LinesContent& lines = receipt->second.content.lines;
        // A receipt without lines does not show up in the grouped query and keeps a count of 0,
        // which WholenessFault then catches.
        lines.lines = count;
        lines.amtSum = rows.number(r, QStringLiteral("amt"));
        lines.qtySum = rows.number(r, QStringLiteral("qty"));
    }
}

// The digests of the lines of the receipts in only (of all receipts without it).
void LoadLineDigests(DbConnection& con, Snapshot& s, const std::set<qint64>* only)
{
    QString sql = QStringLiteral("select saleid,name,qty,price,amt from ss_saledetail");
    if (only) {
        // An empty set means nothing to read, whereas a null pointer means everything.
        if (only->empty())
            return;
        QStringList keys;
        for (qint64 key : *only)
            keys << QString::number(key);
        sql += " where saleid in (" + keys.join(u',') + ")";
    }
    const RowSet rows = con.query(sql);
    std::map<qint64, QVector<LineValues>> lines;
    for (int r = 0; r < rows.rowCount(); ++r)
        lines[rows.value(r, 0).toLongLong()].push_back({rows.text(r, QStringLiteral("name")),
                                                        rows.number(r, QStringLiteral("qty")),
                                                        rows.number(r, QStringLiteral("price")),
                                                        rows.number(r, QStringLiteral("amt"))});
    // lines[key] makes an empty list for a receipt without rows, so it gets the digest of no
    // lines. Left empty, the digest would be passed over by SameContent.
    for (auto& [key, receipt] : s.receipts)
        if (!only || only->count(key) > 0)
            receipt.content.lines.digest = SummariseLines(lines[key]).digest;
}

void LoadKeys(DbConnection& con, Snapshot& s)
{
    const RowSet rows = con.query(QStringLiteral("select tablename,maxkey from xt_tablekey"));
    // Lower-case names let checkKeys find a table however its name is spelled in xt_tablekey.
    for (int r = 0; r < rows.rowCount(); ++r)
        s.tableKeys[rows.text(r, QStringLiteral("tablename")).toLower()] = rows.value(r, 1).toLongLong();
    s.maxSaleId = con.scalar(QStringLiteral("select max(saleid) from ss_sale")).toLongLong();
    s.maxDetailId = con.scalar(QStringLiteral("select max(saledetailid) from ss_saledetail")).toLongLong();
    s.maxLogId = con.scalar(QStringLiteral("select max(logid) from xt_log")).toLongLong();
}

void LoadLogs(DbConnection& con, Snapshot& s)
{
    // Rows of one receipt with the same text arrive as one group with their number.
    const RowSet rows = con.query(QStringLiteral(
        "select billid,opcontent,count(*) as n from xt_log where logflag=0 group by billid,opcontent"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString text = rows.text(r, QStringLiteral("opcontent"));
        const std::optional<OpKind> kind = LogKind(text);
        if (!kind) {
            s.strayLogTexts << text;
            continue;
        }
        // Added up rather than set, because different texts can be of one kind: two edits logged
        // with different wording are two groups that together count 2.
        s.logs[rows.value(r, 0).toLongLong()][size_t(*kind)] += rows.integer(r, QStringLiteral("n"));
    }
}

Snapshot LoadSnapshot(DbConnection& con)
{
    // Takes the sums but not the digests. verify() adds those afterwards, for all receipts or for
    // a chosen few, as reading each line is the costly part.
    Snapshot s;
    const RowSet integrity = con.query(QStringLiteral("pragma integrity_check"));
    QStringList texts;
    for (int r = 0; r < integrity.rowCount(); ++r)
        texts << integrity.value(r, 0).toString();
    s.integrity = texts.join(QStringLiteral("; "));
    LoadReceipts(con, s);
    LoadLineSums(con, s);
    const RowSet duplicates = con.query(
        QStringLiteral("select billcode,count(*) as n from ss_sale group by billcode having count(*)>1"));
    for (int r = 0; r < duplicates.rowCount(); ++r)
        s.duplicateCodes << duplicates.text(r, QStringLiteral("billcode"));
    LoadKeys(con, s);
    LoadLogs(con, s);
    return s;
}

OpCounts LogsOf(const Snapshot& db, qint64 key)
{
    const auto it = db.logs.find(key);
    // A receipt without log rows has a count of 0 for each kind, so it can be compared like any
    // other.
    return it == db.logs.end() ? OpCounts{} : it->second;
}

QString CountsText(const OpCounts& counts)
{
    QStringList parts;
    for (OpKind kind : kAllOps)
        if (counts[size_t(kind)] != 0)
            parts << OpName(kind) + "=" + QString::number(counts[size_t(kind)]);
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(u' ');
}

// A receipt is whole when it has lines, its totals are their sums and its
// capitals are the total's.
QString WholenessFault(const StoredReceipt& r)
{
    // Tested first, because totals of 0 would agree with the sums of no lines. The first fault
    // found is the one returned, an empty text means whole.
    if (r.content.lines.lines == 0)
        return QStringLiteral("has no lines");
    if (!SameAmount(r.content.totalAmt, r.content.lines.amtSum))
        return QStringLiteral("totalamt %1 but its lines sum to %2")
            .arg(r.content.totalAmt, 0, 'f', 2)
            .arg(r.content.lines.amtSum, 0, 'f', 2);
    if (!SameQuantity(r.content.totalQty, r.content.lines.qtySum))
        return QStringLiteral("totalqty %1 but its lines sum to %2")
            .arg(r.content.totalQty)
            .arg(r.content.lines.qtySum);
    // The capitals are worked out again from the stored total, so a total written without its
    // matching text shows up.
    if (r.cnamt != CapitalAmount(r.content.totalAmt))
        return QStringLiteral("cnamt '%1' is not the capitals '%2' of its total")
            .arg(r.cnamt, CapitalAmount(r.content.totalAmt));
    if (r.billCode.isEmpty())
        return QStringLiteral("has no number");
    return {};
}

// Where one receipt of an open operation stands: as before it, as after it,
// either (a change that changed nothing visible) or neither.
enum class Seen { Before, After, Either, Neither };

Seen SeenBy(bool before, bool after)
{
    // Both tests can hold when the operation asked for what was already there. Neither holds when
    // the receipt is in a state that no complete run of the operation explains.
    if (before && after)
        return Seen::Either;
    if (after)
        return Seen::After;
    return before ? Seen::Before : Seen::Neither;
}

// What a committed change of kind makes of a receipt the ledger holds.
void ApplyChange(Ledger::Expected& e, OpKind kind, const Record& intent)
{
    // Used on the ledger's own entry for a committed change and on a copy in SeenInData to foresee
    // the result, so both follow the same rules. Each receipt an operation touches is expected to
    // gain exactly one log row of its kind.
    ++e.logs[size_t(kind)];
    switch (kind) {
    // An intent without content leaves the expected content as it is.
    case OpKind::Edit: e.content = intent.content.value_or(e.content); break;
    case OpKind::Void: e.state = 2; break;
    case OpKind::Restore: e.state = 0; break;
    case OpKind::Delete: e.deleted = true; break;
    case OpKind::Print: ++e.printQty; break;
    // A new receipt has no entry to change, applyCommitted builds it.
    case OpKind::New: break;
    }
}

// The stored receipt (nullptr: none) is exactly the expected one.
bool Matches(const StoredReceipt* stored, const Ledger::Expected& e)
{
    // A missing row is right for a deleted receipt and wrong for any other. The billstate of a
    // deleted one no longer matters.
    if (!stored)
        return e.deleted;
    return !e.deleted && SameContent(stored->content, e.content) && stored->state == e.state
        && stored->printQty == e.printQty;
}

Seen SeenInData(const Ledger::Operation& op, const Record& intent, const Ledger::Expected& expected,
                const StoredReceipt* stored)
{
    // The change is tried on a copy, the ledger stays untouched until the outcome is known. Say a
    // total goes from 10 to 12: a stored 12 gives After, a stored 10 Before and a stored 11
    // Neither. Voiding a receipt whose billstate is 2 already gives Either.
    Ledger::Expected after = expected;
    ApplyChange(after, op.kind, intent);
    return SeenBy(Matches(stored, expected), Matches(stored, after));
}

Seen SeenInLog(OpKind kind, const Ledger::Expected& expected, const OpCounts& logs)
{
    const int had = expected.logs[size_t(kind)];
    // With 3 rows of the kind expected so far, 3 found means Before, 4 means After and any other
    // number Neither. Either cannot come out of this.
    return SeenBy(logs[size_t(kind)] == had, logs[size_t(kind)] == had + 1);
}

QString StoredText(const StoredReceipt& s)
{
    return DescribeContent(s.content) + QStringLiteral(", billstate %1, printqty %2").arg(s.state).arg(s.printQty);
}

QString SeenText(Seen seen)
{
    switch (seen) {
    case Seen::Before: return QStringLiteral("as before");
    case Seen::After: return QStringLiteral("as after");
    case Seen::Either: return QStringLiteral("unchanged either way");
    case Seen::Neither: return QStringLiteral("neither before nor after");
    }
    return {};
}

} // namespace

void Ledger::replay(const QList<Record>& records, Figures& figures, QList<Problem>& problems, int writer)
{
    QList<Operation> ops;
    // From operation id to its place in ops. The list keeps the order in which the operations
    // began.
    std::map<QString, qsizetype> index;
    for (const Record& r : records) {
        if (r.type == RecordType::Start) {
            ++figures.childrenStarted;
            continue;
        }
        // ops.size() is the place the operation will have if it is new. For a known id try_emplace
        // changes nothing and gives back the old place.
        auto [it, added] = index.try_emplace(r.opId, ops.size());
        if (added)
            ops.push_back(Operation{r.op, r.opId, {}, {}, false, {}, writer});
        Operation& op = ops[it->second];
        if (r.type == RecordType::Intent)
            op.intents << r;
        else if (r.type == RecordType::Commit)
            op.commits << r;
        else {
            // One failure line outweighs any commit lines of the same operation in the loop below.
            op.failed = true;
            op.message = r.text;
        }
    }
    int leftOpen = 0;
    // The order counts: a second edit builds on the first, and the commit lines of an operation
    // are compared with the ledger as it stands right after that operation.
    for (const Operation& op : ops) {
        // A failed operation leaves the ledger as it was, but it is still a problem, since the
        // work is expected to succeed.
        if (op.failed) {
            ++figures.refused[size_t(op.kind)];
            Report(problems, ProblemKind::Other,
                   "operation " + op.opId + " (" + OpName(op.kind) + ") failed: " + op.message);
        } else if (!op.commits.isEmpty()) {
            ++figures.reported[size_t(op.kind)];
            if (op.kind == OpKind::New)
                ++figures.receiptsReported;
            // Must come before checkCommitLines, which compares with the state after the change.
            applyCommitted(op, problems);
            checkCommitLines(op, problems);
        } else if (!op.intents.isEmpty()) {
            // open_ gathers the open operations of several replay() calls, one for each writer,
            // whereas leftOpen counts those of this side file alone.
            open_ << op;
            ++leftOpen;
        }
    }
    if (leftOpen > 1)
        Report(problems, ProblemKind::Other,
               QStringLiteral("side file: %1 operations without an outcome (a kill leaves at most one)")
                   .arg(leftOpen));
}

void Ledger::applyCommitted(const Operation& op, QList<Problem>& problems)
{
    if (op.kind == OpKind::New) {
        // Key and number are known from the commit line only, the content comes from what was
        // asked for.
        const Record& commit = op.commits.first();
        const Record& intent = op.intents.first();
        // Kept for each writer because the side files are replayed one after the other. If writer
        // 0 made receipts 10 and 12 and writer 1 made 11, the 11 comes after the 12 here, and a
        // limit shared by both would wrongly reject it.
        qint64& highestOfWriter = highestKeyOf_[op.writer];
        if (receipts_.count(commit.key) > 0 || commit.key <= highestOfWriter) {
            Report(problems, ProblemKind::Other, "key " + Key(commit.key) + " of a new receipt was handed out before");
            return;
        }
        highestOfWriter = commit.key;
        Expected e;
        e.billCode = commit.billCode;
        e.content = intent.content.value_or(ReceiptContent{});
        e.logs[size_t(OpKind::New)] = 1;
        receipts_[commit.key] = e;
        // Remembered over all writers and not lowered by a deletion, for checkKeys.
        highestKey_ = std::max(highestKey_, commit.key);
        touched_.insert(commit.key);
        return;
    }
    for (const Record& intent : op.intents) {
        const auto it = receipts_.find(intent.key);
        // A deleted receipt keeps its entry, so a later change to it is noticed as well.
        if (it == receipts_.end() || it->second.deleted) {
            Report(problems, ProblemKind::Other,
                   "operation " + op.opId + " (" + OpName(op.kind) + ") on receipt " + Key(intent.key)
                       + " that the ledger does not hold");
            continue;
        }
        ApplyChange(it->second, op.kind, intent);
        // Its lines must be read one by one at the next check, as sums alone can hide two lines
        // that changed against each other.
        touched_.insert(intent.key);
    }
}

// What the child wrote on its commit lines is what the ledger now holds.
void Ledger::checkCommitLines(const Operation& op, QList<Problem>& problems) const
{
    for (const Record& c : op.commits) {
        const auto it = receipts_.find(c.key);
        if (it == receipts_.end())
            continue; // reported by applyCommitted
        const Expected& e = it->second;
        // The ledger marks a deletion with a flag and leaves state alone, the side file writes
        // kDeletedState in its place.
        const bool sameState = e.deleted ? c.state == kDeletedState : c.state == e.state;
        // A commit line without content makes no claim about it.
        const bool sameContent = !c.content || SameContent(*c.content, e.content);
        if (!sameState || !sameContent || c.billCode != e.billCode)
            Report(problems, ProblemKind::Other,
                   "side file: the commit line of " + op.opId + " says receipt " + Key(c.key) + " (" + c.billCode
                       + ") has billstate " + QString::number(c.state) + ", the ledger holds " + e.billCode
                       + " with billstate " + QString::number(e.deleted ? kDeletedState : e.state) + ", "
                       + DescribeContent(e.content));
    }
}

void Ledger::verify(DbConnection& connection, bool everyLine, Figures& figures, QList<Problem>& problems)
{
    Snapshot db = LoadSnapshot(connection);
    if (everyLine) {
        LoadLineDigests(connection, db, nullptr);
        ++figures.lineByLineChecks;
    } else {
        // The keys must be gathered before settleOpen, which empties open_ and adds adopted
        // receipts to receipts_. Receipts not read here keep an empty digest and are compared by
        // line count, sums and totals.
        const std::set<qint64> keys = keysToRead(db);
        LoadLineDigests(connection, db, &keys);
    }
    ++figures.checks;
    if (db.integrity != u"ok")
        Report(problems, ProblemKind::Other, "integrity_check: " + db.integrity);
    if (db.orphanLines > 0)
        Report(problems, ProblemKind::Torn,
               QStringLiteral("%1 ss_saledetail rows without their ss_sale row").arg(db.orphanLines));
    if (!db.duplicateCodes.isEmpty())
        Report(problems, ProblemKind::Other, "receipt numbers stored twice: " + db.duplicateCodes.join(u' '));
    for (const QString& text : db.strayLogTexts)
        Report(problems, ProblemKind::Other, "operation log row of unknown kind: " + text);
    // Does not depend on the open operations: a receipt saved just before the kill is stored, so
    // maxSaleId covers its key already.
    checkKeys(db, problems);
    // Must come before compareReceipts. Otherwise a receipt committed just before the kill would
    // be reported as saved by nobody, and a change committed then as a wrong value.
    settleOpen(db, figures, problems);
    compareReceipts(db, figures, problems);
    // Overwritten by each check, so the figures of the last one remain.
    figures.receiptsAtEnd = int(db.receipts.size());
    figures.linesAtEnd = db.detailRows;
    // Emptied last, since settling an open operation adds to it too. The lines of those receipts
    // have just been read.
    touched_.clear();
}

// The receipts whose lines a check reads one by one: those changed since the
// last check, those of the open operation and those the ledger does not know.
std::set<qint64> Ledger::keysToRead(const Snapshot& db) const
{
    std::set<qint64> keys = touched_;
    for (const Operation& op : open_)
        for (const Record& intent : op.intents)
            keys.insert(intent.key);
    // This is how a new receipt left open gets its digest, which settleNew needs to recognise it.
    for (const auto& [key, stored] : db.receipts)
        if (receipts_.count(key) == 0)
            keys.insert(key);
    return keys;
}

void Ledger::settleOpen(const Snapshot& db, Figures& figures, QList<Problem>& problems)
{
    // Each adopted receipt joins receipts_ at once and is no longer unknown to the next operation.
    // Two writers that asked for the same content therefore need two stored receipts to both count
    // as committed.
    for (const Operation& op : open_) {
        if (op.kind == OpKind::New)
            settleNew(op, db, figures, problems);
        else
            settleChange(op, db, figures, problems);
    }
    open_.clear();
}

// A new receipt left open: committed when a receipt is stored that the ledger
// does not know and holds what was asked for. With one writer the one unknown
// receipt must be it; with several, each writer's open receipt is told by its
// content, and a receipt nobody asked for is reported by compareReceipts.
void Ledger::settleNew(const Operation& op, const Snapshot& db, Figures& figures, QList<Problem>& problems)
{
    // Collected afresh for each operation, without the receipts adopted a moment ago.
    QList<qint64> unknown;
    for (const auto& [key, stored] : db.receipts)
        if (receipts_.count(key) == 0)
            unknown << key;
    const ReceiptContent asked = op.intents.first().content.value_or(ReceiptContent{});
    const auto holdsAsked = [&](qint64 key) {
        const StoredReceipt& stored = db.receipts.at(key);
        // A receipt just made has billstate 0 and no prints.
        return SameContent(stored.content, asked) && stored.state == 0 && stored.printQty == 0;
    };
    const auto match = std::find_if(unknown.begin(), unknown.end(), holdsAsked);
    // Includes open operations settled earlier in this pass, as open_ is emptied only at the end.
    const int openNew = int(std::count_if(open_.begin(), open_.end(),
                                          [](const Operation& o) { return o.kind == OpKind::New; }));
    if (match == unknown.end()) {
        // With one open operation and one unknown receipt the two belong together, so different
        // content means torn. With two open operations and one unknown receipt that fits the
        // second, the first is rolled back and the second adopts it.
        if (unknown.size() == 1 && openNew == 1) {
            const StoredReceipt& stored = db.receipts.at(unknown.first());
            Report(problems, ProblemKind::Torn,
                   "receipt " + Key(unknown.first()) + " saved when killed holds " + StoredText(stored)
                       + "; asked for " + DescribeContent(asked));
            // The receipt stays out of the ledger, so compareReceipts reports it once more.
            return;
        }
        // Any unknown receipt left over is not explained here, compareReceipts reports it as saved
        // by nobody.
        ++figures.openRolledBack[size_t(OpKind::New)];
        return;
    }
    const qint64 key = *match;
    const StoredReceipt& stored = db.receipts.at(key);
    Operation committed = op;
    // applyCommitted takes key and number from a commit line. The kill came before the child wrote
    // one, so it is made up from the stored row.
    Record commit;
    commit.type = RecordType::Commit;
    commit.op = OpKind::New;
    commit.key = key;
    commit.billCode = stored.billCode;
    committed.commits = {commit};
    // Also holds the key against the earlier ones, so a key used twice is noticed even when the
    // child did not live to report it.
    applyCommitted(committed, problems);
    ++figures.openCommitted[size_t(OpKind::New)];
    ++figures.receiptsAdopted;
}

// A change left open: every receipt it touches is as before it, or every one
// is as after it. The data decide; where they cannot tell, the log rows do.
void Ledger::settleChange(const Operation& op, const Snapshot& db, Figures& figures, QList<Problem>& problems)
{
    int before = 0, after = 0;
    QStringList notes;
    for (const Record& intent : op.intents) {
        const auto expected = receipts_.find(intent.key);
        // Without an expected state there is nothing to compare with, so the whole operation is
        // given up.
        if (expected == receipts_.end()) {
            Report(problems, ProblemKind::Other, "open operation " + op.opId + " on receipt " + Key(intent.key)
                                                     + " that the ledger does not hold");
            return;
        }
        const auto stored = db.receipts.find(intent.key);
        Seen seen = SeenInData(op, intent, expected->second, stored == db.receipts.end() ? nullptr : &stored->second);
        // Happens when the change asked for what was there already, such as an edit to the same
        // content. The log row is then the one trace that tells whether it committed.
        if (seen == Seen::Either)
            seen = SeenInLog(op.kind, expected->second, LogsOf(db, intent.key));
        // Neither adds to no count, so a single such receipt keeps both sums below the number
        // touched.
        before += seen == Seen::Before ? 1 : 0;
        after += seen == Seen::After ? 1 : 0;
        QString note = "receipt " + Key(intent.key) + " " + SeenText(seen);
        if (seen == Seen::Neither)
            note += stored == db.receipts.end() ? QStringLiteral(" (not stored)")
                                                : " (stored " + StoredText(stored->second) + ")";
        notes << note;
    }
    const int touched = int(op.intents.size());
    // All or nothing: of 3 receipts, 3 after means committed and 3 before means rolled back, while
    // 2 after and 1 before is an operation torn apart.
    if (after == touched) {
        // From here on it is treated like a reported commit, so compareReceipts also demands its
        // log rows. After a rollback the ledger is unchanged, and a log row left behind shows up
        // there as one too many.
        applyCommitted(op, problems);
        ++figures.openCommitted[size_t(op.kind)];
    } else if (before == touched) {
        ++figures.openRolledBack[size_t(op.kind)];
    } else {
        Report(problems, ProblemKind::Torn,
               "operation " + op.opId + " (" + OpName(op.kind) + ") cut by the kill left "
                   + notes.join(QStringLiteral(", ")));
    }
}

void Ledger::compareReceipts(const Snapshot& db, Figures& figures, QList<Problem>& problems) const
{
    for (const auto& [key, e] : receipts_) {
        const auto it = db.receipts.find(key);
        const QString name = "receipt " + Key(key) + " (" + e.billCode + ")";
        const OpCounts logs = LogsOf(db, key);
        // Compared before the branch for deleted receipts, since their log rows must stay and
        // include the one for the deletion.
        if (logs != e.logs)
            Report(problems, ProblemKind::Torn,
                   name + ": operation log rows " + CountsText(logs) + ", committed changes " + CountsText(e.logs));
        ++figures.receiptChecks;
        if (e.deleted) {
            if (it != db.receipts.end())
                Report(problems, ProblemKind::Lost, name + ": deleted, but still stored");
            continue;
        }
        if (it == db.receipts.end()) {
            Report(problems, ProblemKind::Lost, name + ": committed, but not stored");
            continue;
        }
        const StoredReceipt& s = it->second;
        // Digests take part only where this check has read the lines.
        if (!SameContent(s.content, e.content))
            Report(problems, ProblemKind::Lost,
                   name + ": stored " + DescribeContent(s.content) + ", committed " + DescribeContent(e.content));
        if (s.billCode != e.billCode)
            Report(problems, ProblemKind::Lost, name + ": stored with number " + s.billCode);
        if (s.state != e.state)
            Report(problems, ProblemKind::Lost,
                   name + QStringLiteral(": billstate %1, committed %2").arg(s.state).arg(e.state));
        if (s.printQty != e.printQty)
            Report(problems, ProblemKind::Lost,
                   name + QStringLiteral(": printqty %1, committed %2").arg(s.printQty).arg(e.printQty));
    }
    // The other way round: finds rows the ledger knows nothing of, and tests each stored receipt
    // against itself, whatever the ledger expects.
    for (const auto& [key, s] : db.receipts) {
        if (receipts_.count(key) == 0)
            Report(problems, ProblemKind::Other,
                   "receipt " + Key(key) + " (" + s.billCode + ") is stored but nobody saved it");
        const QString fault = WholenessFault(s);
        if (!fault.isEmpty())
            Report(problems, ProblemKind::Torn, "receipt " + Key(key) + " (" + s.billCode + ") " + fault);
    }
    // A log row whose receipt is not in the ledger means that the log was saved without the change
    // it records, as when a rolled back new receipt leaves its row behind.
    for (const auto& [key, logs] : db.logs)
        if (receipts_.count(key) == 0)
            Report(problems, ProblemKind::Torn,
                   "operation log rows " + CountsText(logs) + " of receipt " + Key(key) + " that was never saved");
}

// The key table must be ahead of every key in use, and of every receipt key
// ever handed out, so that no key comes twice.
void Ledger::checkKeys(const Snapshot& db, QList<Problem>& problems) const
{
    // The highest stored key alone is not enough: if receipt 41 was saved and then deleted, 40 may
    // be the highest in the table, yet the counter must not fall back and hand out 41 again.
    const qint64 highestReceipt = std::max(db.maxSaleId, highestKey_);
    const std::array<std::pair<const char*, qint64>, 3> inUse{
        {{"ss_sale", highestReceipt}, {"ss_saledetail", db.maxDetailId}, {"xt_log", db.maxLogId}}};
    for (const auto& [table, highest] : inUse) {
        if (highest == 0)
            continue;
        const auto it = db.tableKeys.find(QString::fromLatin1(table));
        // A table missing from xt_tablekey counts as a counter at 0 and is reported as soon as a
        // key is in use.
        const qint64 counter = it == db.tableKeys.end() ? 0 : it->second;
        // Equal is allowed, as maxkey is the last key handed out: with key 41 in use, 41 passes
        // and 40 is reported.
        if (counter < highest)
            Report(problems, ProblemKind::Other,
                   QStringLiteral("xt_tablekey %1 is at %2, below key %3 in use")
                       .arg(QLatin1String(table))
                       .arg(counter)
                       .arg(highest));
    }
}

} // namespace crash
