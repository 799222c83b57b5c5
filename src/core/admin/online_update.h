#pragma once
// The online update without its window: HTTP downloads with the timeouts and
// headers of their use, the version check against the maker's description,
// and the download of the updater. Both come over https only, each with the
// maker's Ed25519 signature beside it (release_signature.h): a description
// whose signature does not verify offers nothing, and the updater is kept
// only when its own signature verifies, its SHA-256 digest is the one the
// signed description publishes and that description is of a higher version
// than the running program.

#include "core/db/error_log.h"
#include "core/common/outcome.h"
#include "core/admin/release_signature.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

struct HttpSettings {
    int connectTimeoutMs = 3000;   // until the answer's headers arrive
    int responseTimeoutMs = 10000; // the longest pause while the body arrives
    QByteArray accept;
    QByteArray acceptCharset;
    QByteArray acceptEncoding;
    QByteArray acceptLanguage;
    QByteArray contentType;
    bool acceptCookies = false;
    qint64 maxBytes = 1 << 20;     // a longer body is refused
    bool httpsOnly = false;        // an http address, or a redirect to one, is refused
};
// The version description (3 s / 10 s, at most 1 MB) and the updater (5 s / 600 s, at most 256 MB),
// both https only.
HttpSettings TextDownloadSettings();
HttpSettings UpdaterDownloadSettings();

struct [[nodiscard]] HttpResult {
    bool ok = false;
    QByteArray body;
    QString error; // why it failed
};
// GET with redirects followed, on the calling thread (it waits in a local
// event loop). progress gets bytes received and the total (-1 unknown) and
// returns false to abort; cancel, when given, is looked at ten times a second
// and aborts even while nothing arrives.
HttpResult HttpGet(const QUrl& url, const HttpSettings& settings,
                   const std::function<bool(qint64 received, qint64 total)>& progress = {},
                   const std::atomic<bool>* cancel = nullptr);

struct FetchedText {
    Outcome outcome; // ok, or failed with the reason the download failed
    QString text;    // the body as UTF-8 text; empty when the download failed
};
// Downloads a text; a failure also goes to log ("W_10001").
FetchedText FetchText(const QUrl& url, const ErrorLog& log, const HttpSettings& settings = TextDownloadSettings());

enum class VersionCheck { Undetermined = 0, Current = 1, Newer = 2 };

struct VersionDescription {
    VersionCheck result = VersionCheck::Undetermined;
    QString version;
    QString title;   // the newest build number
    QString content; // what changed
    QString sha256;  // hex digest of the updater
    int versionNo = 0;
};

// Reads a description (its signature checked already): no "version" anywhere gives Undetermined silently;
// malformed JSON, a missing member or a version that is no whole number give
// Undetermined and a "U_10000" line in log; else Newer when currentVersionNo
// is below the version, Current otherwise. The log is a copy taken by the
// caller: these run on a worker thread.
VersionDescription ParseVersionDescription(const QString& text, int currentVersionNo, const ErrorLog& log);
// Fetches the description at url and its signature at SignatureUrl(url); a
// missing, malformed or foreign signature gives Undetermined and a "U_10000"
// line, before anything of the description is read.
VersionDescription CheckVersion(const QUrl& url, int currentVersionNo, const QByteArray& publicKey,
                                const ErrorLog& log, const HttpSettings& settings = TextDownloadSettings());

// Where the update comes from for a program living in programDir: a program
// in the system's own tree (/usr, not /usr/local) was installed by the
// package manager and is updated by it, never by a downloaded updater.
bool UpdatedByPackageManager(const QString& programDir);
inline const QString kUpdatedByPackageManager =
    QStringLiteral("    本程序由系统的软件包管理器安装，请通过软件包管理器升级。");

// Downloads the updater and its signature (SignatureUrl(url)) into memory and
// writes it to targetPath, with rights for its owner only (rwx------), only
// when the signature verifies with publicKey and the digest is description's
// sha256 (hex, case ignored). Nothing reaches the disk otherwise:
// - description not Newer than currentVersionNo: refused, kNoHigherVersion;
// - missing, malformed or foreign signature: refused, kUpdaterSignatureRefused;
// - a digest other than the description's: refused, kUpdaterDigestRefused.
// An empty body: nothing to do, "暂无更新文件！". A network failure: failed,
// "网络错误或更新文件不存在！" and the reason. cancel aborts at the next block.
Outcome DownloadUpdater(const QUrl& url, const VersionDescription& description, int currentVersionNo,
                        const QByteArray& publicKey, const QString& targetPath,
                        const std::function<void(qint64 received, qint64 total)>& progress,
                        const std::atomic<bool>& cancel, const HttpSettings& settings = UpdaterDownloadSettings());

inline const QString kUpdaterDigestRefused = QStringLiteral("升级文件校验失败，已删除！");
inline const QString kUpdaterSignatureRefused = QStringLiteral("升级文件签名无效，已删除！");
inline const QString kNoHigherVersion = QStringLiteral("没有比当前版本更高的版本，不能升级！");
