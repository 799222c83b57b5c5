#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/load_rows.h"
#include "core/documents/save_packet.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDate>
#include <gtest/gtest.h>
#include <thread>

namespace {

QVariant Scalar(const QString& sql)
{
    PooledConnection con = App().database.data();
    return con->scalar(sql);
}

RowSet Lines(qint64 saleId)
{
    RowSet rs;
    static_cast<void>(LoadRows(App().pagedDatabase(), rs, QueryMode::Plain, "ss_saledetail", "*", "saledetailid asc", false, {}, 1,
             "saleid=" + QString::number(saleId)));
    return rs;
}

void AddLine(RowSet& lines, const QString& name, double qty, double price)
{
    const int r = lines.appendRow();
    lines.setValue(r, "name", name);
    lines.setValue(r, "qty", qty);
    lines.setValue(r, "price", price);
    lines.setValue(r, "amt", qty * price);
}

SavePacket ReceiptPacket(int updateFlag, qint64 saleId, const QString& code, const QString& customer)
{
    SavePacket p;
    p.set("modalflag", "1");
    p.set("billflag", "0");
    p.set("updateflag", QString::number(updateFlag));
    p.set("m_tbname", "ss_sale");
    p.set("m_pkname", "saleid");
    p.set("m_pkid", QString::number(saleId));
    p.set("m_billcodde", code);
    p.set("m_billid", "4");
    p.set("m_checkfld", "");
    if (updateFlag == 1) {
        p.set("m_fldname", "billdate,op_name,billsource,billtype,billstate,kh_name,totalamt,printqty");
        p.set("m_content", "'2024-03-15','管理员',0,0,0,'" + customer + "',0,0");
    } else {
        p.set("m_fldname", "");
        p.set("m_content", "kh_name='" + customer + "'");
    }
    p.set("d_tbcnt", "1");
    return p;
}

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
        SavePacket p = ReceiptPacket(1, 0, code, "宏达");
        AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
        const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
        ResetDetailChanges(p);
        return a;
    }
};

} // namespace

TEST_F(SavePacketTest, NewReceiptWithThreeLines)
{
    const SaveResult a = saveNewReceipt();
    ASSERT_TRUE(a.outcome.isOk());
    EXPECT_EQ(a.key, 1);
    EXPECT_EQ(a.billCode, "SK-" + QDate::currentDate().toString("yyyyMMdd") + "-0001");
    EXPECT_EQ(Scalar("select billcode from ss_sale where saleid=1").toString(), a.billCode);
    const RowSet lines = Lines(1);
    ASSERT_EQ(lines.rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(lines.integer(r, "saledetailid"), r + 1);
    EXPECT_EQ(lines.text(1, "name"), QStringLiteral("铅笔"));
    EXPECT_DOUBLE_EQ(lines.number(1, "amt"), 4.5);
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='ss_saledetail'").toInt(), 3);
    EXPECT_EQ(LogTexts(1), QStringList{"【新增】单据"});
    EXPECT_EQ(Scalar("select billcode from xt_log where billid=1").toString(), a.billCode);
}

TEST_F(SavePacketTest, EditingOneQuantityWritesEveryFieldOfThatLine)
{
    static_cast<void>(saveNewReceipt());
    RowSet lines = Lines(1);
    lines.setValue(0, "qty", 5.0);
    SavePacket p = ReceiptPacket(0, 1, Scalar("select billcode from ss_sale where saleid=1").toString(), "宏达");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
    EXPECT_EQ(p.text("editcnt0"), QStringLiteral("1"));
    EXPECT_EQ(p.text("insertcnt0"), QStringLiteral("0"));
    const QStringList edit = p.array("editdata0");
    ASSERT_EQ(edit.size(), 4);
    EXPECT_EQ(edit[0], QStringLiteral("saleid=1,name='钢笔',qty=5,price=10,amt=20"));
    EXPECT_EQ(edit[1], QStringLiteral("saledetailid=1"));
    EXPECT_EQ(edit[2], QStringLiteral("saledetailid=0"));
    EXPECT_EQ(edit[3], QStringLiteral("saledetailid=1"));
    EXPECT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());
    EXPECT_DOUBLE_EQ(Lines(1).number(0, "qty"), 5);
    EXPECT_EQ(LogTexts(1).last(), QStringLiteral("【修改】明细"));
}

TEST_F(SavePacketTest, HeaderAndEveryKindOfLineChangeInOneLogText)
{
    static_cast<void>(saveNewReceipt());
    RowSet lines = Lines(1);
    lines.removeRow(2);
    lines.setValue(0, "d_remark", QString("加急"));
    AddLine(lines, "尺子", 1, 3);
    const int unsaved = lines.appendRow();
    lines.removeRow(unsaved); // added and dropped again: no entry at all
    SavePacket p = ReceiptPacket(2, 1, "X", "新客户");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
    EXPECT_EQ(p.text("delcnt0"), QStringLiteral("1"));
    EXPECT_EQ(p.array("deldata0"), QStringList{"saledetailid=3"});
    EXPECT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());
    EXPECT_EQ(Scalar("select kh_name from ss_sale where saleid=1").toString(), QStringLiteral("新客户"));
    const RowSet after = Lines(1);
    ASSERT_EQ(after.rowCount(), 3);
    EXPECT_EQ(after.integer(2, "saledetailid"), 4);
    EXPECT_EQ(after.text(0, "d_remark"), QStringLiteral("加急"));
    EXPECT_EQ(LogTexts(1).last(), QStringLiteral("【修改】主单据、【删除】明细、【新增】明细、【修改】明细"));
}

