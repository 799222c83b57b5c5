/*
 * Runs the update check and the updater download against local web servers, from the signed
 * description to the file on disk. A test publishes a description or an updater with a signature
 * from a key pair made for that test, passes the public half to CheckVersion, and hands the
 * description it returns to DownloadUpdater. The order matters: the download judges version and
 * digest by that description, and a path serves whatever was published on it last. The last three
 * tests call the path check, the signature functions and the description parser directly, without
 * asking a server.
 */
#include "core/admin/online_update.h"
#include "core/db/error_log.h"
#include "support/local_http_server.h"
#include "support/signed_release.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Qt's networking wants an application object on the thread.
class OnlineUpdate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
            // these are static like the object itself. As plain locals they would be gone once
            // this function returns.
            static int argc = 1;
            static char name[] = "core_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    static HttpSettings Quick()
    {
        // Starts from the settings of a text download and shortens just the two waits, so a server
        // that never finishes costs a test about 400 ms per wait.
        HttpSettings s = TextDownloadSettings();
        s.connectTimeoutMs = 400;
        s.responseTimeoutMs = 400;
        return s;
    }
    static QByteArray Description(const char* version, const QString& sha256 = {})
    {
        // In the raw string \n stays a backslash and an n, which JSON reads as a line break. The
        // version goes in as quoted text. The digest is empty unless given, which is enough for
        // tests that stop at the check.
        return QStringLiteral(R"({"version":"%1","title":"2026121301","content":"增加：\n统计图表\n","sha256":"%2"})")
            .arg(QLatin1String(version), sha256)
            .toUtf8();
    }
    // A release as the maker publishes it (signed) at path.
    void serveSignedDescription(const QString& path, const QByteArray& body, Signed how = Signed::Good)
    {
        ServeSigned(server, path, body, key, how);
    }
    // An atomic cannot be copied, so DownloadUpdater works with this very object. A test that sets
    // it must clear it again before its next download, or that one counts as cancelled too.
    std::atomic<bool> cancel{false};
    static void NoProgress(qint64, qint64) {}
    // Fetches whatever the TLS server has at /cltupdate at that moment, so the outcome depends on
    // the last ServeSigned or PublishRelease. The running version defaults to 2, which makes a
    // release "3" higher and a release "1" lower.
    Outcome install(const VersionDescription& d, const QString& target, int current = 2)
    {
        return DownloadUpdater(server.url("/cltupdate"), d, current, key.publicKey, target, NoProgress, cancel);
    }

    // GoogleTest builds a new fixture for each test, so each has its own key pair. The code under
    // test gets publicKey as an argument and the built-in key plays no part in these calls.
    ReleaseKeyPair key = GenerateReleaseKeyPair();
    LocalHttpServer server{LocalHttpServer::Transport::Tls};
};

} // namespace

