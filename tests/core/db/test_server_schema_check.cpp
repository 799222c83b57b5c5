// The start's check of a server's database: refused, saying why, for a
// database without the program's tables, with other tables, or of another
// schema revision; the check itself changes nothing.

#include "core/db/server_connection.h"
#include "core/db/server_schema_check.h"
#include "core/db/server_setup.h"
#include "support/postgres_cluster.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRevision = 2; // the delivered rows' dbver

// Counts what the public schema holds, views included, since information_schema.tables lists those
// as well. Comparing the count before and after a check shows whether the check added or removed
// any.
qint64 TableCount(ServerConnection& server)
{
    return server
        .scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema='public'"))
        .toLongLong();
}

} // namespace

// Each case opens a database, optionally initializes it, spoils it with its own script and only
// then runs the check. The script has to come after InitializeServer, because most scripts change
// rows that the initialization makes.
TEST(ServerSchemaCheck, EachDatabaseIsTakenOrRefusedWithItsReason)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    struct Case {
        const char* name;
        const char* setUp; // run after the set-up (if any)
        bool initialize;
        Outcome::Kind kind;
        const char* words;
    };
    // The two "empty" cases look for two parts of the refusal: what is wrong, and the command that
    // puts it right. The revisions 3 and 1 lie on either side of kRevision, which is 2.
    const Case cases[] = {
        {"empty", "", false, Outcome::Kind::Refused, "服务器数据库尚未建立"},
        {"empty", "", false, Outcome::Kind::Refused, "veltrim-cli --database 地址 server init"},
        {"other", "create table invoices(id int)", false, Outcome::Kind::Refused, "不是本软件建立的"},
        {"newer", "update xt_accountset set cfgvalues='3' where cfgkey='dbver'", true, Outcome::Kind::Refused,
         "数据库不会被降级"},
        {"older", "update xt_accountset set cfgvalues='1' where cfgkey='dbver'", true, Outcome::Kind::Refused,
         "比本程序需要的 A2 旧"},
        {"unversioned", "delete from xt_accountset where cfgkey='dbver'", true, Outcome::Kind::Refused,
         "没有可读的数据库版本号"},
        {"good", "", true, Outcome::Kind::Ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = ServerConnection::open(cluster->createDatabase(QStringLiteral("check_") + QLatin1String(c.name)));
        if (c.initialize) {
            // ASSERT ends the whole test here, since the script and the revision queries below
            // need the tables.
            ASSERT_TRUE(InitializeServer(*server).isOk());
        }
        if (*c.setUp)
            server->execScript(QString::fromUtf8(c.setUp));
        // Both values are read after the script has run, so that its own changes are not put down
        // to the check.
        const qint64 tablesBefore = TableCount(*server);
        // Without initialization there is no xt_accountset to ask. With max() the "unversioned"
        // case still yields one row, holding NULL, so the comparison after the check works there
        // too.
        const QVariant revisionBefore =
            c.initialize ? server->scalar(QStringLiteral("select max(cfgvalues) from xt_accountset where cfgkey='dbver'"))
                         : QVariant();
        const Outcome checked = CheckServerSchema(*server, kRevision);
        EXPECT_EQ(checked.kind(), c.kind) << checked.message().toStdString();
        EXPECT_NE(checked.message().indexOf(QString::fromUtf8(c.words)), -1) << checked.message().toStdString();
        EXPECT_EQ(TableCount(*server), tablesBefore);
        if (c.initialize) {
            EXPECT_EQ(server->scalar(QStringLiteral("select max(cfgvalues) from xt_accountset where cfgkey='dbver'")),
                      revisionBefore);
        }
    }
}

// Works on the bare version number, so releases that are not installed can be tested and no
// cluster is needed.
TEST(ServerSchemaCheck, AServerOlderThanTheScriptsNeedIsRefusedByItsRelease)
{
    struct Case {
        int version;
        bool taken;
        const char* shown;
    };
    // The number splits into major * 10000 + minor: 110021 / 10000 is 11 with 21 left over, shown
    // as 11.21. 120017 is the last refused here and 130000 the first taken.
    const Case cases[] = {{110021, false, "PostgreSQL 11.21"}, {120017, false, "PostgreSQL 12.17"},
                          {130000, true, ""}, {150004, true, ""}, {160001, true, ""}};
    for (const Case& c : cases) {
        const Outcome checked = CheckServerVersion(c.version);
        EXPECT_EQ(checked.isOk(), c.taken) << c.version;
        EXPECT_NE(checked.message().indexOf(QString::fromUtf8(c.shown)), -1) << checked.message().toStdString();
        // A refusal must name the release needed as well as the one found.
        if (!c.taken) {
            EXPECT_NE(checked.message().indexOf(QStringLiteral("PostgreSQL 13.0 或更新")), -1)
                << checked.message().toStdString();
        }
    }
}
