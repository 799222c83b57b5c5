/*
 * Checks how a staff record and its authority marks become database changes. A StaffRecord is
 * compared with the one loaded before, AuthorityMarks writes its changes into a RowSet of
 * authority rows, and StaffSavePacket joins both into one packet that ExecuteSavePacket carries
 * out. The first tests work on values alone; the later ones open TestDatabases before they touch
 * App(), because the helpers below read through it.
 */
#include "core/auth/authority_marks.h"
#include "core/db/load_rows.h"
#include "core/master/staff_record.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// A fixed time, so the expected updatetime can be written out as text.
const QDateTime kNow(QDate(2026, 12, 13), QTime(8, 0, 0));

// Sorted by tablecode, so Codes() of the result can be compared with a list in ascending order.
// Staff id 0 stands for a member not saved yet and supplies the columns for new authority rows.
RowSet AuthorityRows(int staffId)
{
    RowSet rows;
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "xt_authoritydetail", "*", "tablecode asc", false, {}, 1,
                         "staffid=" + QString::number(staffId))
                    .ok);
    return rows;
}

QStringList Codes(const RowSet& rows)
{
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.text(r, "tablecode");
    return codes;
}

RowSet StaffRow(int staffId)
{
    RowSet rows;
    static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "aa_staff a", "*", "staffid asc", false, {}, 1,
             "staffid=" + QString::number(staffId)));
    return rows;
}

} // namespace

TEST(StaffRecords, BirthDateFromIdentityNumbers)
{
    // An 18-character number holds the date as yyyymmdd from the seventh character, a 15-character
    // one as yymmdd with 19 put before it: 110101 900307 451 gives 1990-03-07. Spaces around the
    // number are ignored.
    const struct {
        QString number;
        QDate date;
    } cases[] = {
        {"110101199003074518", QDate(1990, 3, 7)},
        {" 11010119900307451X ", QDate(1990, 3, 7)},
        {"110101900307451", QDate(1990, 3, 7)},
        {"110101199013074518", QDate()}, // month 13
        {"110101199002304518", QDate()}, // 30 February
        {"1101011990030745", QDate()},   // 16 characters
        {"", QDate()},
        {"11010119AB0307451X", QDate()},
    };
    // value_or turns a missing result into an invalid QDate, so the empty dates in the table mean
    // that no birth date is found.
    for (const auto& c : cases)
        EXPECT_EQ(BirthDateFromIdCard(c.number).value_or(QDate()), c.date) << c.number.toStdString();
}

TEST(StaffRecords, UpdateListsChangedFieldsWithTheCodeAfterTheInitials)
{
    StaffRecord loaded;
    loaded.name = "张三";
    loaded.tablecode = "YG0001";
    loaded.leavedate = QDate(2025, 1, 31);
    StaffRecord edited = loaded;
    edited.namecode = "ZS";
    edited.tablecode = "YG0009";
    edited.leavedate = QDate();
    edited.birthday = QDate(1990, 3, 7);
    edited.supervisor = true;
    // The unchanged name is not listed. The cleared leavedate is a null QVariant, which empties
    // the column, and the supervisor flag is written as zg_flag 1.
    const SaveFields expected{{"namecode", QString("ZS")},        {"tablecode", QString("YG0009")},
                              {"birthday", QString("1990-03-07")}, {"leavedate", QVariant()},
                              {"zg_flag", 1},                      {"updatetime", QString("2026-12-13 08:00:00")},
                              {"updateop", QString("管理员")}};
    EXPECT_EQ(StaffUpdateFields(edited, loaded, kNow, "管理员"), expected);
    // Always the stamp, so a change is sent even when nothing else changed.
    const SaveFields stampOnly{{"updatetime", QString("2026-12-13 08:00:00")}, {"updateop", QString("x")}};
    EXPECT_EQ(StaffUpdateFields(loaded, loaded, kNow, "x"), stampOnly);
}

TEST(StaffRecords, AuthorityMarksFollowTheirRows)
{
    AuthorityMarks marks;
    // A code is 01, the module index plus 1 in three digits and the operation index plus 2 in two:
    // module 7, operation 0 gives 01 008 02. "bad" and the code for module 999 fit no mark and are
    // dropped.
    marks.load({"0100802", "0102003", "bad", "0199902"});
    EXPECT_TRUE(marks.granted(7, 0));   // 产品目录, 浏览
    EXPECT_TRUE(marks.granted(19, 1));  // 权限设置, 新增
    EXPECT_EQ(marks.grantedCodes(), QStringList({"0100802", "0102003"}));
    EXPECT_FALSE(marks.anyChanged());

    // Toggling twice changes nothing.
    marks.toggle(0, 0);
    EXPECT_TRUE(marks.changed(0, 0));
    marks.toggle(0, 0);
    EXPECT_FALSE(marks.anyChanged());

    RowSet rows;
    // The rows must match the codes loaded into marks, since applyTo carries over only the
    // differences.
    rows.assign({{"authoritydetailid", ColumnType::Integer}, {"staffid", ColumnType::Integer},
                 {"tablecode", ColumnType::Text}},
                {{1, 5, "0100802"}, {2, 5, "0102003"}});
    marks.set(7, 0, false);
    marks.set(1, 2, true); // 部门目录, 修改
    marks.applyTo(rows);
    // The revoked 0100802 leaves the set and the new mark is appended at the end, so the order is
    // not by code. The removed row is kept in removedRows(), and the marks now count as unchanged.
    EXPECT_EQ(Codes(rows), QStringList({"0102003", "0100204"}));
    EXPECT_EQ(rows.removedRows().size(), 1);
    EXPECT_FALSE(marks.anyChanged());

    marks.setAll(true);
    // 20 modules with 8 operations each.
    EXPECT_EQ(marks.grantedCodes().size(), 160);
    marks.setOperation(7, false);
    marks.setModule(0, false);
    // Operation 7 goes from 20 modules. Module 0 has already lost it there, so clearing that
    // module takes away 7 more, not 8: 133 are left.
    EXPECT_EQ(marks.grantedCodes().size(), 160 - 20 - 7);
}

