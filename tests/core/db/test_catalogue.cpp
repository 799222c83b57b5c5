// What the database holds, asked of either engine (run the suite with
// VELTRIM_TEST_ENGINE=server for the server's answers).

#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so each test gets its own TestDatabases.
class Catalogue : public ::testing::Test {
protected:
    TestDatabases dbs;
};

} // namespace

TEST_F(Catalogue, UserTablesComeInTheOrderTheyWereMade)
{
    // The names run against the alphabet, so a list sorted by name would put aa_second first and
    // fail.
    dbs.execData("create table zz_first(a integer); create table aa_second(b integer);");
    PooledConnection con = App().database.data();
    const QStringList tables = UserTableNames(*con);
    EXPECT_TRUE(tables.contains("ss_sale"));
    EXPECT_TRUE(tables.contains("xt_tablekey"));
    for (const QString& table : tables)
        EXPECT_FALSE(table.startsWith("sqlite_") || table.startsWith("pg_")) << table.toStdString();
    ASSERT_GE(tables.size(), 2);
    // Only the last two are compared, so the tables that were there before may change freely.
    EXPECT_EQ(tables.mid(tables.size() - 2), (QStringList{"zz_first", "aa_second"}));
}

TEST_F(Catalogue, ColumnsOfATableInTheirOrder)
{
    dbs.execData("create table xt_probe(probeid integer primary key, Name text, made real);");
    PooledConnection con = App().database.data();
    // Names come back in lower case: the column declared as Name is listed as "name". The table's
    // name is matched whatever its case, and an unknown table gives an empty list.
    EXPECT_EQ(ColumnNames(*con, "xt_probe"), (QStringList{"probeid", "name", "made"}));
    EXPECT_EQ(ColumnNames(*con, "XT_PROBE"), (QStringList{"probeid", "name", "made"}));
    EXPECT_EQ(ColumnNames(*con, "xt_absent"), QStringList());
    EXPECT_TRUE(ColumnNames(*con, "ss_saledetail").contains("saleid"));
}

TEST_F(Catalogue, IndexesAreFoundByName)
{
    PooledConnection con = App().database.data();
    EXPECT_TRUE(IndexExists(*con, "ux_sale_billcode"));
    EXPECT_TRUE(IndexExists(*con, "UX_SALE_BILLCODE"));
    EXPECT_FALSE(IndexExists(*con, "ux_absent"));
    // The same connection is asked before and after the drop, so an answer remembered from the
    // first call would fail here.
    dbs.execData("drop index ux_sale_billcode");
    EXPECT_FALSE(IndexExists(*con, "ux_sale_billcode"));
}

TEST_F(Catalogue, AllDigitsHoldsForDigitsAndNothingElse)
{
    // Empty text counts as all digits, full-width digits do not. "*" and "[0-9]" check that the
    // tested value is not itself read as a pattern.
    const struct {
        const char* text;
        bool digits;
    } cases[] = {{"0123", true}, {"", true}, {"12a", false}, {"a12", false}, {"1 2", false}, {"１２", false},
                 {"-12", false}, {"1.5", false}, {"*", false}, {"[0-9]", false}};
    PooledConnection con = App().database.data();
    // The select yields a row only where the condition holds; with no row, scalar() gives null,
    // which stands for false.
    for (const auto& c : cases)
        EXPECT_EQ(!con->scalar("select 1 where " + AllDigitsCondition(*con, "?"), {QString::fromUtf8(c.text)}).isNull(),
                  c.digits)
            << c.text;
}
