/*
 * Checks how edited rows become a SavePacket and what ExecuteSavePacket then stores. A test loads
 * or builds a RowSet, changes cells, lets AddDetailChanges turn the changes into inserts, edits
 * and deletes, and runs the packet. The result is read back from the receipt, its lines, the key
 * counters in xt_tablekey and the log in xt_log. Failure cases check that none of these keeps a
 * trace of the refused save. Other tests cover the conversion of single field values, packets
 * built on two threads and the statements a save runs.
 */
#include "core/db/sqlite_connection.h"
#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/documents/save_packet.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDate>
#include <algorithm>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Takes a pooled connection for one statement and gives it back on return, so a test sees what a
// save has left in the database. One test also uses it to run deletes.
QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

// Sorted by key, so row r is the r-th line saved. An id that no receipt has, such as -1, gives a
// row set with the table's columns and no rows, which is the starting point for a new receipt's
// lines.
RowSet Lines(qint64 saleId)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "ss_saledetail", "*", "saledetailid asc", false, {}, 1,
             "saleid=" + QString::number(saleId)));
    return rs;
}

// Sets neither saledetailid nor saleid: a new row has no key yet, and the save supplies both. The
// amount is computed only here, so a later change of qty leaves amt as it was.
void AddLine(RowSet& lines, const QString& name, double qty, double price)
{
    const int r = lines.appendRow();
    lines.setValue(r, "name", name);
    lines.setValue(r, "qty", qty);
    lines.setValue(r, "price", price);
    lines.setValue(r, "amt", qty * price);
}

// A receipt's packet: a new one (Insert), its header changed (Update) or only
// its lines (None).
SavePacket ReceiptPacket(SavePacket::MasterWrite write, qint64 saleId, const QString& code, const QString& customer)
{
    SavePacket p;
    p.kind = SavePacket::Kind::Document;
    p.logFlag = 0;
    p.write = write;
    p.table = "ss_sale";
    p.keyColumn = "saleid";
    p.key = saleId;
    p.code = code;
    // Rule 4 numbers receipts of billtype 0, the type the insert below writes. It is used when the
    // code is empty, or when a proposed code turns out to be taken.
    p.numberingRule = 4;
    if (write == SavePacket::MasterWrite::Insert)
        p.fields = {{"billdate", "2024-03-15"}, {"op_name", "管理员"}, {"billsource", 0}, {"billtype", 0},
                    {"billstate", 0},           {"kh_name", customer}, {"totalamt", 0},   {"printqty", 0}};
    else if (write == SavePacket::MasterWrite::Update)
        p.fields = {{"kh_name", customer}};
    return p;
}

constexpr auto kInsert = SavePacket::MasterWrite::Insert;
constexpr auto kUpdate = SavePacket::MasterWrite::Update;
constexpr auto kLinesOnly = SavePacket::MasterWrite::None;

// The packet gets an entry for ss_saledetail, with saledetailid naming the key by which edits and
// deletes find their rows. Call it after the last change to the lines, since it works from their
// state at that moment.
void AddLines(const RowSet& lines, SavePacket& p)
{
    AddDetailChanges(lines, p, "ss_saledetail", "saledetailid");
}

// The logflag condition keeps out entries of other kinds that carry the same billid. Sorting by
// logid puts the newest entry last, which is why tests look at last().
QStringList LogTexts(qint64 saleId)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "xt_log", "opcontent", "logid asc", false, {}, 1,
             "billid=" + QString::number(saleId) + " and logflag=0"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.text(r, "opcontent");
    return out;
}

class SavePacketTest : public ::testing::Test {
protected:
    TestDatabases dbs;
    void SetUp() override { App().session.operatorName = QStringLiteral("管理员"); }

    // A stored receipt with three lines, saved through a packet.
    SaveResult saveNewReceipt(const QString& code = {})
    {
        RowSet lines = Lines(-1);
        AddLine(lines, "钢笔", 2, 10);
        AddLine(lines, "铅笔", 3, 1.5);
        AddLine(lines, "橡皮", 1, 2);
        // Key 0 leaves the choice of key to the save. An empty code asks for the rule's next
        // number; any other code counts as typed by hand, because codeProposed is not set.
        SavePacket p = ReceiptPacket(kInsert, 0, code, "宏达");
        AddLines(lines, p);
        return ExecuteSavePacket(App().database, p, App().session.acting());
    }
};

} // namespace

