/*
 * Gives each TestDatabases object freshly built databases and points the global application state
 * at them. The constructor builds the three files, resets and initialises the state, and on a
 * server run swaps the state's database for a new copy of a template database. The template is
 * filled once per process and copied by name, so a test does not load the rows again. The
 * destructor works backwards: connections are closed first, then the server copy is dropped. The
 * remaining helpers run fixture SQL, or read back columns and file bytes for checks.
 */
#include "support/test_databases.h"

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_builder.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/jet_sql.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "support/postgres_cluster.h"
#include "ui/state/app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <QUrl>
#include <QFile>
#include <stdexcept>

namespace {
QString Script(const char* name)
{
    // The directory is a compile-time macro. A script that cannot be opened throws, so no database
    // is built from an incomplete list.
    QFile f(QDir(QStringLiteral(VELTRIM_SQL_DIR)).filePath(QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing script ") + name);
    return QString::fromUtf8(f.readAll());
}
} // namespace

void BuildDeliveredDatabases(const QString& dir)
{
    const QString pw = DatabasePassword();
    // The schema script comes first in the list, since the row scripts insert into its tables. The
    // print configuration rows go into the data database, not a file of their own.
    BuildDatabase(DataDatabasePath(dir), pw, {Script("datacfg_schema.sql"), Script("datacfg_rows.sql"), Script("printcfg_rows.sql")});
    BuildDatabase(GridDatabasePath(dir), pw, {Script("gridcfg_schema.sql"), Script("gridcfg_rows.sql")});
    BuildDatabase(UpdateDatabasePath(dir), pw, {Script("updatecfg_schema.sql"), Script("updatecfg_rows.sql")});
}

void FailTestsOffUiThread()
{
    // ADD_FAILURE records the failure without returning or throwing, so the offending App() call
    // carries on and the test still reaches its end.
    SetOffUiThreadHandler([](const char* report) { ADD_FAILURE() << report; });
}

bool TestsRunOnServer()
{
    // Read once per process: changing the variable later has no effect. Another value than exactly
    // "server" means database files.
    static const bool onServer = qEnvironmentVariable("VELTRIM_TEST_ENGINE") == QLatin1String("server");
    return onServer;
}

namespace {

// A database of the test run's cluster made from the delivered rows once;
// each test gets a copy of it, which the server makes file by file.
QString ServerTemplate()
{
    static const QString name = [] {
        PostgresCluster* cluster = PostgresCluster::shared();
        if (!cluster)
            throw std::runtime_error("VELTRIM_TEST_ENGINE=server, but no PostgreSQL cluster: "
                                     + PostgresCluster::reason().toStdString());
        const QString templateName = QStringLiteral("veltrim_delivered");
        // This connection is local to the lambda and gone before the first copy is made;
        // PostgreSQL refuses to copy a template that has other sessions connected.
        auto server = ServerConnection::open(cluster->createDatabase(templateName));
        const Outcome made = InitializeServer(*server);
        if (!made.isOk())
            throw std::runtime_error(made.message().toStdString());
        return templateName;
    }();
    return name;
}

QString NewServerDatabase()
{
    static int made = 0;
    const QString templateName = ServerTemplate();
    PostgresCluster* cluster = PostgresCluster::shared();
    // Process id and counter keep names apart between processes and tests: process 4711 makes
    // t4711_1, then t4711_2. A leftover of the same name is dropped first, because CREATE DATABASE
    // would fail on it.
    const QString name = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    auto maintenance = ServerConnection::open(cluster->uriOf(QStringLiteral("postgres")));
    maintenance->execScript(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    maintenance->execScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, templateName));
    return cluster->uriOf(name);
}

void DropServerDatabase(const QString& uri)
{
    // The path of the URI is "/t4711_1"; mid(1) cuts the slash and leaves the database name. The
    // drop runs from the postgres database, as a session cannot drop the one it is connected to.
    const QString name = QUrl(uri).path().mid(1);
    auto maintenance = ServerConnection::open(PostgresCluster::shared()->uriOf(QStringLiteral("postgres")));
    maintenance->execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

} // namespace

TestDatabases::TestDatabases()
{
    FailTestsOffUiThread();
    const QString dir = dir_.path();
    BuildDeliveredDatabases(dir);
    ResetLoadedState();
    InitAppState(dir);
    if (TestsRunOnServer()) {
        serverUri_ = NewServerDatabase();
        // The page size is carried over from the handle InitAppState made, so both engines page
        // alike.
        App().database = Database(dir, ServerLogin{serverUri_, {}}, App().database.pageSize());
    }
}

TestDatabases::~TestDatabases()
{
    // What the program logged tells why a failed test's loads came back empty.
    if (::testing::Test::HasFailure())
        for (const QFileInfo& file : QDir(appDir() + QStringLiteral("/ErrorLog")).entryInfoList(QDir::Files)) {
            // The log is read as UTF-16, two bytes to a unit, hence size / 2.
            QFile log(file.filePath());
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "error log %s:\n%s\n", qPrintable(file.fileName()),
                             qPrintable(QString::fromUtf16(reinterpret_cast<const char16_t*>(log.readAll().constData()),
                                                           log.size() / 2)));
        }
    // Runs before dir_ is destroyed, which removes the folder after this body, so no idle
    // connection holds a file in it.
    App().database.closeIdle();
    if (!serverUri_.isEmpty()) {
        App().database = Database();
        try {
            DropServerDatabase(serverUri_);
        } catch (const std::exception&) {
            // A copy left behind goes with the cluster at the end of the run.
        }
    }
}

Database TestDatabases::otherHandle() const
{
    if (!serverUri_.isEmpty())
        return Database(appDir(), ServerLogin{serverUri_, {}}, App().database.pageSize());
    // Takes the password from the live handle, so this also works after a test has changed it.
    return Database(appDir(), App().database.password(), App().database.pageSize());
}

void TestDatabases::execData(const QString& sql) const
{
    if (!serverUri_.isEmpty()) {
        auto con = ServerConnection::open(serverUri_);
        // Fixtures are written once in Jet SQL; here they are translated for PostgreSQL, below
        // they run as they are.
        con->execScript(TranslateJetSql(sql, SqlDialect::Postgres));
        return;
    }
    auto con = DbConnection::open(DataDatabasePath(appDir()), DatabasePassword());
    con->execScript(sql);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives one entry per row, so an empty list means that no row matched. It goes through
// App().database and so follows the engine and password the state has at that moment.
QStringList DataColumn(const QString& sql)
{
    PooledConnection con = App().database.data();
    const RowSet rows = con->query(sql);
    QStringList values;
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.value(r, 0).toString();
    return values;
}

QStringList ColumnTexts(const RowSet& rows, const QString& column)
{
    QStringList values;
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.text(r, column);
    return values;
}