TEST(StaffRecords, SavingAStaffMemberWithHisAuthorities)
{
    TestDatabases dbs;
    StaffRecord r;
    r.name = "O'Brien";
    r.department = "销售部";
    r.entrydate = QDate(2026, 1, 5);
    RowSet authorities = AuthorityRows(0);
    AuthorityMarks marks;
    marks.set(7, 0, true);
    marks.set(7, 1, true);
    marks.applyTo(authorities);
    // Key 0 with an empty loaded record asks for an insert; the new key comes back in the result
    // and is used for the reads below.
    const SaveResult added = ExecuteSavePacket(App().database, StaffSavePacket(0, r, {}, authorities, kNow, "管理员"), App().session.acting());
    ASSERT_TRUE(added.outcome.isOk());
    const int key = added.key;
    ASSERT_GT(key, 1);
    RowSet stored = StaffRow(key);
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.text(0, "name"), "O'Brien");
    // The record was given no tablecode, so the save supplies one that begins with YG.
    EXPECT_TRUE(stored.text(0, "tablecode").startsWith("YG"));
    EXPECT_EQ(stored.integer(0, "loginflag"), 1);
    EXPECT_EQ(stored.integer(0, "sk_flag"), 1);
    // A date that was not set is stored as null, not as empty text.
    EXPECT_TRUE(stored.value(0, "birthday").isNull());
    EXPECT_EQ(Codes(AuthorityRows(key)), QStringList({"0100802", "0100803"}));

    // A change revokes one authority and empties the entry date.
    const StaffRecord loaded = StaffRecord::FromRow(stored, 0);
    EXPECT_EQ(loaded.entrydate, QDate(2026, 1, 5));
    StaffRecord edited = loaded;
    edited.entrydate = QDate();
    RowSet held = AuthorityRows(key);
    // Loading the stored codes resets the marks to what the member holds now, so the toggle below
    // is the only change and revokes 0100803.
    marks.load(Codes(held));
    marks.toggle(7, 1);
    marks.applyTo(held);
    ASSERT_TRUE(ExecuteSavePacket(App().database, StaffSavePacket(key, edited, loaded, held, kNow, "管理员"), App().session.acting()).outcome.isOk());
    EXPECT_EQ(Codes(AuthorityRows(key)), QStringList({"0100802"}));
    EXPECT_TRUE(StaffRow(key).value(0, "entrydate").isNull());

    // A taken code is refused and nothing is written.
    StaffRecord twin;
    twin.name = "双胞胎";
    twin.tablecode = stored.text(0, "tablecode");
    // The loaded record is empty and the key 0, so this is a second insert that carries the first
    // member's code.
    EXPECT_EQ(ExecuteSavePacket(App().database, StaffSavePacket(0, twin, {}, AuthorityRows(0), kNow, "x"), App().session.acting()).outcome.message(), "员工编号重复！");
}

TEST(StaffRecords, SearchItemsLookAtTheirColumns)
{
    TestDatabases dbs;
    dbs.execData("insert into aa_staff(staffid,name,namecode,tablecode,phone,adr,remark) values"
                 " (5,'张三','ZS','YG0005','139','中山路','夜班'),(6,'李四','LS','YG0006','136','北京路','');");
    const auto names = [](int item, const QString& text) {
        RowSet rows;
        // The alias a is needed by the fixed condition a.staffid>1, which keeps the staff member
        // with key 1 out of the results. An item without a condition would fall back to an empty
        // one and list everybody else.
        EXPECT_TRUE(LoadRowsWhere(App().pagedDatabase(), rows, QueryMode::Plain, "aa_staff a", "staffid,name",
                                  "staffid asc", false, {}, 1,
                                  StaffSearchCondition(item, text).value_or(SqlCondition{})
                                      && SqlCondition::fixed("a.staffid>1"))
                        .ok);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.text(r, "name");
        return out;
    };
    // Item 0 looks in several columns: this text is found in the remark, and the next one in
    // namecode, where lower-case ls matches LS.
    EXPECT_EQ(names(0, "夜班"), QStringList({"张三"}));
    EXPECT_EQ(names(0, "ls"), QStringList({"李四"}));
    // Parts of a value match: 13 is found in both phone numbers, and 0005 below in YG0005.
    EXPECT_EQ(names(3, "13"), QStringList({"张三", "李四"}));
    EXPECT_EQ(names(4, "北京"), QStringList({"李四"}));
    EXPECT_EQ(names(1, "0005"), QStringList({"张三"}));
    // Item 6 has no column to search, so there is no condition at all.
    EXPECT_FALSE(StaffSearchCondition(6, "x").has_value());
}