TEST_F(SavePacketTest, NewReceiptWithThreeLines)
{
    const SaveResult a = saveNewReceipt();
    ASSERT_TRUE(a.outcome.isOk());
    EXPECT_EQ(a.key, 1);
    // The packet carried no code, so the save took one from rule 4 for the current day; with no
    // receipt stored yet that is 0001.
    EXPECT_EQ(a.billCode, "SK-" + QDate::currentDate().toString("yyyyMMdd") + "-0001");
    EXPECT_EQ(Scalar("select billcode from ss_sale where saleid=1").toString(), a.billCode);
    const RowSet lines = Lines(1);
    ASSERT_EQ(lines.rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(lines.integer(r, "saledetailid"), r + 1);
    EXPECT_EQ(lines.text(1, "name"), QStringLiteral("铅笔"));
    EXPECT_DOUBLE_EQ(lines.number(1, "amt"), 4.5);
    // The counter holds the last key given out, so after three lines it stands at 3 and the next
    // line gets 4.
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='ss_saledetail'").toInt(), 3);
    EXPECT_EQ(LogTexts(1), QStringList{"【新增】单据"});
    EXPECT_EQ(Scalar("select billcode from xt_log where billid=1").toString(), a.billCode);
}

TEST_F(SavePacketTest, EditingOneQuantityWritesEveryFieldOfThatLine)
{
    static_cast<void>(saveNewReceipt());
    RowSet lines = Lines(1);
    lines.setValue(0, "qty", 5.0);
    SavePacket p = ReceiptPacket(kLinesOnly, 1, Scalar("select billcode from ss_sale where saleid=1").toString(), "宏达");
    AddLines(lines, p);
    ASSERT_EQ(p.details.size(), 1);
    const SaveDetailChanges& changes = p.details[0];
    EXPECT_TRUE(changes.inserts.isEmpty());
    EXPECT_TRUE(changes.deletes.isEmpty());
    ASSERT_EQ(changes.edits.size(), 1);
    EXPECT_EQ(changes.edits[0].key, 1);
    // One changed cell sends the whole line: its saleid and every field that has a value, but not
    // the key, which travels apart from the fields. The untouched d_remark is empty and is left
    // out. The amount stays at 20, from 2 times 10, because nothing recomputes it for the new
    // quantity.
    const SaveFields expected{{"saleid", qlonglong(1)}, {"name", QString("钢笔")}, {"qty", 5.0}, {"price", 10.0},
                              {"amt", 20.0}};
    EXPECT_EQ(changes.edits[0].fields, expected);
    EXPECT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());
    EXPECT_DOUBLE_EQ(Lines(1).number(0, "qty"), 5);
    EXPECT_EQ(LogTexts(1).last(), QStringLiteral("【修改】明细"));
}

TEST_F(SavePacketTest, HeaderAndEveryKindOfLineChangeInOneLogText)
{
    static_cast<void>(saveNewReceipt());
    RowSet lines = Lines(1);
    // Row 2 is the line with key 3. As a stored line it has to appear in the deletes, unlike the
    // row added and dropped below, which the database never knew.
    lines.removeRow(2);
    lines.setValue(0, "d_remark", QString("加急"));
    AddLine(lines, "尺子", 1, 3);
    const int unsaved = lines.appendRow();
    lines.removeRow(unsaved); // added and dropped again: no entry at all
    // The code X is not written to the receipt: an update writes only what is in fields, here the
    // customer's name.
    SavePacket p = ReceiptPacket(kUpdate, 1, "X", "新客户");
    AddLines(lines, p);
    EXPECT_EQ(p.details.value(0).deletes, QVector<qint64>{3});
    EXPECT_EQ(p.details.value(0).inserts.size(), 1);
    EXPECT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());
    EXPECT_EQ(Scalar("select kh_name from ss_sale where saleid=1").toString(), QStringLiteral("新客户"));
    const RowSet after = Lines(1);
    ASSERT_EQ(after.rowCount(), 3);
    // The new line gets key 4, as the key of the deleted line is not given out again.
    EXPECT_EQ(after.integer(2, "saledetailid"), 4);
    EXPECT_EQ(after.text(0, "d_remark"), QStringLiteral("加急"));
    // The parts stand in the order header, deleted, added, changed, whatever the order of the
    // edits: here a cell was changed before the new line was added.
    EXPECT_EQ(LogTexts(1).last(), QStringLiteral("【修改】主单据、【删除】明细、【新增】明细、【修改】明细"));
}

