/*
 * Downloads over HTTP and decides what a downloaded version description or updater may lead to.
 * HttpGet turns Qt's asynchronous request into a blocking call, and the text fetch, the version
 * check and the updater download are built on it. CheckVersion verifies the signature over the raw
 * description before parsing it. The resulting VersionDescription is then handed to
 * DownloadUpdater, which takes the version number and the digest from it. The updater stays in
 * memory until its signature and digest have passed, and only then is it written to disk.
 */
#include "core/admin/online_update.h"

#include "core/db/error_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// A jar that keeps nothing: the updater download takes no cookies.
class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

HttpSettings TextDownloadSettings()
{
    HttpSettings s;
    s.connectTimeoutMs = 3000;
    s.responseTimeoutMs = 10000;
    s.accept = "application/json;";
    s.acceptCharset = "UTF-8";
    s.acceptEncoding = "UTF-8";
    s.acceptLanguage = "zh-CN";
    s.contentType = "application/json;UTF-8;";
    s.acceptCookies = true;
    // 1,048,576 bytes.
    s.maxBytes = 1 << 20;
    s.httpsOnly = true;
    return s;
}

HttpSettings UpdaterDownloadSettings()
{
    HttpSettings s;
    s.connectTimeoutMs = 5000;
    s.responseTimeoutMs = 600000;
    s.accept = "text/javascript, text/html, application/xml, text/xml";
    s.acceptCharset = "UTF-8;";
    s.acceptEncoding = "UTF-8;";
    s.acceptLanguage = "zh-CN";
    s.contentType = s.accept;
    s.acceptCookies = false;
    // 268,435,456 bytes; HttpGet holds the whole body in memory, so this also bounds the memory
    // one download takes.
    s.maxBytes = qint64(256) << 20;
    s.httpsOnly = true;
    return s;
}

// Blocks by running a local event loop until the reply finishes, so other events of the calling
// thread are still delivered meanwhile. The handlers below abort the reply and leave a flag
// behind; the flags are turned into the error text after the loop.
HttpResult HttpGet(const QUrl& url, const HttpSettings& settings,
                   const std::function<bool(qint64 received, qint64 total)>& progress,
                   const std::atomic<bool>* cancel)
{
    HttpResult result;
    const auto secure = [](const QUrl& u) { return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; };
    if (settings.httpsOnly && !secure(url)) {
        result.error = QStringLiteral("只接受https地址：") + url.toString();
        return result;
    }
    QNetworkAccessManager manager;
    if (!settings.acceptCookies)
        manager.setCookieJar(new RefusingCookieJar(&manager));
    QNetworkRequest request(url);
    // With the user-verified policy Qt holds a redirect until redirectAllowed is emitted, which
    // lets the handler below check the scheme of a hop before it is requested.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, settings.httpsOnly
                             ? QNetworkRequest::UserVerifiedRedirectPolicy
                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(settings.responseTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Veltrim-Receipts/8.1"));
    request.setRawHeader("Accept", settings.accept);
    request.setRawHeader("Accept-Charset", settings.acceptCharset);
    // Setting this header by hand switches off Qt's automatic decompression, so the body is kept
    // as the server sent it.
    request.setRawHeader("Accept-Encoding", settings.acceptEncoding);
    request.setRawHeader("Accept-Language", settings.acceptLanguage);
    request.setRawHeader("Content-Type", settings.contentType);

    QEventLoop loop;
    QNetworkReply* reply = manager.get(request);
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    // Set before abort() is called, because abort() makes the reply finish with a general
    // cancellation error that doesn't tell these cases apart.
    bool connectTimedOut = false;
    bool tooLarge = false;
    bool cancelled = false;
    QUrl insecureRedirect;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        if (secure(target)) {
            emit reply->redirectAllowed();
        } else {
            insecureRedirect = target;
            reply->abort();
        }
    });
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        connectTimedOut = true;
        reply->abort();
    });
    // Headers have arrived, so the connect limit no longer applies; from here on only the transfer
    // timeout of the request watches for stalls.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        connectTimer.stop();
        // An announced total above the limit ends the download at once. When the total is unknown
        // it is -1 and never exceeds the limit, so the count of received bytes has to catch a long
        // body.
        if (received > settings.maxBytes || total > settings.maxBytes) {
            tooLarge = true;
            reply->abort();
        } else if (progress && !progress(received, total)) {
            cancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelWatch;
    // downloadProgress is silent while no data arrives, so a timer polls the flag as well. It
    // keeps running until the function returns, and the test of cancelled prevents a second abort.
    if (cancel) {
        QObject::connect(&cancelWatch, &QTimer::timeout, reply, [&] {
            if (cancel->load() && !cancelled) {
                cancelled = true;
                reply->abort();
            }
        });
        cancelWatch.start(100);
    }
    connectTimer.start(settings.connectTimeoutMs);
    loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The program's own reasons come before reply->error(), since an aborted reply also reports an
    // error and would hide them behind Qt's general text.
    if (!insecureRedirect.isEmpty())
        result.error = QStringLiteral("只接受https地址：") + insecureRedirect.toString();
    else if (connectTimedOut)
        result.error = QStringLiteral("连接超时");
    else if (tooLarge)
        result.error = QStringLiteral("内容过大");
    else if (cancelled)
        result.error = QStringLiteral("已取消");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status >= 400)
        result.error = QStringLiteral("HTTP ") + QString::number(status);
    else {
        result.body = reply->readAll();
        result.ok = true;
    }
    reply->deleteLater();
    return result;
}

