/*
 * Saves, checks and restores a PostgreSQL database by running pg_dump and pg_restore as child
 * processes, and vacuums it or lists its tables over an open connection. Backup and restore split
 * the login into an address and a password and hand both to one runner, which reports exit state,
 * output and errors. A restore begins with the check, which compares the dump's table of contents
 * with the tables the built-in schema scripts create; a dump that does not pass never reaches the
 * server. Refusals and tool failures come back as Outcome values with a text for the operator.
 */
#include "core/admin/server_backup.h"

#include "core/db/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Half an hour, 1,800,000 ms, for one run of a tool. The calling thread blocks up to that long,
// and a dump that needs more counts as failed.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;

QString MissingToolText(const QString& tool)
{
    return QStringLiteral("找不到 %1，不能备份或恢复服务器数据库。请安装 postgresql-client 软件包。").arg(tool);
}

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString errors;
    QString output;
};

// What a client tool is given to reach the server: the address for its
// command line, without a password, and the password for its environment.
struct ToolLogin {
    QString address;
    QString password;
};

ToolLogin ToolLoginOf(const ServerLogin& login)
{
    ToolLogin tool{login.uri, login.password};
    if (!login.uri.startsWith(QLatin1String("postgres://")) && !login.uri.startsWith(QLatin1String("postgresql://")))
        return tool;
    QUrl address(login.uri);
    if (!address.isValid() || address.password().isEmpty())
        return tool;
    // A password given apart from the address wins; the one in the address is taken out either
    // way.
    if (tool.password.isEmpty())
        tool.password = address.password();
    address.setPassword({});
    // The rest stays percent-encoded because libpq parses it as a URI again; a decoded @ or slash
    // in a user name would shift its parts.
    tool.address = address.toString(QUrl::FullyEncoded);
    return tool;
}

