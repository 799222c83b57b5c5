/*
 * Runs the command line's work on a database server and turns each result into an exit code. One
 * function prepares an empty server or fills it from a data folder; the other answers commands
 * that name a server where a folder would otherwise be used. Both write results to out and errors
 * to err, returning kExitUsage for a wrong call and kExitFailed when the work itself fails.
 */
#include "cli/server_commands.h"

#include "cli/cli_commands.h"
#include "cli/cli_messages.h"
#include "core/admin/server_backup.h"
#include "core/db/database.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/state/database_password_source.h"
#include "core/state/password_keyring.h"
#include "core/state/startup_checks.h"

#include <QDir>

int ServerCommand(const QString& action, const QString& serverUri, const QString& fromFolder,
                  const QString& passwordFile, QTextStream& out, QTextStream& err)
{
    // Arguments are checked before anything is opened, so a wrong call ends without contacting the
    // server.
    if (serverUri.isEmpty()) {
        WriteCliError(err, QStringLiteral("需要 --database postgresql://用户@主机:端口/数据库、环境变量 VELTRIM_DATABASE 或数据文件夹中的 database.conf"));
        return kExitUsage;
    }
    if (action == QLatin1String("migrate") && fromFolder.isEmpty()) {
        WriteCliError(err, QStringLiteral("server migrate 需要 --from-folder 文件夹"));
        return kExitUsage;
    }
    // Past this check the action is one of two, which lets the plain else below stand for migrate.
    if (action != QLatin1String("init") && action != QLatin1String("migrate")) {
        WriteCliError(err, QStringLiteral("server 的操作应为 init 或 migrate：") + action);
        return kExitUsage;
    }
    // Declared outside the try because the connection must outlive it and serve the work below.
    std::unique_ptr<ServerConnection> server;
    try {
        // The server's password comes from ~/.pgpass (libpq ignores one others can read) or PGPASSWORD.
        server = ServerConnection::open(serverUri);
    } catch (const DbError& error) {
        WriteCliError(err, QStringLiteral("连接数据库服务器失败：") + error.message());
        return kExitFailed;
    }
    Outcome done = Outcome::ok();
    MigrationReport report;
    if (action == QLatin1String("init")) {
        done = InitializeServer(*server);
    } else {
        // Made absolute so that an error names the full folder: "old" given in /srv is reported as
        // /srv/old.
        const QString folder = QDir(fromFolder).absolutePath();
        if (const Outcome present = CheckDatabaseFiles(folder); !present.isOk()) {
            WriteCliError(err, present.message() + QStringLiteral(" 数据文件夹：") + QDir::toNativeSeparators(folder));
            return kExitFailed;
        }
        ChosenPassword password;
        // Held in a local because ChooseDatabasePassword gets only a raw pointer to it.
        const std::unique_ptr<PasswordKeyring> keyring = DesktopKeyring();
        if (const Outcome chosen = ChooseDatabasePassword(folder, passwordFile, keyring.get(), password); !chosen.isOk()) {
            WriteCliError(err, chosen.message());
            return kExitFailed;
        }
        done = MigrateFolderToServer(Database(folder, password.password), *server, report);
    }
    if (!done.isOk()) {
        WriteCliError(err, done.message());
        return kExitFailed;
    }
    // Only a migration is handed the report, so init prints just the closing message.
    for (const QString& line : report.lines)
        out << line << '\n';
    out << done.message() << Qt::endl;
    return kExitOk;
}

int ServerFolderCommand(const QString& command, const QString& serverUri, QTextStream& out, QTextStream& err)
{
    Outcome done = Outcome::ok();
    if (command == QLatin1String("check")) {
        try {
            const auto server = ServerConnection::open(serverUri);
            for (const QString& table : ServerTableNames(*server))
                out << table << '\n';
        } catch (const DbError& error) {
            done = Outcome::failed(QStringLiteral("连接数据库服务器失败：") + error.message());
        }
    } else {
        // Refused before any connection is opened.
        WriteCliError(err, QStringLiteral("%1 暂不能在数据库服务器上运行；请去掉 --database 和 VELTRIM_DATABASE 在数据文件夹上运行。")
                               .arg(command));
        return kExitUsage;
    }
    if (!done.isOk()) {
        WriteCliError(err, done.message());
        return kExitFailed;
    }
    if (!done.message().isEmpty())
        out << done.message() << Qt::endl;
    return kExitOk;
}
