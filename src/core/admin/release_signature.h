#pragma once
// Ed25519 signatures of a release: the version description and the updater
// each come with a detached signature beside them (the same address + ".sig"),
// made with the maker's secret key, which never leaves the maker. The program
// holds only the public key, built in; nothing the site publishes can change it.
//
// A signature file is the 64 signature bytes as 128 hexadecimal digits,
// optionally followed by white space.

#include <QByteArray>
#include <QString>
#include <QUrl>

// The public key the program trusts (32 bytes), fixed when the program is built
// (the CMake cache variable VELTRIM_RELEASE_PUBLIC_KEY).
QByteArray BuiltInReleaseKey();

// Where the signature of the file at url is published: url + ".sig".
QUrl SignatureUrl(const QUrl& url);

// True only when signatureText is a well-formed signature file and the
// signature of message verifies with publicKey (32 bytes).
bool VerifyReleaseSignature(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey);

// For the signing tool and the tests: a key pair (public 32 bytes, secret 64
// bytes) and the signature file of message made with the secret key.
struct ReleaseKeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
ReleaseKeyPair GenerateReleaseKeyPair();
QByteArray SignRelease(const QByteArray& message, const QByteArray& secretKey);