// Runs a client tool; a password reaches it as PGPASSWORD in the child's
// environment only, and it never waits for one typed at a terminal.
ToolRun RunTool(const QString& program, const QStringList& arguments, const QString& password = {})
{
    QProcess process;
    if (!password.isEmpty()) {
        // Starts from the program's own environment because setProcessEnvironment replaces the
        // inherited one; with PGPASSWORD alone the tool would lose HOME, PATH and the other PG
        // variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), password);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    ToolRun run;
    // waitForFinished is also false when the tool could not start, and after a crash the exit code
    // means nothing, so callers test finished before exitCode. After a timeout the QProcess
    // destructor kills the tool as this function returns.
    run.finished = process.waitForFinished(kToolTimeoutMs) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return run;
}

// The tables the program's schema scripts create.
QSet<QString> KnownTables()
{
    QSet<QString> tables;
    static const QRegularExpression create(QStringLiteral(R"(CREATE\s+TABLE\s+([A-Za-z_][A-Za-z0-9_]*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const char* script : {"datacfg_schema.sql", "gridcfg_schema.sql", "updatecfg_schema.sql"}) {
        QFile file(QStringLiteral(":/schema/") + QLatin1String(script));
        // A script that cannot be opened is skipped; its tables are then unknown, and a dump
        // holding them is refused rather than let through.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QRegularExpressionMatchIterator it = create.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext())
            tables.insert(it.next().captured(1).toLower());
    }
    return tables;
}

// The entries of a dump's table of contents ("pg_restore -l") that the
// program's schema does not make. Lines read "3513; 2606 16747 CONSTRAINT
// public aa_brand aa_brand_pkey veltrim": an entry's kind, its schema, its
// name (which may hold blanks) and its owner. Only the kinds the schema
// scripts make pass, and tables, functions and extensions by name.
QStringList ForeignEntries(const QString& listing)
{
    static const QSet<QString> tables = KnownTables();
    // Longest first: "TABLE DATA" before "TABLE".
    static const QStringList kinds{QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("SEQUENCE SET"),
                                   QStringLiteral("TABLE DATA"),        QStringLiteral("CONSTRAINT"),
                                   QStringLiteral("EXTENSION"),         QStringLiteral("FUNCTION"),
                                   QStringLiteral("SEQUENCE"),          QStringLiteral("COMMENT"),
                                   QStringLiteral("DEFAULT"),           QStringLiteral("INDEX"),
                                   QStringLiteral("TABLE")};
    // Covers the three leading numbers, "3513; 2606 16747 " in the example above, so that the text
    // after the match begins with the kind.
    static const QRegularExpression head(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+)"));
    QStringList foreign;
    for (const QString& raw : listing.split(u'\n')) {
        const QString line = raw.trimmed();
        const QRegularExpressionMatch m = head.match(line);
        if (line.startsWith(u';') || !m.hasMatch())
            continue;
        const QString entry = line.mid(m.capturedEnd());
        QString kind;
        // With TABLE tried first, "TABLE DATA public aa_goods veltrim" would count as a TABLE, and
        // the name read below would be "public".
        for (const QString& known : kinds)
            if (entry.startsWith(known + u' ')) {
                kind = known;
                break;
            }
        // A kind outside the list, such as VIEW or TRIGGER, is foreign whatever its name. When a
        // schema script starts to make a new kind, it must be added to kinds, or the program's own
        // backups are refused.
        if (kind.isEmpty()) {
            foreign << entry.section(u' ', 0, -2); // the entry without its owner
            continue;
        }
        // Schema, name and owner follow the kind, so word 1 is the name. "public jet_x(text,
        // integer) veltrim" yields "jet_x(text,", enough for the prefix test below. An extension
        // has "-" in the schema's place, which keeps its name at word 1 too.
        const QStringList words = entry.mid(kind.size() + 1).split(u' ', Qt::SkipEmptyParts);
        const QString name = words.value(1);
        if ((kind == QLatin1String("TABLE") || kind == QLatin1String("TABLE DATA")) && !tables.contains(name.toLower()))
            foreign << QStringLiteral("数据表 ") + name;
        else if (kind == QLatin1String("FUNCTION") && !name.startsWith(QLatin1String("jet_")))
            foreign << QStringLiteral("函数 ") + name.section(u'(', 0, 0);
        else if (kind == QLatin1String("EXTENSION") && name != QLatin1String("citext"))
            foreign << QStringLiteral("扩展 ") + name;
    }
    return foreign;
}

} // namespace

QString ServerBackupFileName(const QDateTime& moment)
{
    // The fields run from year to second with leading zeros, so names sort by time. Two backups in
    // one second get the same name, and in the same folder BackupServer replaces the first with
    // the second.
    return QStringLiteral("服务器备份_") + moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".dump");
}

Outcome BackupServer(const ServerLogin& login, const QString& targetFile)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (tool.isEmpty())
        return Outcome::refused(MissingToolText(QStringLiteral("pg_dump")));
    const ToolLogin server = ToolLoginOf(login);
    const QString work = targetFile + QStringLiteral(".part");
    // An earlier run that was cut short may have left its work file here.
    QFile::remove(work);
    // --no-password makes pg_dump fail instead of prompting when the server wants a password and
    // none was supplied; a prompt would hold the program until the timeout.
    const ToolRun run = RunTool(tool,
                                {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                                 QStringLiteral("--no-password"), QStringLiteral("--file=") + work,
                                 QStringLiteral("--dbname=") + server.address},
                                server.password);
    if (!run.finished || run.exitCode != 0) {
        QFile::remove(work);
        return Outcome::failed(QStringLiteral("备份服务器数据库失败：") + run.errors);
    }
    // QFile::rename does not overwrite, so an older file of this name has to go first. It goes
    // only now that the dump is complete; a failed dump leaves it untouched.
    QFile::remove(targetFile);
    if (!QFile::rename(work, targetFile)) {
        QFile::remove(work);
        return Outcome::failed(QStringLiteral("备份服务器数据库失败：不能写入 ") + QDir::toNativeSeparators(targetFile));
    }
    // The dump holds the whole database, so access is narrowed to the file's owner. The result is
    // not tested: the backup counts as made even where the file system cannot do this.
    QFile::setPermissions(targetFile, QFile::ReadOwner | QFile::WriteOwner);
    return Outcome::ok(QStringLiteral("备份成功！"));
}

