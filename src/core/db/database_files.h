#pragma once
// Names of the three database files in the program folder.
#include <QString>

QString DataDatabasePath(const QString& appDir);   // TP_datacfg8.1.db: business data
QString GridDatabasePath(const QString& appDir);   // TP_gridcfg8.1.db: grid layouts
QString UpdateDatabasePath(const QString& appDir); // TP_updatecfg8.1.db: upgrade scripts
// A folder below the program folder ("ErrorLog", "Print", ...).
QString AppSubfolder(const QString& appDir, const QString& name);
