/*
 * Joins a stem, the program's version text and ".db" to a path in the program folder, so a
 * different version text leads to different files. Nothing here checks that they exist.
 */
#include "core/db/database_files.h"

#include "core/common/program_version.h"

#include <QDir>

namespace {
QString DbPath(const QString& appDir, const char* stem)
{
    return QDir(appDir).filePath(QLatin1String(stem) + ProgramVersionText() + ".db");
}
} // namespace

QString DataDatabasePath(const QString& appDir) { return DbPath(appDir, "TP_datacfg"); }
QString GridDatabasePath(const QString& appDir) { return DbPath(appDir, "TP_gridcfg"); }
QString UpdateDatabasePath(const QString& appDir) { return DbPath(appDir, "TP_updatecfg"); }

QString AppSubfolder(const QString& appDir, const QString& name)
{
    return QDir(appDir).filePath(name);
}