Outcome BackupServer(const QString& serverUri, const QString& targetFile)
{
    // No separate password here, so ToolLoginOf takes the one in the address, if there is one.
    return BackupServer(ServerLogin{serverUri, {}}, targetFile);
}

Outcome CheckServerBackup(const QString& backupFile)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
    if (tool.isEmpty())
        return Outcome::refused(MissingToolText(QStringLiteral("pg_restore")));
    // isFile also turns away folders, which pg_restore would accept as directory-format dumps.
    if (!QFileInfo(backupFile).isFile())
        return Outcome::refused(QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(backupFile));
    // Listing reads the file alone, so no address or password is passed.
    const ToolRun listing = RunTool(tool, {QStringLiteral("--list"), backupFile});
    if (!listing.finished || listing.exitCode != 0)
        return Outcome::refused(QStringLiteral("所选文件不是服务器数据库的有效备份，不能恢复！现有数据未做任何改动。"));
    if (const QStringList foreign = ForeignEntries(listing.output); !foreign.isEmpty())
        return Outcome::refused(QStringLiteral("备份中有本软件没有建立的对象（%1），不能恢复！现有数据未做任何改动。")
                                    .arg(foreign.join(QStringLiteral("、"))));
    return Outcome::ok();
}

Outcome RestoreServer(const ServerLogin& login, const QString& backupFile)
{
    if (const Outcome checked = CheckServerBackup(backupFile); !checked.isOk())
        return checked;
    // Needs no test for empty: CheckServerBackup has just refused if pg_restore cannot be found.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
    const ToolLogin server = ToolLoginOf(login);
    // One transaction that ends at the first error undoes the drops and loads before it, which the
    // failure text below relies on. --if-exists lets --clean work on a database that lacks some of
    // the objects, such as a new one. --no-owner gives the objects to the role that logs in, so
    // the role named in the dump need not exist. Tables the dump does not hold are left as they
    // are.
    const ToolRun run = RunTool(tool,
                                {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                 QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                                 QStringLiteral("--exit-on-error"), QStringLiteral("--no-password"),
                                 QStringLiteral("--dbname=") + server.address, backupFile},
                                server.password);
    if (!run.finished || run.exitCode != 0)
        return Outcome::failed(QStringLiteral("恢复服务器数据库失败，现有数据未做任何改动：") + run.errors);
    return Outcome::ok(QStringLiteral("恢复成功！"));
}

Outcome RestoreServer(const QString& serverUri, const QString& backupFile)
{
    return RestoreServer(ServerLogin{serverUri, {}}, backupFile);
}

Outcome CompactServer(DbConnection& server)
{
    // PostgreSQL refuses VACUUM inside a transaction block; a DbError becomes a failed outcome,
    // other exceptions pass to the caller.
    try {
        server.execScript(QStringLiteral("VACUUM (ANALYZE)"));
        return Outcome::ok(QStringLiteral("压缩成功！"));
    } catch (const DbError& error) {
        return Outcome::failed(QStringLiteral("压缩失败！") + error.message());
    }
}

QStringList ServerTableNames(DbConnection& server)
{
    // Limited to the first schema of the connection's search path, where unqualified names are
    // created. Nothing is caught here, so an exception from the query reaches the caller.
    const RowSet rows = server.query(QStringLiteral(
        "select table_name from information_schema.tables where table_schema=current_schema() order by table_name"));
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, QStringLiteral("table_name"));
    return names;
}
