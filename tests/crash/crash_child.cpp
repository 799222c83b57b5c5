#include "crash/crash_child.h"

#include "crash/crash_journal.h"

#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/printing/receipt_printing.h"
#include "core/common/amounts.h"
#include "core/documents/numbering.h"
#include "core/receipts/receipt_entry.h"
#include "core/receipts/receipt_state.h"
#include "core/documents/save_packet.h"
#include "ui/state/app.h"
#include "core/state/settings.h"
#include "support/receipt_packets.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace crash {

namespace {

// What the journal records of an operation: empty when it was done, else why not.
QString FailureText(const Outcome& outcome)
{
    if (outcome.isOk())
        return {};
    return outcome.message().isEmpty() ? QStringLiteral("nothing was saved") : outcome.message();
}

// The operator of a writer's receipts: "管理员" alone, "管理员1", "管理员2" ...
// when several writers work at once, each on the receipts of its own.
QString LaneOperator(int lane)
{
    return lane == 0 ? QStringLiteral("管理员") : QStringLiteral("管理员%1").arg(lane);
}

// Goods and customers of the made-up receipts; a quote in a name goes through
// the statements' quoting on every save.
const std::array<const char*, 8> kGoods{"A4复印纸", "中性笔", "订书机",     "文件夹",
                                        "李'记茶叶", "打印机硒鼓", "办公椅", "白板笔"};
const std::array<const char*, 5> kCustomers{"宏达文具", "远景科技有限公司", "张三", "O'Neil贸易",
                                            "北方物流"};
const std::array<const char*, 4> kUnits{"个", "件", "箱", "套"};

constexpr int kMaxLines = 20;

// One receipt the child chose to work on.
struct Target {
    qint64 key = 0;
    QString billCode;
    int state = 0; // as read, and after a successful operation as the child believes it is
};

ReceiptContent ContentOf(const RowSet& lines, const ReceiptTotals& totals)
{
    QVector<LineValues> values;
    for (int r = 0; r < lines.rowCount(); ++r)
        values.push_back({lines.text(r, QStringLiteral("name")), lines.number(r, QStringLiteral("qty")),
                          lines.number(r, QStringLiteral("price")), lines.number(r, QStringLiteral("amt"))});
    return {SummariseLines(values), totals.amt, totals.qty};
}

ReceiptStateChange StateChangeOf(OpKind kind)
{
    switch (kind) {
    case OpKind::Void: return ReceiptStateChange::Void;
    case OpKind::Restore: return ReceiptStateChange::Restore;
    default: return ReceiptStateChange::Delete;
    }
}

// The receipts an operation may take: voiding, deleting and editing need an
// ordinary receipt, bringing back a voided one; prints take any. With several
// writers each takes only the receipts it made (its lane's operator).
QString TargetCondition(OpKind kind, int lane)
{
    const QString own = lane == 0 ? QString() : " and op_name='" + LaneOperator(lane) + "'";
    switch (kind) {
    case OpKind::Restore: return QStringLiteral("billstate=2") + own;
    case OpKind::Print: return QStringLiteral("1=1") + own;
    default: return QStringLiteral("billstate=0") + own;
    }
}

class ReceiptWorker {
public:
    ReceiptWorker(quint64 seed, int lane, JournalWriter& journal);
    void step();

private:
    OpKind chooseOp();
    std::optional<Target> pickTarget(const QString& condition);

    void newReceipt();
    SaveResult saveAsPacket(const RowSet& lines, const ReceiptTotals& totals);
    SaveResult saveAsEntry(const RowSet& lines, const ReceiptTotals& totals);
    void editReceipt(const Target& target);
    void reshapeLines(RowSet& lines);
    void changeState(OpKind kind, const Target& target);
    void printReceipts(const Target& first);

    void fillLine(RowSet& lines, int row);
    void changeLine(RowSet& lines, int row);
    double randomQty();
    double randomPrice();
    int uniform(int low, int high);
    bool chance(double p);

    QString beginOp(OpKind kind, const QList<qint64>& keys, const std::optional<ReceiptContent>& content = {});
    void finishOp(OpKind kind, const QString& opId, const QList<Target>& done, const QString& message,
                  const std::optional<ReceiptContent>& content = {});