TEST_F(SavePacketTest, QuotesInTextsAndInTheGivenNumberStayIntact)
{
    RowSet lines = Lines(-1);
    AddLine(lines, "O'Neil's 笔", 1, 1);
    SavePacket p = ReceiptPacket(1, 0, "SK'01", "宏达");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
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
    SavePacket p = ReceiptPacket(0, 1, "X", "宏达");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
    ASSERT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());

    lines = Lines(1);
    lines.setValue(1, "d_remark", QVariant());
    SavePacket clear = ReceiptPacket(0, 1, "X", "宏达");
    AddDetailChanges(lines, clear, 0, "ss_saledetail", "saledetailid");
    EXPECT_TRUE(clear.array("editdata0").value(0).contains(QStringLiteral("d_remark=null")));
    ASSERT_TRUE(ExecuteSavePacket(App().database, clear, App().session.acting()).outcome.isOk());
    EXPECT_TRUE(Lines(1).value(1, "d_remark").isNull());
}

TEST_F(SavePacketTest, DuplicateStaffCodeChangesNothing)
{
    SavePacket p;
    p.set("modalflag", "0");
    p.set("billflag", "201");
    p.set("updateflag", "1");
    p.set("m_tbname", "aa_staff");
    p.set("m_pkname", "staffid");
    p.set("m_pkid", "0");
    p.set("m_billcodde", "YG0001");
    p.set("m_billid", "3");
    p.set("m_fldname", "name,loginflag");
    p.set("m_content", "'李四',1");
    p.set("m_checkfld", "tablecode='YG0001'");
    p.set("d_tbcnt", "0");
    const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_EQ(a.outcome.message(), QStringLiteral("员工编号重复！"));
    EXPECT_EQ(a.key, 0);
    EXPECT_EQ(Scalar("select count(*) from aa_staff").toInt(), 1);
    EXPECT_EQ(Scalar("select maxkey from xt_tablekey where tablename='aa_staff'").toInt(), 1);

    p.set("billflag", "999");
    EXPECT_EQ(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.message(), QStringLiteral("保存失败！"));
    EXPECT_TRUE(ReadFileBytes(App().database.errorLog().pathOf(QDate::currentDate())).isEmpty());

    p.set("m_billcodde", "YG0002");
    p.set("m_checkfld", "tablecode='YG0002'");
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
    for (const auto& [k, v] : {std::pair{"modalflag", "1"}, {"billflag", "100"}, {"updateflag", "0"}, {"m_tbname", ""},
                               {"m_fldname", ""}, {"m_content", ""}, {"m_pkname", ""}, {"m_pkid", "0"},
                               {"m_billcodde", ""}, {"m_billid", "0"}, {"d_tbcnt", "2"}, {"m_checkfld", ""}})
        p.set(k, v);
    AddDetailChanges(settings, p, 0, "xt_accountset", "accountsetid");
    AddDetailChanges(rules, p, 1, "xt_billconfig", "billconfigid");
    EXPECT_TRUE(ExecuteSavePacket(App().database, p, App().session.acting()).outcome.isOk());
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);

    // One setting and one rule changed: one log entry for both tables.
    const int pageRow = [&] {
        for (int r = 0; r < settings.rowCount(); ++r)
            if (settings.text(r, "cfgkey") == u"pagesize")
                return r;
        return -1;
    }();
    settings.setValue(pageRow, "cfgvalues", QString("50"));
    rules.setValue(3, "billmark", QString("RC"));
    SavePacket changed = p;
    ResetDetailChanges(changed);
    AddDetailChanges(settings, changed, 0, "xt_accountset", "accountsetid");
    AddDetailChanges(rules, changed, 1, "xt_billconfig", "billconfigid");
    EXPECT_TRUE(changed.hasArray("editdata1"));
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
    SavePacket p = ReceiptPacket(1, 0, {}, "宏达");
    AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
    p.setArray("insertdata0", {"nosuchcolumn", "1", "saledetailid=0", "", "saledetailid"});
    const SaveResult a = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_EQ(a.outcome.message(), QStringLiteral("保存失败！"));
    EXPECT_EQ(a.key, 0);
    EXPECT_EQ(Scalar("select count(*) from ss_sale").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from xt_log").toInt(), 0);
    EXPECT_TRUE(Scalar("select maxkey from xt_tablekey where tablename='ss_sale'").isNull());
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
    SavePacket pa = ReceiptPacket(1, 0, "A", "甲"), pb = ReceiptPacket(1, 0, "B", "乙");
    std::thread ta([&] { AddDetailChanges(a, pa, 0, "ss_saledetail", "saledetailid"); });
    std::thread tb([&] { AddDetailChanges(b, pb, 0, "ss_saledetail", "saledetailid"); });
    ta.join();
    tb.join();
    EXPECT_TRUE(pa.hasArray("insertdata0"));
    EXPECT_TRUE(pa.hasArray("insertdata49"));
    EXPECT_FALSE(pa.hasArray("insertdata50"));
    EXPECT_TRUE(pb.array("insertdata0").value(1).startsWith(QStringLiteral("'B0'")));
}

