// The health check of the three databases of a data folder.
#include "core/admin/database_check.h"
#include "core/admin/text_index_upkeep.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "ui/state/app.h"
#include "support/print_qstring.h"
#include "support/test_databases.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

TEST(CheckDatabases, DeliveredDatabasesAreHealthy)
{
    TestDatabases dbs;
    const DatabaseCheckReport report = CheckDatabases(dbs.appDir(), DatabasePassword());
    EXPECT_TRUE(report.healthy) << report.lines.join('\n');
    // The report has one line per database even when nothing is wrong.
    EXPECT_EQ(report.lines.size(), 3) << report.lines.join('\n');
}

TEST(CheckDatabases, AnOlderFileWithoutTheTextIndexIsHealthy)
{
    // The first start of this release builds the index; until then nothing is missing.
    TestDatabases dbs;
    // The temporary connection stays open until DropTextIndex returns and closes at the end of the
    // statement, before the check opens the file.
    DropTextIndex(*DbConnection::open(DataDatabasePath(dbs.appDir()), DatabasePassword()));
    const DatabaseCheckReport report = CheckDatabases(dbs.appDir(), DatabasePassword());
    EXPECT_TRUE(report.healthy) << report.lines.join('\n');
}

namespace {

// Returns the path of the changed file so that a damage function can make its change and name the
// file concerned in one statement. The connection is closed before the return.
QString ChangeDataDatabase(const QString& folder, const QString& sql)
{
    DbConnection::open(DataDatabasePath(folder), DatabasePassword())->execScript(sql);
    return DataDatabasePath(folder);
}

} // namespace

TEST(CheckDatabases, EachKindOfDamageIsReportedAgainstItsFile)
{
    // The damages go from the file itself to its schema: absent, unreadable, lacking a table or
    // column, and holding something extra. Additions count as damage too, since a foreign trigger
    // can alter data unnoticed.
    struct Case {
        const char* name;
        std::function<QString(const QString& folder)> damage; // returns the file concerned
        const char* expected;                                 // a text the report must hold
    } cases[] = {
        {"missing file",
         [](const QString& folder) {
             QFile::remove(GridDatabasePath(folder));
             return GridDatabasePath(folder);
         },
         "文件不存在"},
        {"not a database",
         [](const QString& folder) {
             QFile f(UpdateDatabasePath(folder));
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(QByteArray(8192, 'z'));
             return UpdateDatabasePath(folder);
         },
         "不能打开"},
        {"table dropped", [](const QString& folder) { return ChangeDataDatabase(folder, "drop table aa_color"); },
         "缺少数据表 aa_color"},
        {"column missing",
         [](const QString& folder) {
             // Rebuilds the table with two of its columns under the old name. The table is still
             // found, so the check must compare columns as well.
             return ChangeDataDatabase(folder, "create table ss_sale_copy as select saleid, billcode from ss_sale;"
                                               "drop table ss_sale; alter table ss_sale_copy rename to ss_sale;");
         },
         "数据表 ss_sale 缺少字段 m_remark"},
        {"trigger added",
         [](const QString& folder) {
             return ChangeDataDatabase(folder, "create trigger tr_cut after insert on ss_saledetail begin "
                                               "update ss_saledetail set amt=amt*0.9; end");
         },
         "未知的数据库对象 触发器 tr_cut"},
        {"column added to the grid layouts",
         [](const QString& folder) {
             // Changes another database than the cases before, which shows that columns are
             // checked beyond the data database.
             DbConnection::open(GridDatabasePath(folder), DatabasePassword())
                 ->execScript("alter table xt_gridcfg add column extra text");
             return GridDatabasePath(folder);
         },
         "未知的数据库对象 字段 xt_gridcfg.extra"},
    };
    for (const Case& c : cases) {
        // New databases for each case, so that one damage cannot account for the report on the
        // next.
        TestDatabases dbs;
        // Idle connections are closed first, because the damage functions delete, overwrite or
        // alter files that the pool might still hold open.
        App().database.closeIdle();
        const QString file = QFileInfo(c.damage(dbs.appDir())).fileName();
        const DatabaseCheckReport report = CheckDatabases(dbs.appDir(), DatabasePassword());
        EXPECT_FALSE(report.healthy) << c.name;
        const QString joined = report.lines.join('\n');
        // The report names files without their folder, followed by a full-width colon. Looking for
        // the name as well as the text shows that the right database is blamed.
        EXPECT_TRUE(joined.contains(file + "：") && joined.contains(QString::fromUtf8(c.expected)))
            << c.name << "\n" << joined;
    }
}

TEST(CheckDatabases, AWrongPasswordIsAProblemNotAPass)
{
    TestDatabases dbs;
    const DatabaseCheckReport report = CheckDatabases(dbs.appDir(), "not the password");
    EXPECT_FALSE(report.healthy);
    // The check goes on after a database that cannot be opened, so all three still get their line.
    EXPECT_EQ(report.lines.size(), 3);
}
