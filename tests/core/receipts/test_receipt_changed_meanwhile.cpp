// A stored receipt opened on two workstations: whoever saves second on a
// receipt the other changed is refused and overwrites nothing; a reprint
// elsewhere is no change of the receipt and its count is kept. The second
// workstation is a Database handle of its own (own connections; on a server
// its own session).
#include "core/common/amounts.h"
#include "core/printing/receipt_printing.h"
#include "core/receipts/receipt_entry.h"
#include "core/receipts/receipt_queries.h"
#include "core/receipts/receipt_state.h"
#include "support/receipt_packets.h"
#include "support/test_databases.h"
#include "ui/state/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const ActingOperator kOperator{1, QStringLiteral("管理员"), {}};
const AmountFormat kCents{{}, 2};

// A receipt as an entry window holds it after opening: the stored row and lines, the header on the screen.
struct OpenedReceipt {
    int key = 0;
    RowSet stored;
    RowSet lines;
    ReceiptHeader header;
};

OpenedReceipt Open(const Database& db, int key)
{
    OpenedReceipt r;
    r.key = key;
    EXPECT_TRUE(LoadStoredReceipt(db, r.stored, key).ok);
    EXPECT_TRUE(LoadReceiptLines(db, r.lines, key).ok);
    EXPECT_EQ(r.stored.rowCount(), 1);
    r.header = ReceiptHeader::FromRow(r.stored, 0);
    return r;
}

void AddLine(RowSet& lines, const QString& name, double qty, double price)
{
    AppendReceiptLine(lines, name, qty, price, kCents);
}

void SetQty(RowSet& lines, int row, double qty)
{
    lines.setValue(row, "qty", qty);
    PostReceiptLine(lines, row, kCents);
}

Outcome Save(const Database& db, OpenedReceipt& r)
{
    const ReceiptAmounts amounts{ReceiptKind::WithLines, SumReceiptLines(r.lines, kCents), {}, kCents};
    return SaveReceiptDocument(db, r.key, r.header, amounts, r.stored, r.lines, kOperator);
}

// Everything stored of a receipt, row by row, as text: what a refused save must leave alone.
QStringList Snapshot(const Database& db, int key)
{
    QStringList out;
    for (const bool master : {true, false}) {
        RowSet rows;
        EXPECT_TRUE((master ? LoadStoredReceipt(db, rows, key) : LoadReceiptLines(db, rows, key)).ok);
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList values;
            for (int c = 0; c < rows.columnCount(); ++c)
                values << rows.columns()[c].name + "=" + rows.value(r, c).toString();
            out << values.join(u'|');
        }
    }
    return out;
}

class ReceiptChangedMeanwhile : public ::testing::Test {
protected:
    void SetUp() override { App().session.operatorName = kOperator.name; }

    // A stored receipt of two lines.
    int storedReceipt()
    {
        RowSet lines = EmptyReceiptLines(App().database);
        AddLine(lines, "螺丝", 2, 10.5);
        AddLine(lines, "螺母", 1, 3);
        ReceiptHeader h;
        h.billdate = QDate::currentDate();
        h.khName = QStringLiteral("北京五金");
        h.remark = QStringLiteral("原备注");
        int key = 0;
        const ReceiptAmounts amounts{ReceiptKind::WithLines, SumReceiptLines(lines, kCents), {}, kCents};
        const Outcome saved = SaveReceiptDocument(App().database, key, h, amounts, RowSet(), lines, kOperator);
        EXPECT_TRUE(saved.isOk()) << saved.message().toStdString();
        return key;
    }

    // What the operator of the second workstation types.
    static void typeOwnChange(OpenedReceipt& r)
    {
        r.header.remark = QStringLiteral("乙的备注");
        SetQty(r.lines, 0, 7);
        AddLine(r.lines, "乙加的行", 1, 1);
    }

    TestDatabases dbs;
    Database first = dbs.otherHandle();
};

} // namespace