TEST(EncodeDetailValue, FollowsTheFieldKind)
{
    struct Case {
        ColumnType type;
        QVariant value;
        bool foreignKey;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {ColumnType::Text, QString("a'b"), false, QString("'a''b'")},
        {ColumnType::Text, QVariant(), false, std::nullopt},
        {ColumnType::Float, 12.5, false, QString("12.5")},
        {ColumnType::Float, 0.1 + 0.2, false, QString("0.30000000000000004")},
        {ColumnType::Integer, 7, false, QString("7")},
        {ColumnType::Integer, true, false, QString("1")},
        {ColumnType::DateTime, QVariant(), false, QString("null")},
        {ColumnType::DateTime, QString("2024-03-15"), false, QString("'2024-03-15'")},
        {ColumnType::DateTime, QString("2024-03-15 08:30:00"), false, QString("'2024-03-15 08:30:00'")},
        {ColumnType::DateTime, QDate(2024, 3, 5), false, QString("'2024-03-05'")},
        {ColumnType::Blob, QByteArray("x"), false, std::nullopt},
        {ColumnType::Integer, 0, true, QString("null")},
        {ColumnType::Integer, 4, true, QString("4")},
        {ColumnType::Unknown, QString("x"), false, QString("'x'")},
        {ColumnType::Unknown, 3, false, QString("3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeDetailValue({"f", c.type}, c.value, c.foreignKey), c.expected) << c.value.toString().toStdString();
}

TEST_F(SavePacketTest, ChangingAReceiptDeletedMeanwhileFailsAndWritesNothing)
{
    // The header changed (an update) or only the lines (no update of the master row).
    for (const int updateFlag : {2, 0}) {
        SCOPED_TRACE(updateFlag);
        const SaveResult stored = saveNewReceipt();
        ASSERT_TRUE(stored.outcome.isOk());
        const qint64 key = stored.key;
        RowSet lines = Lines(key);
        ASSERT_EQ(lines.rowCount(), 3);
        AddLine(lines, "新增的一行", 1, 5);
        // Another window deletes the receipt while this one still shows it.
        Scalar("delete from ss_saledetail where saleid=" + QString::number(key));
        Scalar("delete from ss_sale where saleid=" + QString::number(key));
        const int logRows = Scalar("select count(*) from xt_log").toInt();

        SavePacket p = ReceiptPacket(updateFlag, key, stored.billCode, "改过的客户");
        AddDetailChanges(lines, p, 0, "ss_saledetail", "saledetailid");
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
    dbs.execData("update xt_tablekey set maxkey=200 where tablename='ss_sale'");

    SavePacket proposed = ReceiptPacket(1, 0, prefix + "0004", "宏达");
    proposed.set("m_billcodeproposed", "1");
    const SaveResult taken = ExecuteSavePacket(App().database, proposed, App().session.acting());
    ASSERT_TRUE(taken.outcome.isOk()) << taken.outcome.message();
    EXPECT_EQ(taken.billCode, prefix + "0006");
    EXPECT_EQ(taken.outcome.message(),
              QStringLiteral("单据编号 %1 已被使用，本单已保存为 %2。").arg(prefix + "0004", prefix + "0006"));
    EXPECT_EQ(Scalar("select billcode from ss_sale where saleid=" + QString::number(taken.key)).toString(),
              prefix + "0006");
    EXPECT_EQ(LogTexts(taken.key), QStringList{"【新增】单据"});

    SavePacket typed = ReceiptPacket(1, 0, prefix + "0005", "宏达");
    const SaveResult refused = ExecuteSavePacket(App().database, typed, App().session.acting());
    EXPECT_EQ(refused.outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(refused.outcome.message(), QStringLiteral("单据编号 %1 已被使用，请换一个编号！").arg(prefix + "0005"));
    EXPECT_EQ(refused.key, 0);
    EXPECT_EQ(Scalar("select count(*) from ss_sale").toInt(), 3);

    // A free number, proposed or typed, is stored as it is, without a note.
    SavePacket free = ReceiptPacket(1, 0, prefix + "0042", "宏达");
    free.set("m_billcodeproposed", "1");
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
    SavePacket p = ReceiptPacket(2, second.key, "A-1", "宏达");
    p.set("m_content", "billcode='A-1'");
    p.set("d_tbcnt", "0");
    const SaveResult answer = ExecuteSavePacket(App().database, p, App().session.acting());
    EXPECT_EQ(answer.outcome.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(answer.outcome.message(), QStringLiteral("单据编号 A-1 已被使用，请换一个编号！"));
    EXPECT_EQ(Scalar("select billcode from ss_sale where saleid=" + QString::number(second.key)).toString(), "A-2");
}
