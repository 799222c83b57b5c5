/*
 * Runs a PostgreSQL server for the tests by calling its command-line programs, and points libpq at
 * a password file. The start goes in a fixed order, since each step uses the one before: programs,
 * folder, port, initdb, access rules, certificate, server. A step that fails leaves its reason in
 * a shared text and ends the start. Roles and databases are then made over short connections to
 * the "postgres" database.
 */
#include "support/postgres_cluster.h"

#include "core/db/server_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// Kept outside the object because a cluster that fails to start is discarded, while reason() is
// asked afterwards.
QString g_reason;

// Takes the first folder that holds initdb, so 15 wins over 16 when both are there; empty when
// neither is.
QString ServerBinaries()
{
    for (const char* candidate : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin"})
        if (QFileInfo::exists(QString::fromLatin1(candidate) + QStringLiteral("/initdb")))
            return QString::fromLatin1(candidate);
    return {};
}

// Binds to port 0 to learn a free port; the probe closes on return, which releases the port for
// the server. Gives 0 when listening fails.
int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PostgresCluster* PostgresCluster::shared()
{
    // The static is set once, so a failed start is remembered as null and not tried again by later
    // calls.
    static std::unique_ptr<PostgresCluster> cluster = [] {
        std::unique_ptr<PostgresCluster> made(new PostgresCluster);
        if (!made->start())
            made.reset();
        return made;
    }();
    return cluster.get();
}

QString PostgresCluster::reason()
{
    return g_reason;
}

bool PostgresCluster::start()
{
    binaries_ = ServerBinaries();
    if (binaries_.isEmpty()) {
        g_reason = QStringLiteral("no PostgreSQL server programs (postgresql-15) installed");
        return false;
    }
    // The process id keeps test programs running at the same time apart. What an earlier process
    // of the same id left is removed first, because initdb refuses a data folder that is not
    // empty.
    folder_ = QDir::tempPath() + QStringLiteral("/veltrim-pg-") + QString::number(getpid());
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    asPostgres_ = geteuid() == 0;
    if (asPostgres_) {
        const passwd* account = getpwnam("postgres");
        // The folder was made by root, so the postgres account must own it before initdb can
        // create the data folder inside.
        if (!account || chown(folder_.toLocal8Bit().constData(), account->pw_uid, account->pw_gid) != 0) {
            g_reason = QStringLiteral("running as root without a postgres account for the server");
            return false;
        }
    }
    port_ = FreePort();
    // As root, "initdb -D x" is run as "runuser -u postgres -- <binaries>/initdb -D x"; otherwise
    // the program is started directly. A failure puts the program's error output into the reason.
    const auto run = [this](const QString& program, const QStringList& arguments) {
        QProcess process;
        if (asPostgres_)
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                      binaries_ + u'/' + program} + arguments);
        else
            process.start(binaries_ + u'/' + program, arguments);
        process.waitForFinished(60000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            g_reason = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        return true;
    };
    const QString data = folder_ + QStringLiteral("/data");
    // The superuser is named veltrim and trusted without a password, which is what uriOf() relies
    // on.
    if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
                                        QStringLiteral("-U"), QStringLiteral("veltrim"), QStringLiteral("-E"),
                                        QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")}))
        return false;
    // The password role logs in with its password, the others as before.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::ReadOnly)) {
        g_reason = QStringLiteral("no pg_hba.conf after initdb");
        return false;
    }
    const QByteArray trusted = hba.readAll();
    hba.close();
    // The server uses the first line that matches a connection, so the password rule must stand
    // before the trusting ones; after them it would never be reached.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || hba.write("host all " + kPasswordRole.toUtf8() + " 127.0.0.1/32 scram-sha-256\n" + trusted) < 0) {
        g_reason = QStringLiteral("could not write pg_hba.conf");
        return false;
    }
    hba.close();
    QProcess openssl;
    openssl.setWorkingDirectory(folder_);
    // The key and certificate land in the cluster's folder through the working directory. The
    // address is also given as subjectAltName, where clients that check a server by its IP look
    // for it.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.crt")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        g_reason = QStringLiteral("openssl could not make the server certificate");
        return false;
    }
    // The server refuses to start with a private key that group or others can read.
    QFile::setPermissions(folder_ + QStringLiteral("/server.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // openssl ran as root, so its files belong to root, and the server's account could not open
    // the key with those permissions.
    if (asPostgres_) {
        const passwd* account = getpwnam("postgres");
        for (const char* file : {"/server.key", "/server.crt"})
            if (chown((folder_ + QLatin1String(file)).toLocal8Bit().constData(), account->pw_uid, account->pw_gid) != 0) {
                g_reason = QStringLiteral("could not give the server its certificate");
                return false;
            }
    }
    // The %2 marker appears three times and one arg() fills them all: the socket folder and both
    // TLS files. fsync is off because the data need not outlive the tests.
    const QString options =
        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c ssl=on -c ssl_cert_file=%2/server.crt "
                       "-c ssl_key_file=%2/server.key")
            .arg(port_)
            .arg(folder_);
    // With -w the call returns once the server accepts connections, so the first test can connect
    // without retrying.
    if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                                        folder_ + QStringLiteral("/server.log"), QStringLiteral("-w"),
                                        QStringLiteral("start")}))
        return false;
    return true;
}