TEST_F(SavePacketTest, QuotesInTextsAndInTheGivenNumberStayIntact)
{
    // Quotes go through a line text and through the receipt number, which is also copied into the
    // log. If any of these values were spliced into the statement unescaped, it would end at the
    // quote.
    RowSet lines = Lines(-1);
    AddLine(lines, "O'Neil's 笔", 1, 1);
    SavePacket p = ReceiptPacket(kInsert, 0, "SK'01", "宏达");
    AddLines(lines, p);
    const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
    ASSERT_TRUE(a.outcome.isOk());
    EXPECT_EQ(a.billCode, QStringLiteral("SK'01"));
    EXPECT_EQ(Scalar("select billcode from ss_sale").toString(), QStringLiteral("SK'01"));
    EXPECT_EQ(Scalar("select billcode from xt_log").toString(), QStringLiteral("SK'01"));
    EXPECT_EQ(Lines(1).text(0, "name"), QStringLiteral("O'Neil's 笔"));
}

TEST_F(SavePacketTest, ClearingAFieldOfAStoredLineIsSaved)
{
    static_cast<void>(saveNewReceipt());
    RowSet lines = Lines(1);
    lines.setValue(1, "d_remark", QString("说明"));
    SavePacket p = ReceiptPacket(kLinesOnly, 1, "X", "宏达");
    AddLines(lines, p);
    ASSERT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());

    // The lines are loaded again so that the remark counts as a stored value. Clearing it is then
    // a change against the database.
    lines = Lines(1);
    lines.setValue(1, "d_remark", QVariant());
    SavePacket clear = ReceiptPacket(kLinesOnly, 1, "X", "宏达");
    AddLines(lines, clear);
    const SaveFields cleared = clear.details.value(0).edits.value(0).fields;
    // A field emptied by the user has to be in the edit with a null value. If it were skipped like
    // a field that never had a value, the old remark would stay in the database.
    EXPECT_TRUE(std::any_of(cleared.begin(), cleared.end(), [](const SaveField& f) {
        return f.column == u"d_remark" && f.value.isNull();
    }));
    ASSERT_TRUE(ExecuteSavePacket(App().database, clear, App().session.acting()).outcome.isOk());
    EXPECT_TRUE(Lines(1).value(1, "d_remark").isNull());
}

TEST_F(SavePacketTest, DuplicateStaffCodeChangesNothing)
{
    // A staff record instead of a receipt: no lines, and the code stands only in p.code, not among
    // the fields. With checkDuplicateCode set, the save looks for the code before it inserts.
    SavePacket p;
    p.kind = SavePacket::Kind::MasterRecord;
    p.logFlag = 201;
    p.write = kInsert;
    p.table = "aa_staff";
    p.keyColumn = "staffid";
    p.code = "YG0001";
    p.numberingRule = 3;
    p.fields = {{"name", "李四"}, {"loginflag", 1}};
    p.checkDuplicateCode = true;
    const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_EQ(a.outcome.message(), QStringLiteral("员工编号重复！"));
    EXPECT_EQ(a.key, 0);
    EXPECT_EQ(Scalar("select count(*) from aa_staff").toInt(), 1);
    // The counter still stands at 1, so the refused save used up no key; the successful one
    // further down therefore gets key 2.
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='aa_staff'").toInt(), 1);

    // The wording of the refusal depends on logFlag: 201 names the staff code, while a flag
    // without a text of its own gives the general message. A duplicate is not a database error, so
    // the error log stays empty in both cases.
    p.logFlag = 999;
    EXPECT_EQ(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.message(), QStringLiteral("保存失败！"));
    EXPECT_TRUE(ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate())).isEmpty());

    p.code = "YG0002";
    const SaveResult ok = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_TRUE(ok.outcome.isOk());
    EXPECT_EQ(ok.key, 2);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0); // master data writes no log entry
}