    std::mt19937_64 rng_;
    quint64 seed_;
    int lane_;
    QString operator_;
    JournalWriter& journal_;
    int opNumber_ = 0;
    RowSet emptyLines_;
    QString styleName_;
};

ReceiptWorker::ReceiptWorker(quint64 seed, int lane, JournalWriter& journal)
    : rng_(seed), seed_(seed), lane_(lane), operator_(LaneOperator(lane)), journal_(journal)
{
    static_cast<void>(LoadRows(App().pagedDatabase(), emptyLines_, QueryMode::Plain, QStringLiteral("ss_saledetail a"), QStringLiteral("*"),
             QStringLiteral("saledetailid asc"), false, {}, 1, QStringLiteral("saleid=-1")));
    if (!emptyLines_.isOpen())
        throw std::runtime_error("the columns of ss_saledetail could not be read");
    PooledConnection con = App().database.data();
    styleName_ = con->scalar(QStringLiteral("select top 1 stylename from pr_printcfg where flag=0 order by printcfgid"))
                     .toString();
    if (styleName_.isEmpty())
        styleName_ = QStringLiteral("默认样式");
}

int ReceiptWorker::uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng_);
}

bool ReceiptWorker::chance(double p)
{
    return std::bernoulli_distribution(p)(rng_);
}

double ReceiptWorker::randomQty()
{
    return chance(0.7) ? double(uniform(1, 20)) : uniform(1, 999) / 10.0;
}

double ReceiptWorker::randomPrice()
{
    return uniform(1, 99999) / 100.0;
}

OpKind ReceiptWorker::chooseOp()
{
    // Weights of new, edit, void, restore, delete and print.
    static constexpr std::array<int, kOpKinds> weights{25, 25, 10, 10, 12, 18};
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    return kAllOps[size_t(pick(rng_))];
}

void ReceiptWorker::step()
{
    const OpKind kind = chooseOp();
    if (kind == OpKind::New) {
        newReceipt();
        return;
    }
    const std::optional<Target> target = pickTarget(TargetCondition(kind, lane_));
    if (!target) {
        newReceipt(); // nothing to work on yet
        return;
    }
    switch (kind) {
    case OpKind::Edit: editReceipt(*target); break;
    case OpKind::Print: printReceipts(*target); break;
    default: changeState(kind, *target); break;
    }
}

// A stored receipt meeting condition, about evenly over the keys in use.
std::optional<Target> ReceiptWorker::pickTarget(const QString& condition)
{
    PooledConnection con = App().database.data();
    const QVariant highest = con->scalar("select max(saleid) from ss_sale where " + condition);
    if (highest.isNull())
        return std::nullopt;
    const int from = uniform(1, highest.toInt());
    const RowSet rows = con->query("select top 1 saleid,billcode,billstate from ss_sale where " + condition
                                   + " and saleid>=" + QString::number(from) + " order by saleid");
    if (rows.rowCount() == 0)
        return std::nullopt;
    return Target{rows.value(0, 0).toLongLong(), rows.text(0, QStringLiteral("billcode")),
                  rows.integer(0, QStringLiteral("billstate"))};
}

void ReceiptWorker::fillLine(RowSet& lines, int row)
{
    const int goods = uniform(0, int(kGoods.size()) - 1);
    lines.setValue(row, QStringLiteral("tablecode"), QStringLiteral("CP%1").arg(goods + 1, 5, 10, QLatin1Char('0')));
    lines.setValue(row, QStringLiteral("name"), QString::fromUtf8(kGoods[size_t(goods)]));
    lines.setValue(row, QStringLiteral("unit_name"), QString::fromUtf8(kUnits[size_t(uniform(0, 3))]));
    lines.setValue(row, QStringLiteral("qty"), randomQty());
    lines.setValue(row, QStringLiteral("price"), randomPrice());
    PostReceiptLine(lines, row, App().settings.amountFormat());
}

// A new quantity (always a different one), sometimes a new price too.
void ReceiptWorker::changeLine(RowSet& lines, int row)
{
    const double old = lines.number(row, QStringLiteral("qty"));
    double qty = randomQty();
    while (qty == old)
        qty = randomQty();
    lines.setValue(row, QStringLiteral("qty"), qty);
    if (chance(0.4))
        lines.setValue(row, QStringLiteral("price"), randomPrice());
    PostReceiptLine(lines, row, App().settings.amountFormat());
}

