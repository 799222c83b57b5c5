#pragma once
// The commands of veltrim-cli. Each is a thin call into core (or report for
// printing) and returns the process's exit status: 0 done, 1 failed or
// refused (the reason on standard error), 2 wrong arguments.

#include "core/db/database.h"
#include "core/state/app_state.h"

#include <QDate>
#include <QString>
#include <QTextStream>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What every command works on: the data folder and where it reports.
struct CliContext {
    QString dataFolder;
    QString operatorName;
    QTextStream& out;
    QTextStream& err;
    // The data folder's databases and the settings read from them (the
    // delivered ones for the commands that run before reading them).
    Database database;
    Settings settings;
    // The installation's shared files (upgrade scripts, templates).
    QString sharedDir;
};

// A scheduled backup (named 自动备份) into targetFolder (default: the backup
// folder), which then keeps the newest `keep` of them.
int BackupCommand(const CliContext& context, const QString& targetFolder, int keep);
// backupPassword: the backup's own database password when it is not the
// current one (empty: the current one).
int RestoreCommand(const CliContext& context, const QString& backupFile, const QString& backupPassword);
int CheckCommand(const CliContext& context);
int ExportReceiptsCommand(const CliContext& context, const QDate& first, const QDate& last, const QString& format,
                          const QString& file);
// Where print sends its pages: a PDF file ("-": standard output), or a
// printer by name (empty: the default queue).
struct PrintTarget {
    QString pdfFile;
    bool toPrinter = false;
    QString printerName;
};

// Export and print take "-" as the file for standard output.
int PrintCommand(const CliContext& context, const QDate& first, const QDate& last, const QString& styleName,
                 const PrintTarget& target);
int ImportCommand(const CliContext& context, const QString& kind, const QString& file, const QString& sheetName);