TEST_F(SavePacketTest, SettingsPacketWithoutChangesRunsNothing)
{
    RowSet settings, rules;
    static_cast<void>(LoadRows(App().pagedDatabase(), settings, QueryMode::Plain, "xt_accountset", "*", "remark asc,cfgkey asc", false, {}, 1, "typeflag=0"));
    static_cast<void>(LoadRows(App().pagedDatabase(), rules, QueryMode::Plain, "xt_billconfig", "*", "billconfigid asc"));
    SavePacket p;
    p.kind = SavePacket::Kind::Document;
    p.logFlag = 100;
    // Copied before any changes are added, so both packets start without details: p stays the
    // unchanged case and changed receives the two edits.
    SavePacket changed = p;
    AddDetailChanges(settings, p, "xt_accountset", "accountsetid");
    AddDetailChanges(rules, p, "xt_billconfig", "billconfigid");
    EXPECT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);

    // One setting and one rule changed: one log entry for both tables.
    const int pageRow = [&] {
        // The rows are sorted by remark first, so the position of a setting is not known in
        // advance and has to be looked up by its cfgkey.
        for (int r = 0; r < settings.rowCount(); ++r)
            if (settings.text(r, "cfgkey") == u"pagesize")
                return r;
        return -1;
    }();
    settings.setValue(pageRow, "cfgvalues", QString("50"));
    // Sorted by billconfigid, row 3 is the rule with id 4, which the check below reads back.
    rules.setValue(3, "billmark", QString("RC"));
    AddDetailChanges(settings, changed, "xt_accountset", "accountsetid");
    AddDetailChanges(rules, changed, "xt_billconfig", "billconfigid");
    EXPECT_EQ(changed.details.value(1).edits.size(), 1);
    EXPECT_TRUE(ExecuteSavePacket(App().database, changed, App().session.acting()).outcome.isOk());
    EXPECT_EQ(Scalar("select cfgvalues from xt_accountset where cfgkey='pagesize'").toString(), QStringLiteral("50"));
    EXPECT_EQ(Scalar("select billmark from xt_billconfig where billconfigid=4").toString(), QStringLiteral("RC"));
    EXPECT_EQ(Scalar("select opcontent from xt_log where logflag=100").toString(),
              QStringLiteral("【修改】系统设置、编号设置"));
}

TEST_F(SavePacketTest, FailingLineRollsBackTheWholeReceipt)
{
    RowSet lines = Lines(-1);
    AddLine(lines, "钢笔", 1, 1);
    SavePacket p = ReceiptPacket(kInsert, 0, {}, "宏达");
    AddLines(lines, p);
    // Replaced after the packet is built, so the mistake is found only when the database runs the
    // line's insert. The header, its key and its log entry must then be undone together.
    p.details[0].inserts[0] = {{"nosuchcolumn", 1}};
    const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_EQ(a.outcome.message(), QStringLiteral("保存失败！"));
    EXPECT_EQ(a.key, 0);
    EXPECT_EQ(Scalar("select count(*) from ss_sale").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    // The key counter is part of the same rollback: no value for ss_sale remains, as if the save
    // had never begun.
    EXPECT_TRUE(Scalar("select maxkey from xt_tablekey where tablename='ss_sale'").isNull());
    // Unlike a refused duplicate, a failing statement is written to the day's error log. The file
    // is UTF-16, so the byte count is halved to get the number of characters.
    const QByteArray log = ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate()));
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(log.constData()), log.size() / 2)
                    .contains(QStringLiteral("code：B_10000")));
}