QString ReceiptWorker::beginOp(OpKind kind, const QList<qint64>& keys, const std::optional<ReceiptContent>& content)
{
    const QString opId = QStringLiteral("%1.%2").arg(seed_).arg(++opNumber_);
    QList<Record> intents;
    for (qint64 key : keys) {
        Record r;
        r.type = RecordType::Intent;
        r.op = kind;
        r.opId = opId;
        r.key = key;
        r.content = content;
        intents << r;
    }
    journal_.append(intents);
    return opId;
}

// Commit lines (one per receipt: its key, number, state and, for a new or
// edited one, its lines) or one failure line.
void ReceiptWorker::finishOp(OpKind kind, const QString& opId, const QList<Target>& done, const QString& message,
                             const std::optional<ReceiptContent>& content)
{
    QList<Record> outcome;
    if (message.isEmpty()) {
        for (const Target& t : done) {
            Record r;
            r.type = RecordType::Commit;
            r.op = kind;
            r.opId = opId;
            r.key = t.key;
            r.billCode = t.billCode;
            r.state = t.state;
            r.content = content;
            outcome << r;
        }
    } else {
        Record r;
        r.type = RecordType::Fail;
        r.op = kind;
        r.opId = opId;
        r.text = message;
        outcome << r;
    }
    journal_.append(outcome);
}

void ReceiptWorker::newReceipt()
{
    RowSet lines = emptyLines_;
    const int count = uniform(1, kMaxLines);
    for (int i = 0; i < count; ++i)
        fillLine(lines, lines.appendRow());
    const ReceiptTotals totals = SumReceiptLines(lines, App().settings.amountFormat());
    const ReceiptContent content = ContentOf(lines, totals);
    const QString opId = beginOp(OpKind::New, {0}, content);
    // Half the receipts go as the benchmark builds its packet (numbered inside
    // the save), half as the entry screen saves them (with a proposed number).
    const SaveResult answer = chance(0.5) ? saveAsPacket(lines, totals) : saveAsEntry(lines, totals);
    finishOp(OpKind::New, opId, {Target{answer.key, answer.billCode, 0}}, FailureText(answer.outcome), content);
}

SaveResult ReceiptWorker::saveAsPacket(const RowSet& lines, const ReceiptTotals& totals)
{
    const QString customer = QString::fromUtf8(kCustomers[size_t(uniform(0, int(kCustomers.size()) - 1))]);
    return ExecuteSavePacket(
        App().database,
        NewReceiptPacket(lines, QString(),
                         ReceiptMasterFields(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), operator_,
                                             customer, totals.qty, totals.amt, CapitalAmount(totals.amt))),
        App().session.acting());
}

SaveResult ReceiptWorker::saveAsEntry(const RowSet& lines, const ReceiptTotals& totals)
{
    ReceiptHeader header;
    header.billdate = QDate::currentDate();
    header.billcode = ProposeBillCode(App().database, 4, App().session.operatorDept);
    // Another writer may store the proposed number first: the save then takes the next free one.
    header.billcodeProposed = true;
    header.opName = operator_;
    header.khName = QString::fromUtf8(kCustomers[size_t(uniform(0, int(kCustomers.size()) - 1))]);
    header.skfsName = QStringLiteral("现金");
    header.remark = chance(0.3) ? QStringLiteral("崩溃测试") : QString();
    const ReceiptAmounts amounts{ReceiptKind::WithLines, totals, {}, App().settings.amountFormat()};
    int key = 0;
    const Outcome saved = SaveReceiptDocument(App().database, key, header, amounts, RowSet(), lines, ActingOperator{0, operator_, {}});
    if (!saved.isOk())
        return {saved, 0, header.billcode};
    // The number the save decided on (the proposal, or the next free one).
    const QString code = header.billcode.isEmpty() || !saved.message().isEmpty() ? StoredReceiptCode(App().database, key)
                                                                                 : header.billcode;
    return {saved, key, code};
}

// Drops up to a third of the lines (never the last), changes one to three
// and adds up to three new ones, staying within twenty lines.
void ReceiptWorker::reshapeLines(RowSet& lines)
{
    for (int drops = uniform(0, lines.rowCount() / 3); drops > 0 && lines.rowCount() > 1; --drops)
        lines.removeRow(uniform(0, lines.rowCount() - 1));
    const int changes = uniform(1, std::min(3, lines.rowCount()));
    for (int i = 0; i < changes; ++i)
        changeLine(lines, uniform(0, lines.rowCount() - 1));
    const int adds = uniform(0, std::min(3, kMaxLines - lines.rowCount()));
    for (int i = 0; i < adds; ++i)
        fillLine(lines, lines.appendRow());
}

