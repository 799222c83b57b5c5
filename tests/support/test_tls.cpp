/*
 * Makes one key and certificate pair by running openssl in a temporary directory, loads both into
 * memory and adds the certificate to the process-wide default TLS configuration. The static in
 * TrustedTestTls runs this once and hands out the same pair afterwards.
 */
#include "support/test_tls.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestTls MakeTestTls()
{
    TestTls tls;
    QTemporaryDir dir;
    QProcess openssl;
    // -nodes leaves the key unencrypted, so it loads without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                   "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl could not make the test certificate: "
                      << openssl.readAllStandardError().toStdString();
        return tls;
    }
    tls.certificate = QSslCertificate(ReadAll(dir.filePath("cert.pem")), QSsl::Pem);
    tls.key = QSslKey(ReadAll(dir.filePath("key.pem")), QSsl::Ec, QSsl::Pem);
    // Connections that start from the default configuration pick this up, so call TrustedTestTls
    // before creating them.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(tls.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    return tls;
}

} // namespace

const TestTls& TrustedTestTls()
{
    static const TestTls tls = MakeTestTls();
    return tls;
}