TEST_F(SavePacketTest, PacketsBuiltAtTheSameTimeKeepTheirOwnEntries)
{
    RowSet a = Lines(-1), b = Lines(-1);
    for (int i = 0; i < 50; ++i) {
        AddLine(a, "A" + QString::number(i), 1, 1);
        AddLine(b, "B" + QString::number(i), 1, 1);
    }
    SavePacket pa = ReceiptPacket(kInsert, 0, "A", "甲"), pb = ReceiptPacket(kInsert, 0, "B", "乙");
    // Each thread has its own row set and packet, so entries could get mixed only through state
    // shared inside AddDetailChanges. Both joins must come before the packets are read.
    std::thread ta([&] { AddLines(a, pa); });
    std::thread tb([&] { AddLines(b, pb); });
    ta.join();
    tb.join();
    ASSERT_EQ(pa.details.size(), 1);
    EXPECT_EQ(pa.details[0].inserts.size(), 50);
    // The first field is the name: a new line has no saleid of its own yet, so none is listed
    // ahead of it.
    EXPECT_EQ(pb.details.value(0).inserts.value(0).value(0), (SaveField{"name", QString("B0")}));
}

TEST(DetailFieldValue, FollowsTheFieldKind)
{
    struct Case {
        ColumnType type;
        QVariant value;
        bool foreignKey;
        std::optional<QVariant> expected; // a null QVariant: written as null
    };
    // An absent result means the field is not written at all, as for a null text or a blob,
    // whereas a null date is written as null. A foreign key of 0 also becomes null, and 4 stays 4.
    // Whole numbers and booleans become qlonglong, a QDate becomes ISO text, and for an unknown
    // column the value's own type decides.
    const Case cases[] = {
        {ColumnType::Text, QString("a'b"), false, QString("a'b")},
        {ColumnType::Text, QVariant(), false, std::nullopt},
        {ColumnType::Float, 12.5, false, 12.5},
        {ColumnType::Float, 0.1 + 0.2, false, 0.1 + 0.2},
        {ColumnType::Integer, 7, false, qlonglong(7)},
        {ColumnType::Integer, true, false, qlonglong(1)},
        {ColumnType::DateTime, QVariant(), false, QVariant()},
        {ColumnType::DateTime, QString("2024-03-15"), false, QString("2024-03-15")},
        {ColumnType::DateTime, QString("2024-03-15 08:30:00"), false, QString("2024-03-15 08:30:00")},
        {ColumnType::DateTime, QDate(2024, 3, 5), false, QString("2024-03-05")},
        {ColumnType::Blob, QByteArray("x"), false, std::nullopt},
        {ColumnType::Integer, 0, true, QVariant()},
        {ColumnType::Integer, 4, true, qlonglong(4)},
        {ColumnType::Unknown, QString("x"), false, QString("x")},
        {ColumnType::Unknown, 3, false, qlonglong(3)},
    };
    for (const Case& c : cases) {
        const std::optional<QVariant> got = DetailFieldValue({"f", c.type}, c.value, c.foreignKey);
        SCOPED_TRACE(c.value.toString().toStdString());
        // Must stop the test on a mismatch, because the block below reads through both optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            // The type is compared separately because QVariant treats an int 7 and a qlonglong 7
            // as equal.
            EXPECT_EQ(got->typeId(), c.expected->typeId());
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

TEST_F(SavePacketTest, ChangingAReceiptDeletedMeanwhileFailsAndWritesNothing)
{
    // The header changed (an update) or only the lines (no update of the master row).
    for (const SavePacket::MasterWrite write : {kUpdate, kLinesOnly}) {
        SCOPED_TRACE(int(write));
        const SaveResult stored = saveNewReceipt();
        ASSERT_TRUE(stored.outcome.isOk());
        const qint64 key = stored.key;
        RowSet lines = Lines(key);
        ASSERT_EQ(lines.rowCount(), 3);
        // Gives the lines-only packet something to insert. That packet has no update of the header
        // that could show the receipt is gone, so without a check of its own the save would leave
        // a line belonging to no receipt.
        AddLine(lines, "新增的一行", 1, 5);
        // Another window deletes the receipt while this one still shows it.
        Scalar("delete from ss_saledetail where saleid=" + QString::number(key));
        Scalar("delete from ss_sale where saleid=" + QString::number(key));
        // Counted after the receipt was stored, so the entry of that save is included and any
        // increase comes from the failing one.
        const int logRows = Scalar("select count(*) from xt_log").toInt();

        SavePacket p = ReceiptPacket(write, key, stored.billCode, "改过的客户");
        AddLines(lines, p);
        const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
        EXPECT_EQ(a.outcome.message(), kSaveTargetMissing);
        EXPECT_EQ(a.key, 0);
        EXPECT_EQ(Scalar("select count(*) from ss_saledetail where saleid=" + QString::number(key)).toInt(), 0);
        EXPECT_EQ(Scalar("select count(*) from ss_sale where saleid=" + QString::number(key)).toInt(), 0);
        EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), logRows);
    }
}

