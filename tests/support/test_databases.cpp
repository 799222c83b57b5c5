#include "support/test_databases.h"

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_builder.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "ui/state/app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace {
QString Script(const char* name)
{
    QFile f(QDir(QStringLiteral(VELTRIM_SQL_DIR)).filePath(QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing script ") + name);
    return QString::fromUtf8(f.readAll());
}
} // namespace

void BuildDeliveredDatabases(const QString& dir)
{
    const QString pw = DatabasePassword();
    BuildDatabase(DataDatabasePath(dir), pw, {Script("datacfg_schema.sql"), Script("datacfg_rows.sql"), Script("printcfg_rows.sql")});
    BuildDatabase(GridDatabasePath(dir), pw, {Script("gridcfg_schema.sql"), Script("gridcfg_rows.sql")});
    BuildDatabase(UpdateDatabasePath(dir), pw, {Script("updatecfg_schema.sql"), Script("updatecfg_rows.sql")});
}

void FailTestsOffUiThread()
{
    SetOffUiThreadHandler([](const char* report) { ADD_FAILURE() << report; });
}

TestDatabases::TestDatabases()
{
    FailTestsOffUiThread();
    const QString dir = dir_.path();
    BuildDeliveredDatabases(dir);
    ResetLoadedState();
    InitAppState(dir);
}

TestDatabases::~TestDatabases()
{
    App().database.closeIdle();
}

void TestDatabases::execData(const QString& sql) const
{
    auto con = DbConnection::open(DataDatabasePath(appDir()), DatabasePassword());
    con->execScript(sql);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