// Changes a stored receipt as its entry screen does: loads it with its lines,
// changes the lines and saves header and lines together.
void ReceiptWorker::editReceipt(const Target& target)
{
    const QString condition = "saleid=" + QString::number(target.key);
    RowSet stored, lines;
    static_cast<void>(LoadRows(App().pagedDatabase(), stored, QueryMode::Plain, QStringLiteral("ss_sale a"), QStringLiteral("*"), QStringLiteral("saleid asc"),
             false, {}, 1, condition));
    static_cast<void>(LoadRows(App().pagedDatabase(), lines, QueryMode::Plain, QStringLiteral("ss_saledetail a"), QStringLiteral("*"),
             QStringLiteral("saledetailid asc"), false, {}, 1, condition));
    // Only this child writes its receipts: one it just picked is there.
    if (stored.rowCount() != 1 || !lines.isOpen() || lines.rowCount() == 0)
        throw std::runtime_error("receipt " + std::to_string(target.key) + " could not be loaded for an edit");
    reshapeLines(lines);
    ReceiptHeader header = ReceiptHeader::FromRow(stored, 0);
    if (chance(0.3))
        header.remark = QStringLiteral("改单%1").arg(opNumber_);
    const ReceiptAmounts amounts{ReceiptKind::WithLines, SumReceiptLines(lines, App().settings.amountFormat()), {}, App().settings.amountFormat()};
    const ReceiptContent content = ContentOf(lines, amounts.totals);
    const QString opId = beginOp(OpKind::Edit, {target.key}, content);
    int key = int(target.key);
    const Outcome saved = SaveReceiptDocument(App().database, key, header, amounts, stored, lines, ActingOperator{0, operator_, {}});
    finishOp(OpKind::Edit, opId, {target}, FailureText(saved), content);
}

void ReceiptWorker::changeState(OpKind kind, const Target& target)
{
    const QString opId = beginOp(kind, {target.key});
    const Outcome changedState = ChangeReceiptState(App().database, StateChangeOf(kind), target.key, App().session.operatorName);
    Target changed = target;
    changed.state = kind == OpKind::Void ? 2 : kind == OpKind::Restore ? 0 : kDeletedState;
    finishOp(kind, opId, {changed}, FailureText(changedState));
}

// One to three receipts printed together: their counters and log rows are
// written in one transaction.
void ReceiptWorker::printReceipts(const Target& first)
{
    QList<Target> targets{first};
    const int more = uniform(0, 2);
    for (int i = 0; i < more; ++i) {
        const std::optional<Target> t = pickTarget(TargetCondition(OpKind::Print, lane_));
        if (t && std::none_of(targets.begin(), targets.end(), [&](const Target& x) { return x.key == t->key; }))
            targets << *t;
    }
    QList<qint64> keys;
    QVector<printing::PrintedReceipt> printed;
    for (const Target& t : targets) {
        keys << t.key;
        printed.push_back({t.key, t.billCode});
    }
    const QString opId = beginOp(OpKind::Print, keys);
    finishOp(OpKind::Print, opId, targets, FailureText(printing::RecordPrints(App().database, printed, styleName_, App().session.operatorName)));
}

} // namespace

int RunChild(const QString& programFolder, const QString& sideFile, quint64 seed, int lane)
{
    try {
        InitAppState(programFolder);
        if (const Outcome loaded = LoadSettings(); !loaded.isOk())
            throw std::runtime_error(loaded.message().toStdString());
        App().session.operatorName = LaneOperator(lane);
        JournalWriter journal(sideFile);
        ReceiptWorker worker(seed, lane, journal);
        Record start;
        start.type = RecordType::Start;
        start.text = QStringLiteral("seed=%1 pid=%2").arg(seed).arg(::getpid());
        journal.append({start});
        for (;;)
            worker.step();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "crash_driver child (seed %llu): %s\n", static_cast<unsigned long long>(seed), e.what());
        return 2;
    }
}

} // namespace crash