FetchedText FetchText(const QUrl& url, const ErrorLog& log, const HttpSettings& settings)
{
    const HttpResult r = HttpGet(url, settings);
    if (!r.ok) {
        log.write(0, -1, -1, QStringLiteral("W_10001"), r.error + "(" + url.toString() + ")");
        return {Outcome::failed(r.error), {}};
    }
    return {Outcome::ok(), QString::fromUtf8(r.body)};
}

// d keeps its default values until the last check has passed, so an early return hands back
// Undetermined with empty fields and never a half-filled description.
VersionDescription ParseVersionDescription(const QString& text, int currentVersionNo, const ErrorLog& log)
{
    VersionDescription d;
    if (!text.contains(QLatin1String("version")))
        return d;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    QString problem;
    // Valid JSON whose top level is an array also counts as a problem. In either case doc.object()
    // below yields an empty object, so the lookups that follow find nothing but do no harm.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        problem = QStringLiteral("版本说明不是有效的JSON：") + error.errorString();
    const QJsonObject o = doc.object();
    // The version is a whole number, written as a number or as text.
    const QJsonValue versionValue = o.value(QLatin1String("version"));
    if (problem.isEmpty()) {
        if (!versionValue.isString() && !versionValue.isDouble())
            problem = QStringLiteral("版本说明缺少version");
        // A later gap overwrites an earlier one, so the log names a single missing member even
        // when there are several.
        for (const char* key : {"title", "content"})
            if (!o.value(QLatin1String(key)).isString())
                problem = QStringLiteral("版本说明缺少") + QLatin1String(key);
    }
    bool numeric = false;
    int version = 0;
    QString versionText = versionValue.toString();
    // JSON numbers arrive as doubles. 812 equals its floor and is accepted, 812.5 is not, and
    // 3000000000 is refused because it exceeds the int range; the range test must precede the
    // cast, which is undefined for values that don't fit. Text such as " 812 " is trimmed and
    // converted by toInt, which reports failure through numeric.
    if (versionValue.isDouble()) {
        const double number = versionValue.toDouble();
        numeric = number == std::floor(number) && std::abs(number) <= std::numeric_limits<int>::max();
        version = numeric ? int(number) : 0;
        versionText = QString::number(number, 'g', 17);
    } else {
        version = versionText.trimmed().toInt(&numeric);
    }
    if (problem.isEmpty() && !numeric)
        problem = QStringLiteral("版本号不是整数：") + versionText;
    if (!problem.isEmpty()) {
        log.write(0, -1, 0, QStringLiteral("U_10000"), problem);
        return d;
    }
    d.version = versionText;
    d.title = o.value(QLatin1String("title")).toString();
    d.content = o.value(QLatin1String("content")).toString();
    // A missing digest is let through here and leaves the field empty; DownloadUpdater refuses to
    // install with an empty digest.
    d.sha256 = o.value(QLatin1String("sha256")).toString().trimmed();
    d.versionNo = version;
    // With version 812 described, a running 811 gives Newer, while 812 and 813 give Current.
    d.result = currentVersionNo < version ? VersionCheck::Newer : VersionCheck::Current;
    return d;
}

