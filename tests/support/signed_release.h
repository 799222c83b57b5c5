#pragma once
// A release as the maker publishes it, put on a local test server: the
// version description at /clt.ini, the updater at /cltupdate, each with its
// signature at the same path + ".sig", signed as the test says.

#include "core/admin/release_signature.h"
#include "support/local_http_server.h"

#include <QCryptographicHash>
#include <QString>

enum class Signed { Good, Missing, Malformed, ForeignKey };

inline QByteArray SignatureFile(const QByteArray& message, const ReleaseKeyPair& key, Signed how)
{
    switch (how) {
    case Signed::Good: return SignRelease(message, key.secretKey);
    case Signed::Missing: return {};
    case Signed::Malformed: return SignRelease(message, key.secretKey).left(100) + "zz\n";
    case Signed::ForeignKey: return SignRelease(message, GenerateReleaseKeyPair().secretKey);
    }
    return {};
}

inline QByteArray ReleaseDescription(const QString& version, const QByteArray& updater)
{
    const QByteArray digest = QCryptographicHash::hash(updater, QCryptographicHash::Sha256).toHex();
    return QStringLiteral(R"({"version":"%1","title":"2026121301",)"
                          R"("content":"增加：\n统计图表，详见 https://www.veltrim.example/news\n","sha256":"%2"})")
        .arg(version, QString::fromLatin1(digest))
        .toUtf8();
}

// Serves a file and, unless it is missing, its signature.
inline void ServeSigned(LocalHttpServer& server, const QString& path, const QByteArray& body,
                        const ReleaseKeyPair& key, Signed how)
{
    server.answer(path, {200, body});
    if (how == Signed::Missing)
        server.answer(path + ".sig", {404, "not found"});
    else
        server.answer(path + ".sig", {200, SignatureFile(body, key, how)});
}

inline void PublishRelease(LocalHttpServer& server, const ReleaseKeyPair& key, const QString& version,
                           const QByteArray& updater, Signed description = Signed::Good,
                           Signed updaterSignature = Signed::Good)
{
    ServeSigned(server, QStringLiteral("/clt.ini"), ReleaseDescription(version, updater), key, description);
    ServeSigned(server, QStringLiteral("/cltupdate"), updater, key, updaterSignature);
}
