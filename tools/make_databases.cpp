// Builds the three delivered database files from the scripts in data/sql.
// Usage: make_databases <output folder> <sql folder>

#include "core/db/connection.h"
#include "core/db/database_builder.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// A missing script raises an error that names its full path, so no database is built from an empty
// text.
QString ReadScript(const QDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(0, "cannot read " + f.fileName());
    return QString::fromUtf8(f.readAll());
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both folders are required and have no defaults; a wrong count ends with code 2, while a
    // failed build ends with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_databases <output folder> <sql folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QDir sql(QString::fromLocal8Bit(argv[2]));
    try {
        QDir().mkpath(out);
        const QString password = DatabasePassword();
        // The scripts of each file go in as one list, schema before rows, because the inserts need
        // the tables.
        BuildDatabase(DataDatabasePath(out), password,
                      {ReadScript(sql, "datacfg_schema.sql"), ReadScript(sql, "datacfg_rows.sql"),
                       ReadScript(sql, "printcfg_rows.sql")});
        BuildDatabase(GridDatabasePath(out), password,
                      {ReadScript(sql, "gridcfg_schema.sql"), ReadScript(sql, "gridcfg_rows.sql")});
        // The first failure skips the remaining builds, and nothing here removes the files already
        // built, so an exit code other than 0 can leave a partly filled folder.
        BuildDatabase(UpdateDatabasePath(out), password,
                      {ReadScript(sql, "updatecfg_schema.sql"), ReadScript(sql, "updatecfg_rows.sql")});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_databases: %s\n", e.what());
        return 1;
    }
    return 0;
}
