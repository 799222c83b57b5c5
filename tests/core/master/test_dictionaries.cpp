/*
 * Checks the small name lists that share one set of insert and update functions, each described by
 * a DictionaryKind with its table, key column, captions and condition. Kind picks a description,
 * the argument builders turn it and an entry into a request, and InsertRecord or UpdateRecord
 * carries it out. Two kinds live in the same table and are kept apart by their condition.
 */
#include "core/db/load_rows.h"
#include "core/master/dictionaries.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// Finds a kind by its list caption and throws on an unknown one, so a mistyped caption stops the
// test. The result refers into the list that DictionaryKinds gives, so that list has to outlive
// the call.
const DictionaryKind& Kind(const QString& listCaption)
{
    for (const DictionaryKind& kind : DictionaryKinds())
        if (kind.listCaption == listCaption)
            return kind;
    throw std::runtime_error("no such kind");
}

// Lists the names of one kind, limited by its condition. Entries with defaultflag 1 come after the
// others, and names are sorted within each group.
QStringList Names(const DictionaryKind& kind)
{
    RowSet rows;
    EXPECT_TRUE(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, kind.table, "*", "defaultflag asc,name asc", false, kind.keyColumn, 1,
                         kind.condition())
                    .ok);
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, "name");
    return names;
}

} // namespace

TEST(Dictionaries, KindsInWindowOrder)
{
    QStringList captions;
    for (const DictionaryKind& kind : DictionaryKinds())
        captions << kind.listCaption;
    EXPECT_EQ(captions, QStringList({"材质列表", "产地列表", "计量单位", "品牌列表", "颜色列表", "收款方式", "收据备注",
                                     "收据说明"}));
    // Receipt notes are the rows with typeflag 1; kinds with a table to themselves have an empty
    // condition.
    EXPECT_EQ(Kind("收据说明").condition(), "typeflag=1");
    EXPECT_EQ(Kind("收据说明").maxLength(), 255);
    EXPECT_EQ(Kind("品牌列表").condition(), "");
    EXPECT_EQ(Kind("品牌列表").maxLength(), 50);
    EXPECT_EQ(DictionaryKindOf("aa_unit")->caption, "单位");
    EXPECT_EQ(DictionaryKindOf("aa_remark"), nullptr); // the receipt texts are two kinds of one table
}

TEST(Dictionaries, InsertChecksNamesWithinTheKind)
{
    TestDatabases dbs;
    const DictionaryKind& remarks = Kind("收据备注");
    const DictionaryKind& notes = Kind("收据说明");
    RowSet saved;
    // The delivered remark "货款" exists; the same text is still free as a note.
    EXPECT_EQ(InsertRecord(App().database, DictionaryInsertArgs(remarks, {"货款", "HK"}, nullptr)).message(), "备注重复！");
    EXPECT_TRUE(InsertRecord(App().database, DictionaryInsertArgs(notes, {"货款", "HK", true}, &saved)).isOk());
    ASSERT_EQ(saved.rowCount(), 1);
    // The entry holds no typeflag; the value comes from the kind, and without it the note would
    // appear among the remarks.
    EXPECT_EQ(saved.integer(0, "typeflag"), 1);
    EXPECT_EQ(saved.integer(0, "defaultflag"), 1);
    // Names are stored as typed, blanks and quotes included.
    const DictionaryKind& colours = Kind("颜色列表");
    EXPECT_TRUE(InsertRecord(App().database, DictionaryInsertArgs(colours, {"  天'蓝 ", "TL", false, true}, &saved)).isOk());
    EXPECT_EQ(saved.text(0, "name"), "  天'蓝 ");
    EXPECT_EQ(saved.integer(0, "useflag"), 1);
    EXPECT_TRUE(InsertRecord(App().database, DictionaryInsertArgs(colours, {"   ", ""}, nullptr)).isOk());
    // Both have defaultflag 0, so the name decides: the first two characters are blanks in both,
    // and the third blank sorts before the letter.
    EXPECT_EQ(Names(colours), QStringList({"   ", "  天'蓝 "}));
    EXPECT_EQ(InsertRecord(App().database, DictionaryInsertArgs(colours, {"  天'蓝 ", ""}, nullptr)).message(), "颜色重复！");
}

TEST(Dictionaries, UpdateWritesOnlyChangesAndNothingWhenUnchanged)
{
    TestDatabases dbs;
    const DictionaryKind& units = Kind("计量单位");
    RowSet rows;
    static_cast<void>(LoadRows(App().pagedDatabase(), rows, QueryMode::Plain, "aa_unit", "*", "unitid asc", false, {}, 1, "unitid=2"));
    const DictionaryEntry loaded = DictionaryEntry::FromRow(rows, 0);
    EXPECT_EQ(loaded.name, "件");
    // An empty result tells the caller that there is nothing to write, so it must be checked
    // before it is dereferenced.
    EXPECT_FALSE(DictionaryUpdateArgs(units, 2, loaded, loaded, &rows).has_value());

    DictionaryEntry edited = loaded;
    edited.isDefault = true;
    const auto flagOnly = DictionaryUpdateArgs(units, 2, edited, loaded, &rows);
    ASSERT_TRUE(flagOnly.has_value());
    EXPECT_EQ(flagOnly->assignments, "defaultflag=1");
    // The name is unchanged and needs no duplicate check, so the condition is one that no positive
    // key meets.
    EXPECT_EQ(flagOnly->duplicateCondition, "unitid<0");
    ASSERT_TRUE(UpdateRecord(App().database, *flagOnly).isOk());
    EXPECT_EQ(rows.integer(0, "defaultflag"), 1);

    edited.name = "台"; // another unit's name
    EXPECT_EQ(UpdateRecord(App().database, *DictionaryUpdateArgs(units, 2, edited, DictionaryEntry::FromRow(rows, 0), &rows)).message(),
              "保存失败！该资料已存在！");
    edited.name = "双";
    // The baseline is read from rows again, since the first update changed the stored flag. The
    // new name differs from it, so the builder returns a value and the dereference holds.
    ASSERT_TRUE(UpdateRecord(App().database, *DictionaryUpdateArgs(units, 2, edited, DictionaryEntry::FromRow(rows, 0), &rows)).isOk());
    EXPECT_EQ(rows.text(0, "name"), "双");
    // The entry still carries the initials J loaded with the old name. A change of name alone does
    // not work them out again; the caller has to set them.
    EXPECT_EQ(rows.text(0, "namecode"), "J"); // initials are written only when they change
}
