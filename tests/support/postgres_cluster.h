#pragma once
// A PostgreSQL 15 cluster of the test run's own: initdb into a temporary
// folder, a server on 127.0.0.1 at a free port with its socket in that folder,
// stopped and removed when the test program ends. Run as root (CI), the
// server runs as the postgres account, which initdb requires.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PostgresCluster {
public:
    // The one cluster of this test program, started on first use; null when
    // the server's programs are missing or it would not start (reason() says why).
    static PostgresCluster* shared();
    static QString reason();

    // A new empty database on the cluster (an old one of the name is dropped);
    // its connection URI. The name is the test's own, a plain word.
    QString createDatabase(const QString& name);
    QString uriOf(const QString& database) const;
    // The role that must give a password (scram-sha-256; every other role
    // of the cluster is trusted), made or given password anew; and the
    // address of database for it.
    static inline const QString kPasswordRole = QStringLiteral("veltrim_login");
    void setPasswordRole(const QString& password);
    QString passwordRoleUriOf(const QString& database) const;
    // The server speaks TLS with a self-signed certificate for 127.0.0.1
    // (made by openssl at start): the file a client trusts it with.
    QString certificateFile() const { return folder_ + QStringLiteral("/server.crt"); }

    ~PostgresCluster();

private:
    PostgresCluster() = default;
    bool start();
    void stop();

    QString folder_;
    QString binaries_;
    int port_ = 0;
    bool asPostgres_ = false;
};

// Points libpq (PGPASSFILE) at a password file of the test's own holding
// lines, 0600; without lines at one that is not there. Put back when it goes.
class LibpqPasswordFile {
public:
    explicit LibpqPasswordFile(const QByteArray& lines = {});
    ~LibpqPasswordFile();
    LibpqPasswordFile(const LibpqPasswordFile&) = delete;
    LibpqPasswordFile& operator=(const LibpqPasswordFile&) = delete;
    // Writes lines into the file (0600).
    void write(const QByteArray& lines);

private:
    QTemporaryDir dir_;
    QByteArray was_;
};
