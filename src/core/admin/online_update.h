#pragma once
// The online update without its window: HTTP downloads with the timeouts and
// headers of their use, the version check against the maker's description,
// and the download of the updater, which is only kept when its SHA-256
// digest is the one the description publishes.

#include "core/db/error_log.h"
#include "core/common/outcome.h"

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
};
// The version description (3 s / 10 s, at most 1 MB) and the updater (5 s / 600 s, at most 256 MB).
HttpSettings TextDownloadSettings();
HttpSettings UpdaterDownloadSettings();

struct HttpResult {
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
};

// Reads a description: no "version" anywhere gives Undetermined silently;
// malformed JSON, a missing member or a version that is no whole number give
// Undetermined and a "U_10000" line in log; else Newer when currentVersionNo
// is below the version, Current otherwise. The log is a copy taken by the
// caller: these run on a worker thread.
VersionDescription ParseVersionDescription(const QString& text, int currentVersionNo, const ErrorLog& log);
VersionDescription CheckVersion(const QUrl& url, int currentVersionNo, const ErrorLog& log,
                                const HttpSettings& settings = TextDownloadSettings());

// Downloads the updater into a temporary file beside targetPath, checks its
// digest against expectedSha256 (hex, case ignored), and only then renames it
// to targetPath with rights for its owner only (rwx------). A missing or
// different digest deletes the download: refused with "升级文件校验失败，已删除！".
// An empty body: nothing to do, "暂无更新文件！". A network failure: failed,
// "网络错误或更新文件不存在！" and the reason. cancel aborts at the next block.
Outcome DownloadUpdater(const QUrl& url, const QString& expectedSha256, const QString& targetPath,
                        const std::function<void(qint64 received, qint64 total)>& progress,
                        const std::atomic<bool>& cancel, const HttpSettings& settings = UpdaterDownloadSettings());

inline const QString kUpdaterDigestRefused = QStringLiteral("升级文件校验失败，已删除！");