// A new receipt's proposed number taken by another writer meanwhile: the save
// stores the next free number of the rule and says so; a number typed by hand
// that is taken is refused and nothing is stored.
TEST_F(SavePacketTest, ANumberTakenMeanwhileIsDecidedInsideTheSave)
{
    const QString prefix = "SK-" + QDate::currentDate().toString("yyyyMMdd") + "-";
    dbs.execData("insert into ss_sale(saleid,billcode,billtype,kh_name) values (101,'" + prefix
                 + "0004',0,'x'),(102,'" + prefix + "0005',0,'x')");
    // The two receipts above were inserted without the counter. Moving it to 200 keeps the keys of
    // the coming saves clear of 101 and 102.
    dbs.execData("update xt_tablekey set maxkey=200 where tablename='ss_sale'");

    SavePacket proposed = ReceiptPacket(kInsert, 0, prefix + "0004", "宏达");
    // Marks the number as the program's own suggestion, which the save may replace. 0004 and 0005
    // are taken, so 0006 is stored; the outcome is still a success, but carries a message for the
    // user.
    proposed.codeProposed = true;
    const SaveResult taken = ExecuteSavePacket(App().database, proposed, App().session.acting());
    ASSERT_TRUE(taken.outcome.isOk()) << taken.outcome.message();
    EXPECT_EQ(taken.billCode, prefix + "0006");
    EXPECT_EQ(taken.outcome.message(),
              QStringLiteral("单据编号 %1 已被使用，本单已保存为 %2。").arg(prefix + "0004", prefix + "0006"));
    EXPECT_EQ(Scalar("select billcode from ss_sale where saleid=" + QString::number(taken.key)).toString(),
              prefix + "0006");
    EXPECT_EQ(LogTexts(taken.key), QStringList{"【新增】单据"});

    SavePacket typed = ReceiptPacket(kInsert, 0, prefix + "0005", "宏达");
    const SaveResult refused = ExecuteSavePacket(App().database, typed, App().session.acting());
    EXPECT_EQ(refused.outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(refused.outcome.message(), QStringLiteral("单据编号 %1 已被使用，请换一个编号！").arg(prefix + "0005"));
    EXPECT_EQ(refused.key, 0);
    // Two receipts inserted directly and one saved: the refused one added nothing.
    EXPECT_EQ(Scalar("select count(*) from ss_sale").toInt(), 3);

    // A free number, proposed or typed, is stored as it is, without a note.
    SavePacket free = ReceiptPacket(kInsert, 0, prefix + "0042", "宏达");
    // 0042 leaves a gap after 0006 and is still kept: a proposed number is replaced only when it
    // is taken, not moved down to the next in line.
    free.codeProposed = true;
    const SaveResult kept = ExecuteSavePacket(App().database, free, App().session.acting());
    EXPECT_TRUE(kept.outcome.isOk());
    EXPECT_EQ(kept.billCode, prefix + "0042");
    EXPECT_TRUE(kept.outcome.message().isEmpty());
}

// Changing a stored receipt's number to one another receipt carries is
// refused by the database's unique index, with the number named.
TEST_F(SavePacketTest, ChangingANumberToATakenOneIsRefused)
{
    const SaveResult first = saveNewReceipt("A-1");
    const SaveResult second = saveNewReceipt("A-2");
    ASSERT_TRUE(first.outcome.isOk() && second.outcome.isOk());
    SavePacket p = ReceiptPacket(kUpdate, second.key, "A-1", "宏达");
    // Replaces the customer field set by ReceiptPacket, so the number is the only column updated.
    // p.code holds the same number, the one named in the message.
    p.fields = {{"billcode", "A-1"}};
    const SaveResult answer = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_EQ(answer.outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(answer.outcome.message(), QStringLiteral("单据编号 A-1 已被使用，请换一个编号！"));
    EXPECT_EQ(Scalar("select billcode from ss_sale where saleid=" + QString::number(second.key)).toString(), "A-2");
}

// The values of a save travel bound to its statements, never in their text:
// a second receipt with other texts and numbers runs the statements the first
// one prepared.
TEST_F(SavePacketTest, ValuesAreBoundAndTheStatementsReused)
{
    SKIP_ON_SERVER("the statements traced on the embedded engine's handle");
    ASSERT_TRUE(saveNewReceipt().outcome.isOk()); // the key counters exist from here on
    QStringList texts;
    // SQLite passes the context pointer, here the list, and the statement about to run.
    // sqlite3_sql gives the text with its placeholders, so a value shows up only if it was written
    // into the text. The lambda captures nothing, as it has to convert to a plain function
    // pointer.
    const auto trace = [](unsigned, void* list, void* stmt, void*) -> int {
        static_cast<QStringList*>(list)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))));
        return 0;
    };
    const auto saveTraced = [&](const QString& code, const QString& customer, const QString& goods) {
        texts.clear();
        sqlite3* db = EmbeddedHandle(*App().database.data()); // the save takes the connection given back last
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &texts);
        RowSet lines = Lines(-1);
        AddLine(lines, goods, 2, 3.25);
        AddLine(lines, goods + "'2", 1, 7);
        SavePacket p = ReceiptPacket(kInsert, 0, code, customer);
        AddLines(lines, p);
        const SaveResult saved = ExecuteSavePacket(App().database, p, App().session.acting());
        // Tracing ends with the save, so that statements run later on this connection are not
        // added to the list.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        EXPECT_TRUE(saved.outcome.isOk()) << saved.outcome.message().toStdString();
        return texts;
    };
    const QStringList first = saveTraced("R-1", "宏达", "钢笔");
    const QStringList second = saveTraced("R-2", "O'Neil", "铅笔");
    // Guards the comparison below: if the save had run on a connection that was not traced, two
    // empty lists would be equal and prove nothing.
    ASSERT_GE(first.size(), 5);
    EXPECT_EQ(second, first);
    for (const QString& text : second)
        for (const char* value : {"R-2", "O''Neil", "铅笔", "3.25"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(value))) << text.toStdString();
}