TEST_F(ReceiptChangedMeanwhile, TheSecondSaveIsRefusedAndTheFirstSavesValuesStay)
{
    const struct {
        const char* change;
        std::function<void(OpenedReceipt&)> firstWorkstation;
    } cases[] = {
        {"header", [](OpenedReceipt& r) { r.header.remark = QStringLiteral("甲的备注"); }},
        {"customer", [](OpenedReceipt& r) { r.header.khName = QStringLiteral("上海五金"); }},
        {"line", [](OpenedReceipt& r) { SetQty(r.lines, 1, 5); }},
        {"line removed", [](OpenedReceipt& r) { r.lines.removeRow(1); }},
        {"line added", [](OpenedReceipt& r) { AddLine(r.lines, "甲加的行", 3, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const int key = storedReceipt();
        OpenedReceipt a = Open(first, key);
        OpenedReceipt b = Open(App().database, key);
        c.firstWorkstation(a);
        ASSERT_TRUE(Save(first, a).isOk());
        const QStringList afterFirst = Snapshot(App().database, key);
        RowSet log;
        ASSERT_TRUE(LoadRows(App().database, log, QueryMode::Plain, "xt_log", "*", "logid asc").ok);
        const int logLines = log.rowCount();

        typeOwnChange(b);
        const Outcome second = Save(App().database, b);
        EXPECT_EQ(second.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(second.message(), QStringLiteral("该单据已被其他操作员修改，请重新打开后再保存。"));
        EXPECT_EQ(Snapshot(App().database, key), afterFirst);
        ASSERT_TRUE(LoadRows(App().database, log, QueryMode::Plain, "xt_log", "*", "logid asc").ok);
        EXPECT_EQ(log.rowCount(), logLines);

        // Reopened, the same change is saved on top of the first one's.
        OpenedReceipt again = Open(App().database, key);
        typeOwnChange(again);
        const Outcome saved = Save(App().database, again);
        EXPECT_TRUE(saved.isOk()) << saved.message().toStdString();
        const RowSet stored = Open(App().database, key).stored;
        EXPECT_EQ(stored.text(0, "m_remark"), "乙的备注");
        EXPECT_EQ(stored.text(0, "kh_name"), a.header.khName);
        EXPECT_EQ(Open(App().database, key).lines.rowCount(), a.lines.rowCount() + 1);
    }
}

TEST_F(ReceiptChangedMeanwhile, SavesWithoutAChangeInBetweenPass)
{
    const int key = storedReceipt();
    OpenedReceipt r = Open(App().database, key);
    // Another workstation only looks at it.
    OpenedReceipt looked = Open(first, key);
    EXPECT_EQ(Save(first, looked).kind(), Outcome::Kind::NothingToDo);
    typeOwnChange(r);
    const Outcome saved = Save(App().database, r);
    ASSERT_TRUE(saved.isOk()) << saved.message().toStdString();
    EXPECT_EQ(Open(App().database, key).stored.text(0, "m_remark"), "乙的备注");
    EXPECT_DOUBLE_EQ(Open(App().database, key).stored.number(0, "totalamt"), 7 * 10.5 + 3 + 1);

    // Nothing typed on a receipt another workstation changed: nothing is written either.
    OpenedReceipt stale = Open(App().database, key);
    OpenedReceipt other = Open(first, key);
    other.header.remark = QStringLiteral("甲的备注");
    ASSERT_TRUE(Save(first, other).isOk());
    EXPECT_EQ(Save(App().database, stale).kind(), Outcome::Kind::NothingToDo);
    EXPECT_EQ(Open(App().database, key).stored.text(0, "m_remark"), "甲的备注");
}

// A reprint is no edit: the edit is saved, and the count the reprint raised stays.
TEST_F(ReceiptChangedMeanwhile, AReprintElsewhereNeitherRefusesTheSaveNorIsLost)
{
    const int key = storedReceipt();
    OpenedReceipt r = Open(App().database, key);
    const QString code = r.header.billcode;
    ASSERT_TRUE(printing::RecordPrints(first, {{key, code}}, "标准收据(有明细)", "甲").isOk());
    ASSERT_TRUE(printing::RecordPrints(first, {{key, code}}, "标准收据(有明细)", "甲").isOk());
    typeOwnChange(r);
    const Outcome saved = Save(App().database, r);
    ASSERT_TRUE(saved.isOk()) << saved.message().toStdString();
    const OpenedReceipt after = Open(App().database, key);
    EXPECT_EQ(after.stored.integer(0, "printqty"), 2);
    EXPECT_EQ(after.stored.text(0, "m_remark"), "乙的备注");
    EXPECT_EQ(after.lines.rowCount(), 3);
}

// Voided or deleted elsewhere while open: the save writes nothing; a voided
// receipt stays voided and unchanged, a deleted one is not brought back.
TEST_F(ReceiptChangedMeanwhile, AStateChangeElsewhereRefusesTheSave)
{
    const struct {
        ReceiptStateChange change;
        QString refusal;
    } cases[] = {{ReceiptStateChange::Void, kChangedMeanwhileText}, {ReceiptStateChange::Delete, kSaveTargetMissing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.change));
        const int key = storedReceipt();
        OpenedReceipt r = Open(App().database, key);
        ASSERT_TRUE(ChangeReceiptState(first, c.change, key, "甲").isOk());
        const QStringList afterChange = Snapshot(App().database, key);
        typeOwnChange(r);
        const Outcome saved = Save(App().database, r);
        EXPECT_EQ(saved.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(saved.message(), c.refusal);
        EXPECT_EQ(Snapshot(App().database, key), afterChange);
    }
}

// Two workstations press 保存 at the same moment on the receipt both opened:
// the check and the writes share the write transaction, so one save passes.
TEST_F(ReceiptChangedMeanwhile, OfTwoSavesAtOnceOnlyOnePasses)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int key = storedReceipt();
        OpenedReceipt a = Open(first, key), b = Open(App().database, key);
        a.header.remark = QStringLiteral("甲的备注");
        SetQty(a.lines, 1, 4);
        typeOwnChange(b);
        const Database second = App().database;
        Outcome answerA, answerB;
        std::atomic<bool> go{false};
        std::thread ta([&] {
            while (!go) {
            }
            answerA = Save(first, a);
        });
        std::thread tb([&] {
            while (!go) {
            }
            answerB = Save(second, b);
        });
        go = true;
        ta.join();
        tb.join();
        EXPECT_NE(answerA.isOk(), answerB.isOk()) << answerA.message().toStdString() << " / "
                                                  << answerB.message().toStdString();
        const Outcome& refused = answerA.isOk() ? answerB : answerA;
        EXPECT_EQ(refused.message(), kChangedMeanwhileText);
        const QString remark = Open(App().database, key).stored.text(0, "m_remark");
        EXPECT_EQ(remark, answerA.isOk() ? "甲的备注" : "乙的备注");
    }
}