void PostgresCluster::stop()
{
    QProcess process;
    // Immediate mode skips the orderly shutdown, which costs nothing for data about to be deleted.
    const QStringList arguments{QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-m"),
                                QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")};
    if (asPostgres_)
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), binaries_ + QStringLiteral("/pg_ctl")}
                                                     + arguments);
    else
        process.start(binaries_ + QStringLiteral("/pg_ctl"), arguments);
    process.waitForFinished(30000);
    QDir(folder_).removeRecursively();
}

PostgresCluster::~PostgresCluster()
{
    stop();
}

QString PostgresCluster::uriOf(const QString& database) const
{
    return QStringLiteral("postgresql://veltrim@127.0.0.1:%1/%2").arg(port_).arg(database);
}

void PostgresCluster::setPasswordRole(const QString& password)
{
    auto maintenance = ServerConnection::open(uriOf(QStringLiteral("postgres")));
    // The password goes into the statement as a literal, so each quote is doubled: o'k becomes
    // o''k.
    const QString quoted = QString(password).replace(u'\'', QStringLiteral("''"));
    // The role is created only once; a later call just changes its password.
    if (maintenance->scalar(QStringLiteral("select count(*) from pg_roles where rolname=?"), {kPasswordRole}).toInt() == 0)
        maintenance->execScript(QStringLiteral("CREATE ROLE ") + kPasswordRole + QStringLiteral(" LOGIN SUPERUSER"));
    maintenance->execScript(QStringLiteral("ALTER ROLE ") + kPasswordRole + QStringLiteral(" PASSWORD '") + quoted
                            + QStringLiteral("'"));
}

// The address carries no password, so the client has to get it elsewhere, for example from the
// file LibpqPasswordFile sets up.
QString PostgresCluster::passwordRoleUriOf(const QString& database) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(kPasswordRole).arg(port_).arg(database);
}

// Works from the "postgres" database, as a database cannot be dropped over a connection to itself.
// The name is put in unquoted and PostgreSQL folds it to lower case, while the URI keeps it as
// given, so it should be lower case already.
QString PostgresCluster::createDatabase(const QString& name)
{
    auto maintenance = ServerConnection::open(uriOf(QStringLiteral("postgres")));
    maintenance->execScript(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    maintenance->execScript(QStringLiteral("CREATE DATABASE ") + name);
    return uriOf(name);
}

// The old value is read in the initializer, before the body replaces it.
LibpqPasswordFile::LibpqPasswordFile(const QByteArray& lines) : was_(qgetenv("PGPASSFILE"))
{
    qputenv("PGPASSFILE", (dir_.path() + QStringLiteral("/pgpass")).toLocal8Bit());
    if (!lines.isEmpty())
        write(lines);
}

LibpqPasswordFile::~LibpqPasswordFile()
{
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again.
    if (was_.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", was_);
}

void LibpqPasswordFile::write(const QByteArray& lines)
{
    QFile out(dir_.path() + QStringLiteral("/pgpass"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(lines);
        out.close();
        // libpq ignores a password file that group or others can read.
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}