// Lines of the same columns are written in one statement, as many as the engine
// binds values for; a line with other columns starts a statement of its own.
// Every line arrives whole, with its key in row order.
TEST_F(SavePacketTest, ManyLinesAndLinesOfOtherColumnsAllArriveInTheirOrder)
{
    RowSet lines = Lines(0);
    for (int i = 0; i < 250; ++i) {
        AddLine(lines, QStringLiteral("行%1").arg(i, 3, 10, QChar(u'0')), 1, i);
        // True for rows 5, 102 and 199. Their extra column breaks the 250 lines into seven runs, 0
        // to 4, 5, 6 to 101, 102, 103 to 198, 199 and 200 to 249, so short and long runs follow
        // each other.
        if (i % 97 == 5)
            lines.setValue(lines.rowCount() - 1, "d_remark", QStringLiteral("备注%1").arg(i));
    }
    SavePacket p = ReceiptPacket(kInsert, 0, "MANY-1", "宏达");
    AddLines(lines, p);
    const SaveResult saved = ExecuteSavePacket(App().database, p, App().session.acting());
    ASSERT_TRUE(saved.outcome.isOk()) << saved.outcome.message().toStdString();
    const RowSet stored = Lines(saved.key);
    ASSERT_EQ(stored.rowCount(), 250);
    for (int r = 0; r < stored.rowCount(); ++r) {
        EXPECT_EQ(stored.text(r, "name"), QStringLiteral("行%1").arg(r, 3, 10, QChar(u'0'))) << r;
        EXPECT_DOUBLE_EQ(stored.number(r, "price"), r);
        EXPECT_EQ(stored.text(r, "d_remark"), r % 97 == 5 ? QStringLiteral("备注%1").arg(r) : QString()) << r;
        if (r > 0) {
            // Keys must rise by one even where a new statement begins, because Lines sorts by key
            // and a receipt would otherwise show its lines in another order.
            EXPECT_EQ(stored.value(r, "saledetailid").toLongLong(), stored.value(r - 1, "saledetailid").toLongLong() + 1);
        }
    }
}
