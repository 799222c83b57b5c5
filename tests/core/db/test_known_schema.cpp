// A database is compared with what the program's own scripts create: every
// object it did not make is named, objects an older file lacks are not.
#include "core/admin/unique_codes.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/known_schema.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// Runs sql on file through a connection of its own, then returns what ForeignSchemaObjects names
// when that file is held against the scripts of the given kind. The changes stay in the file, so a
// second call on the same path sees what the first one did.
QStringList ForeignAfter(const QString& file, DatabaseKind kind, const QString& sql)
{
    // The pool gives up its idle connections first, because the script may drop or alter tables in
    // a file that the pool could still hold open.
    App().database.closeIdle();
    auto con = DbConnection::open(file, DatabasePassword());
    // Empty sql means the file is compared just as it stands.
    if (!sql.isEmpty())
        con->execScript(sql);
    // The schema is read on the connection that ran the script, so its changes are already
    // visible.
    return ForeignSchemaObjects(*con, kind);
}

} // namespace

// The baseline for the other tests: as untouched files give an empty list, a name found elsewhere
// must come from the script that was run.
TEST(KnownSchema, TheDeliveredDatabasesHoldNothingForeign)
{
    TestDatabases dbs;
    EXPECT_EQ(ForeignAfter(DataDatabasePath(dbs.appDir()), DatabaseKind::Data, {}), QStringList());
    EXPECT_EQ(ForeignAfter(GridDatabasePath(dbs.appDir()), DatabaseKind::Grid, {}), QStringList());
    EXPECT_EQ(ForeignAfter(UpdateDatabasePath(dbs.appDir()), DatabaseKind::Update, {}), QStringList());
}

// Covers added objects as well as known names whose definition changed. A changed index is named
// with a note, a changed column as table.column, and a table replaced by a view only as the view,
// since the lost table itself counts as lacking.
TEST(KnownSchema, EveryObjectTheProgramDidNotMakeIsNamed)
{
    // expected is the whole list, so a name too many fails a case just as a missing one does. The
    // aa_unit case drops its helper t_copy again for that reason, leaving only the column name to
    // report.
    struct Case {
        const char* what;
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"trigger that cuts every receipt line",
         "create trigger tr_cut after insert on ss_saledetail begin "
         "update ss_saledetail set price=price*0.9, amt=amt*0.9 where saledetailid=new.saledetailid; end",
         {"触发器 tr_cut"}},
        {"view", "create view v_sales as select * from ss_sale", {"视图 v_sales"}},
        {"table", "create table xt_notes(id integer primary key, note text)", {"数据表 xt_notes"}},
        {"index on an expression", "create index ix_lower on aa_goods(lower(name))", {"索引 ix_lower"}},
        {"plain index of its own", "create unique index ix_one_per_day on ss_sale(billdate)", {"索引 ix_one_per_day"}},
        {"column", "alter table ss_sale add column secret text", {"字段 ss_sale.secret"}},
        {"known index redefined on an expression",
         "drop index ix_goods_name; create index ix_goods_name on aa_goods(substr(name,2))",
         {"索引 ix_goods_name（定义与程序的不同）"}},
        {"known unique index made partial differently",
         "drop index ux_sale_billcode; create unique index ux_sale_billcode on ss_sale(billcode) where billcode>'X'",
         {"索引 ux_sale_billcode（定义与程序的不同）"}},
        {"known table replaced by a view",
         "drop table aa_color; create view aa_color as select 1 as colorid, 'x' as name",
         {"视图 aa_color"}},
        {"known table with a changed column",
         "create table t_copy as select * from aa_unit; drop table aa_unit; "
         "create table aa_unit(unitid integer primary key, name text default 'x'); drop table t_copy",
         {"字段 aa_unit.name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh files for each case, or the objects made by earlier scripts would show up in later
        // lists.
        TestDatabases dbs;
        EXPECT_EQ(ForeignAfter(DataDatabasePath(dbs.appDir()), DatabaseKind::Data, QString::fromUtf8(c.sql)),
                  c.expected);
    }
}

TEST(KnownSchema, TheGridAndUpdateDatabasesAreComparedWithTheirOwnScripts)
{
    // One set serves both checks, because each alters a different file.
    TestDatabases dbs;
    // A table of the data database is foreign in the others.
    EXPECT_EQ(ForeignAfter(GridDatabasePath(dbs.appDir()), DatabaseKind::Grid,
                           "create table xt_accountset(accountsetid integer primary key)"),
              QStringList{"数据表 xt_accountset"});
    EXPECT_EQ(ForeignAfter(UpdateDatabasePath(dbs.appDir()), DatabaseKind::Update,
                           "create trigger tr_run after insert on detaildb begin select 1; end"),
              QStringList{"触发器 tr_run"});
}

TEST(KnownSchema, AnOlderFileLackingObjectsIsNoConcernAndTheProgramsRepairIsKnown)
{
    SKIP_ON_SERVER("the start's repair of an older data file, read back from that file");
    TestDatabases dbs;
    // The path is kept because both comparisons must read the same file, before and after the
    // repair.
    const QString data = DataDatabasePath(dbs.appDir());
    // An older file: without the unique indexes and without a table.
    EXPECT_EQ(ForeignAfter(data, DatabaseKind::Data,
                           "drop index ux_sale_billcode; drop index ux_goods_tablecode; drop table aa_brand"),
              QStringList());
    // The start's repair puts the unique indexes back in the form the program knows.
    ASSERT_TRUE(EnsureUniqueCodes(App().database, "管理员").outcome.isOk());
    // No script this time: the file is compared as the repair left it, and an index rebuilt in
    // another form would be named here.
    EXPECT_EQ(ForeignAfter(data, DatabaseKind::Data, {}), QStringList());
}

TEST(KnownSchema, LayoutAndLetterCaseOfADefinitionDoNotMatter)
{
    TestDatabases dbs;
    // The drop has to come first: SQLite compares index names without regard to case, so
    // IX_GOODS_NAME would clash with the existing ix_goods_name. The new text differs only in
    // capitals, blanks and a line break, unlike the substr(name,2) case above, which is reported.
    EXPECT_EQ(ForeignAfter(DataDatabasePath(dbs.appDir()), DatabaseKind::Data,
                           "drop index ix_goods_name; CREATE   INDEX IX_GOODS_NAME\n ON aa_goods ( name )"),
              QStringList());
}
