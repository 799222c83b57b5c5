#pragma once
// A self-signed certificate for 127.0.0.1, made once per test process with
// the openssl command, and trusted by this process's TLS connections (added to
// the default configuration's authorities), so that a local server can speak
// https to the code under test as a real site would.

#include <QSslCertificate>
#include <QSslKey>

struct TestTls {
    QSslCertificate certificate;
    QSslKey key;
};

// Fails the test (and returns an empty pair) when openssl is missing.
const TestTls& TrustedTestTls();