VersionDescription CheckVersion(const QUrl& url, int currentVersionNo, const QByteArray& publicKey,
                                const ErrorLog& log, const HttpSettings& settings)
{
    const HttpResult description = HttpGet(url, settings);
    if (!description.ok) {
        log.write(0, -1, -1, QStringLiteral("W_10001"), description.error + "(" + url.toString() + ")");
        return {};
    }
    const HttpResult signature = HttpGet(SignatureUrl(url), settings);
    // The check runs over the bytes as received. Decoding to text comes afterwards, because
    // converting to UTF-16 and back could alter malformed input and the signature would no longer
    // match.
    if (!signature.ok || !VerifyReleaseSignature(description.body, signature.body, publicKey)) {
        log.write(0, -1, 0, QStringLiteral("U_10000"),
                  QStringLiteral("版本说明签名无效(") + SignatureUrl(url).toString() + ")");
        return {};
    }
    return ParseVersionDescription(QString::fromUtf8(description.body), currentVersionNo, log);
}

bool UpdatedByPackageManager(const QString& programDir)
{
    // cleanPath removes doubled separators and resolves "..", but doesn't follow symbolic links.
    // The slash in the prefixes keeps neighbours apart: /usr/bin gives true, /usr/local/bin and
    // /usrdata give false.
    const QString dir = QDir::cleanPath(programDir);
    return (dir == QLatin1String("/usr") || dir.startsWith(QLatin1String("/usr/")))
        && !(dir == QLatin1String("/usr/local") || dir.startsWith(QLatin1String("/usr/local/")));
}

Outcome DownloadUpdater(const QUrl& url, const VersionDescription& description, int currentVersionNo,
                        const QByteArray& publicKey, const QString& targetPath,
                        const std::function<void(qint64 received, qint64 total)>& progress,
                        const std::atomic<bool>& cancel, const HttpSettings& settings)
{
    // Done before any check, so that an updater left by an earlier run isn't found at this path
    // after a refusal, a cancellation or a failed download.
    QFile::remove(targetPath);
    if (description.result != VersionCheck::Newer || description.versionNo <= currentVersionNo)
        return Outcome::refused(kNoHigherVersion);
    const HttpResult r = HttpGet(
        url, settings,
        [&](qint64 received, qint64 total) {
            if (progress)
                progress(received, total);
            return !cancel.load();
        },
        &cancel);
    // Tested before r.ok: a cancelled download also comes back as failed and would otherwise be
    // shown as a network error.
    if (cancel.load())
        return Outcome::nothingToDo();
    if (!r.ok)
        return Outcome::failed(QStringLiteral("网络错误或更新文件不存在！") + r.error);
    if (r.body.isEmpty())
        return Outcome::nothingToDo(QStringLiteral("暂无更新文件！"));
    // The signature is a short text, so it gets the text limits for size and pause; the connect
    // timeout and the https rule follow the caller's settings.
    HttpSettings signatureSettings = TextDownloadSettings();
    signatureSettings.connectTimeoutMs = settings.connectTimeoutMs;
    signatureSettings.httpsOnly = settings.httpsOnly;
    const HttpResult signature = HttpGet(SignatureUrl(url), signatureSettings, {}, &cancel);
    if (cancel.load())
        return Outcome::nothingToDo();
    if (!signature.ok || !VerifyReleaseSignature(r.body, signature.body, publicKey))
        return Outcome::refused(kUpdaterSignatureRefused);
    // toHex gives lower-case digits, hence the lower-casing of the published digest.
    const QByteArray digest = QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex();
    if (description.sha256.isEmpty() || digest != description.sha256.toLower().toLatin1())
        return Outcome::refused(kUpdaterDigestRefused);
    // QSaveFile writes beside the target and renames into place on commit:
    // a half-written file never sits at the updater's path.
    QSaveFile file(targetPath);
    // A short write, for example on a full disk, counts as a failure just like an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(r.body) != r.body.size()) {
        file.cancelWriting();
        return Outcome::failed(QStringLiteral("升级文件保存失败！") + file.errorString());
    }
    // The rights are set on the temporary file before commit, so the updater is never visible at
    // its final path without them.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        || !file.commit()) {
        file.cancelWriting();
        QFile::remove(targetPath);
        return Outcome::failed(QStringLiteral("升级文件保存失败！") + file.errorString());
    }
    return Outcome::ok();
}