TEST_F(OnlineUpdate, TheThreeCheckResults)
{
    serveSignedDescription("/new", Description("3"));
    serveSignedDescription("/same", Description("2"));
    // Both the description and its .sig are redirected, so a check that starts at /moved can still
    // find a signature that fits the description of /new.
    server.answer("/moved", {302, {}, "Location: /new\r\n"});
    server.answer("/moved.sig", {302, {}, "Location: /new.sig\r\n"});
    // These three are properly signed, so what makes them undetermined is their content: no JSON,
    // broken JSON, and a version that is no number.
    serveSignedDescription("/text", "hello");
    serveSignedDescription("/broken", "{\"version\": oops");
    serveSignedDescription("/word", R"({"version":"abc","title":"1","content":"x"})");
    const struct {
        const char* path;
        VersionCheck result;
    } cases[] = {{"/new", VersionCheck::Newer},          {"/same", VersionCheck::Current},
                 {"/moved", VersionCheck::Newer},        {"/text", VersionCheck::Undetermined},
                 {"/broken", VersionCheck::Undetermined}, {"/word", VersionCheck::Undetermined},
                 {"/missing", VersionCheck::Undetermined}};
    QTemporaryDir folder;
    const ErrorLog log(folder.path());
    for (const auto& c : cases) {
        const VersionDescription d = CheckVersion(server.url(c.path), 2, key.publicKey, log, Quick());
        EXPECT_EQ(d.result, c.result) << c.path;
    }
    // The failures went to the log the caller gave: a fetch that failed, and
    // descriptions that could not be read.
    QFile file(log.pathOf(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The log is UTF-16, two bytes a unit, so a file of 200 bytes is read as 100 units. Read as
    // UTF-8, the full-width colon in the searched codes would not be found.
    const QString lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(lines.count(QStringLiteral("code：W_10001")), 1) << lines.toStdString();
    // Four of the seven checks end undetermined, but the expected lines add up to three: one
    // W_10001 and two U_10000. At least one of the four therefore leaves neither code in the log.
    EXPECT_EQ(lines.count(QStringLiteral("code：U_10000")), 2) << lines.toStdString();
    const VersionDescription d = CheckVersion(server.url("/new"), 2, key.publicKey, log, Quick());
    EXPECT_EQ(d.title, "2026121301");
    EXPECT_TRUE(d.content.startsWith("增加："));
}

TEST_F(OnlineUpdate, HangingDroppedAndHugeAnswersFailWithoutWaitingLong)
{
    server.answer("/hang", {200, "x", {}, HttpAnswer::Mode::Hang});
    server.answer("/drop", {200, QByteArray(4000, 'a'), {}, HttpAnswer::Mode::DropMidBody});
    // 2 << 20 is 2,097,152 bytes, so this answer is complete and well formed and has to fail for
    // its size.
    server.answer("/huge", {200, QByteArray(2 << 20, 'v')});
    for (const char* path : {"/hang", "/drop", "/huge"}) {
        QElapsedTimer clock;
        clock.start();
        const HttpResult r = HttpGet(server.url(path), Quick());
        EXPECT_FALSE(r.ok) << path;
        EXPECT_FALSE(r.error.isEmpty()) << path;
        // Far above the 400 ms waits of Quick(), so a slow machine passes while a request that
        // waits without a limit does not.
        EXPECT_LT(clock.elapsed(), 5000) << path;
    }
    const FetchedText fetched = FetchText(server.url("/hang"), ErrorLog(), Quick());
    EXPECT_EQ(fetched.outcome.kind(), Outcome::Kind::Failed);
    EXPECT_FALSE(fetched.outcome.message().isEmpty()) << "the reason goes with the failure";
    // The server had a body "x" to give, yet a failed fetch hands no text on, so a caller cannot
    // take part of an answer for the whole.
    EXPECT_EQ(fetched.text, QString());
}

TEST_F(OnlineUpdate, UpdaterIsKeptOnlyWithItsSignatureAndTheSignedDigest)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("VltUpgrader");
    // 23 bytes repeated 500 times make 11,500, the total the progress callback has to report
    // further down.
    const QByteArray updater = QByteArray("#!/bin/sh\necho updated\n").repeated(500);
    PublishRelease(server, key, "3", updater);
    QTemporaryDir logFolder;
    const ErrorLog log(logFolder.path());
    // This description is used for the whole test. Later steps replace what /cltupdate serves, but
    // the version and digest it is measured against stay those of this release.
    const VersionDescription release = CheckVersion(server.url("/clt.ini"), 2, key.publicKey, log, Quick());
    ASSERT_EQ(release.result, VersionCheck::Newer);
    qint64 lastTotal = 0;
    const auto progress = [&](qint64, qint64 total) { lastTotal = total; };

    // A missing, malformed or foreign signature, or a digest other than the
    // signed description's: refused, and nothing is left behind.
    const struct {
        Signed how;
        QByteArray served;
        const QString& message;
    } refusals[] = {{Signed::Missing, updater, kUpdaterSignatureRefused},
                    {Signed::Malformed, updater, kUpdaterSignatureRefused},
                    {Signed::ForeignKey, updater, kUpdaterSignatureRefused},
                    {Signed::Good, updater + "tail", kUpdaterDigestRefused}};
    for (const auto& r : refusals) {
        ServeSigned(server, "/cltupdate", r.served, key, r.how);
        const Outcome o = install(release, target);
        EXPECT_EQ(o.kind(), Outcome::Kind::Refused) << int(r.how);
        EXPECT_EQ(o.message(), r.message) << int(r.how);
        // QDir::Hidden is included so that a leftover temporary file with a leading dot would be
        // noticed as well.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << int(r.how);
    }

    // Signed and the digest the description signed: in place, whole, for its owner only.
    ServeSigned(server, "/cltupdate", updater, key, Signed::Good);
    // Called directly because install() passes NoProgress, and this run has to see the total.
    Outcome o = DownloadUpdater(server.url("/cltupdate"), release, 2, key.publicKey, target, progress, cancel);
    ASSERT_TRUE(o.isOk()) << o.message().toStdString();
    EXPECT_EQ(lastTotal, updater.size());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), updater);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Qt also reports the current user's rights as separate flags, so the value is masked before
    // comparing. Together the two checks demand read, write and execute for the owner and nothing
    // for group or others.
    EXPECT_EQ(file.permissions() & owner, owner);
    EXPECT_EQ(file.permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"VltUpgrader"}));
    file.close();

    // The same release is no update for a program that runs it already or a newer one.
    for (int running : {3, 4}) {
        // Version 3 is not higher than 3 or 4. The file installed above still exists when the
        // first round starts, so the refusal has to remove it too.
        o = install(release, target, running);
        EXPECT_EQ(o.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(o.message(), kNoHigherVersion);
        EXPECT_FALSE(QFile::exists(target));
    }

    // A new attempt first removes the old file; an empty answer and a cancelled run leave none.
    ASSERT_TRUE(install(release, target).isOk());
    ServeSigned(server, "/cltupdate", {}, key, Signed::Good);
    o = install(release, target);
    // An empty file cannot have the signed digest either, so the answer NothingToDo shows that
    // emptiness is decided before the digest is compared.
    EXPECT_EQ(o.kind(), Outcome::Kind::NothingToDo);
    EXPECT_EQ(o.message(), "暂无更新文件！");
    EXPECT_FALSE(QFile::exists(target));
    ServeSigned(server, "/cltupdate", updater, key, Signed::Good);
    // Set before the call, so the download finds itself cancelled from the start, although a good
    // updater is being served.
    cancel = true;
    EXPECT_EQ(install(release, target).kind(), Outcome::Kind::NothingToDo);
    EXPECT_FALSE(QFile::exists(target));
    cancel = false;
    o = DownloadUpdater(server.url("/gone"), release, 2, key.publicKey, target, progress, cancel);
    EXPECT_EQ(o.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(o.message().startsWith("网络错误或更新文件不存在！"));
}

// Five releases as a site might publish them; only the one signed with the
// program's key, over https, of a higher version is installed.
TEST_F(OnlineUpdate, OnlyASignedHigherReleaseOverHttpsInstalls)
{
    LocalHttpServer plain;
    const QByteArray updater = QByteArray("#!/bin/sh\necho from the maker\n").repeated(100);
    const struct {
        const char* name;
        LocalHttpServer* site;
        const char* version;
        Signed description;
        Signed updaterSignature;
        // Stands for two expectations at once: that the check says Newer, and that the download
        // succeeds and leaves the file.
        bool installs;
    } releases[] = {
        {"good", &server, "3", Signed::Good, Signed::Good, true},
        {"unsigned", &server, "3", Signed::Missing, Signed::Missing, false},
        {"foreign key", &server, "3", Signed::ForeignKey, Signed::ForeignKey, false},
        {"http", &plain, "3", Signed::Good, Signed::Good, false},
        {"downgrade", &server, "1", Signed::Good, Signed::Good, false},
    };
    for (const auto& r : releases) {
        QTemporaryDir dir;
        const QString target = dir.filePath("VltUpgrader");
        PublishRelease(*r.site, key, r.version, updater, r.description, r.updaterSignature);
        const ErrorLog log(dir.filePath("log"));
        const VersionDescription d = CheckVersion(r.site->url("/clt.ini"), 2, key.publicKey, log, Quick());
        // The window offers the download only for a newer release; try it regardless.
        const Outcome o = DownloadUpdater(r.site->url("/cltupdate"), d, 2, key.publicKey, target, NoProgress, cancel);
        EXPECT_EQ(d.result == VersionCheck::Newer, r.installs) << r.name;
        EXPECT_EQ(o.isOk(), r.installs) << r.name << ": " << o.message().toStdString();
        EXPECT_EQ(QFile::exists(target), r.installs) << r.name;
    }
    // Nothing of the http release was even asked for.
    EXPECT_EQ(plain.requests("/clt.ini") + plain.requests("/cltupdate"), 0);
}

// A description whose signature fails offers nothing and says why in the log.
TEST_F(OnlineUpdate, AnUnverifiedDescriptionIsUndetermined)
{
    QTemporaryDir folder;
    const ErrorLog log(folder.path());
    for (const Signed how : {Signed::Missing, Signed::Malformed, Signed::ForeignKey}) {
        // Version 9 would be newer than 2 if the signature were accepted, so Undetermined can only
        // come from the signature.
        serveSignedDescription("/clt.ini", Description("9"), how);
        EXPECT_EQ(CheckVersion(server.url("/clt.ini"), 2, key.publicKey, log, Quick()).result,
                  VersionCheck::Undetermined)
            << int(how);
    }
    // A description signed for another one does not pass either.
    server.answer("/clt.ini", {200, Description("9")});
    // The signature is genuine and from the right key, but it covers the text with version 3 while
    // version 9 is served.
    server.answer("/clt.ini.sig", {200, SignRelease(Description("3"), key.secretKey)});
    EXPECT_EQ(CheckVersion(server.url("/clt.ini"), 2, key.publicKey, log, Quick()).result, VersionCheck::Undetermined);
    QFile file(log.pathOf(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // Three bad signatures from the loop and the swapped one make four lines.
    EXPECT_EQ(lines.count(QStringLiteral("版本说明签名无效")), 4) << lines.toStdString();
}

// https only: an http address, or an https address redirecting to http, is refused unasked.
TEST_F(OnlineUpdate, HttpAndRedirectsToHttpAreRefused)
{
    LocalHttpServer plain;
    plain.answer("/clt.ini", {200, Description("3")});
    server.answer("/to-http", {302, {}, "Location: " + plain.url("/clt.ini").toEncoded() + "\r\n"});
    // The first address is refused as given. The second starts as https and has to be refused at
    // the redirect, with the same message.
    for (const QUrl& url : {plain.url("/clt.ini"), server.url("/to-http")}) {
        const HttpResult r = HttpGet(url, Quick());
        EXPECT_FALSE(r.ok) << url.toString().toStdString();
        EXPECT_TRUE(r.error.startsWith("只接受https地址")) << r.error.toStdString();
    }
    EXPECT_EQ(plain.requests("/clt.ini"), 0);
}

TEST(PackageManagerInstall, IsTheSystemsOwnTree)
{
    EXPECT_TRUE(UpdatedByPackageManager("/usr/bin"));
    // The path is resolved before it is judged: the two steps up from /usr/lib/veltrim lead to
    // /usr, which gives /usr/bin.
    EXPECT_TRUE(UpdatedByPackageManager("/usr/lib/veltrim/../../bin"));
    EXPECT_FALSE(UpdatedByPackageManager("/usr/local/bin"));
    EXPECT_FALSE(UpdatedByPackageManager("/opt/veltrim"));
    EXPECT_FALSE(UpdatedByPackageManager("/home/op/veltrim"));
    // Begins with the letters of /usr but is another directory, so a plain comparison of the first
    // characters would get this wrong.
    EXPECT_FALSE(UpdatedByPackageManager("/usrx/bin"));
}

TEST(ReleaseSignature, TheBuiltInKeyIsAKey)
{
    EXPECT_EQ(BuiltInReleaseKey().size(), 32);
    const ReleaseKeyPair pair = GenerateReleaseKeyPair();
    EXPECT_NE(BuiltInReleaseKey(), pair.publicKey);
    // A signature of the test key never verifies with the program's key.
    EXPECT_FALSE(VerifyReleaseSignature("x", SignRelease("x", pair.secretKey), BuiltInReleaseKey()));
    // The same text and signer as above, now with the matching key, which shows that the refusal
    // was due to the key and not to the form of the signature.
    EXPECT_TRUE(VerifyReleaseSignature("x", SignRelease("x", pair.secretKey), pair.publicKey));
}

// The version is a whole number, written as text or as a JSON number.
TEST_F(OnlineUpdate, AVersionIsAWholeNumberAsTextOrAsNumber)
{
    const struct {
        const char* version;
        VersionCheck result;
        const char* shown;
    } cases[] = {{"3", VersionCheck::Newer, "3"},
                 {"\"3\"", VersionCheck::Newer, "3"},
                 {" \" 2 \"", VersionCheck::Current, " 2 "},
                 {"2", VersionCheck::Current, "2"},
                 {"3.5", VersionCheck::Undetermined, ""},
                 {"1e40", VersionCheck::Undetermined, ""},
                 {"true", VersionCheck::Undetermined, ""},
                 {"null", VersionCheck::Undetermined, ""}};
    QTemporaryDir folder;
    const ErrorLog log(folder.path());
    for (const auto& c : cases) {
        const QString text = QStringLiteral(R"({"version":%1,"title":"t","content":"c"})").arg(QLatin1String(c.version));
        const VersionDescription d = ParseVersionDescription(text, 2, log);
        EXPECT_EQ(d.result, c.result) << c.version;
        EXPECT_EQ(d.version, QString::fromUtf8(c.shown)) << c.version;
    }
}
