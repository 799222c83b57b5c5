/*
 * Drives the version check and the updater download against a local HTTP server, on which each
 * test registers its answers by path. CheckVersion fetches a JSON description and sorts it into
 * newer, current or undetermined against the installed number, 2 in these tests;
 * ParseVersionDescription is tested on bare text as well. Transfers that hang, break off or grow
 * too large must end as failures within a short time. DownloadUpdater may leave a file at the
 * target only when the bytes match the expected SHA-256 digest.
 */
#include "core/admin/online_update.h"
#include "core/db/error_log.h"
#include "support/local_http_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QCryptographicHash>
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
        // Qt allows one application object per process, so one that exists already is kept.
        if (!QCoreApplication::instance()) {
            // QCoreApplication holds on to argc and argv for its whole life, so they are static
            // like the application itself. The name is a writable array because argv takes char*,
            // not const char*.
            static int argc = 1;
            static char name[] = "core_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    // Shortens only the two timeouts and keeps the other values of TextDownloadSettings(), so the
    // tests run under the normal limits without long waits.
    static HttpSettings Quick()
    {
        HttpSettings s = TextDownloadSettings();
        s.connectTimeoutMs = 400;
        s.responseTimeoutMs = 400;
        return s;
    }
    // SHA-256 as 64 lower-case hex digits; toHex() never gives capitals.
    static QString Digest(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    static QByteArray Description(const char* version, const QString& sha256 = {})
    {
        // In the raw string \n stays a backslash and an n, which the JSON reader turns into a line
        // break. The two-argument arg() fills both places in one pass, so text in the version
        // cannot be taken for the %2 marker.
        return QStringLiteral(R"({"version":"%1","title":"2026121301","content":"增加：\n统计图表\n","sha256":"%2"})")
            .arg(QLatin1String(version), sha256)
            .toUtf8();
    }
    LocalHttpServer server;
};

} // namespace

TEST_F(OnlineUpdate, TheThreeCheckResults)
{
    server.answer("/new", {200, Description("3")});
    server.answer("/same", {200, Description("2")});
    server.answer("/moved", {302, {}, "Location: /new\r\n"});
    server.answer("/text", {200, "hello"});
    server.answer("/broken", {200, "{\"version\": oops"});
    server.answer("/word", {200, R"({"version":"abc","title":"1","content":"x"})"});
    // /moved is newer only if the redirect to /new is followed. /missing has no answer registered,
    // so there the fetch itself fails, while /text, /broken and /word arrive but give no usable
    // version.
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
        const VersionDescription d = CheckVersion(server.url(c.path), 2, log, Quick());
        EXPECT_EQ(d.result, c.result) << c.path;
    }
    // The failures went to the log the caller gave: a fetch that failed, and
    // descriptions that could not be read.
    QFile file(log.pathOf(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The log is read as UTF-16, two bytes to a unit, hence the halved size. The code fields are
    // searched with their full-width colon.
    const QString lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // /missing accounts for the one failed fetch. /text and /broken are not JSON, whereas /word is
    // valid JSON whose version is no number; two U_10000 lines are expected for the three.
    EXPECT_EQ(lines.count(QStringLiteral("code：W_10001")), 1) << lines.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("code：U_10000")), 2) << lines.toStdString();
    const VersionDescription d = CheckVersion(server.url("/new"), 2, log, Quick());
    EXPECT_EQ(d.title, "2026121301");
    EXPECT_TRUE(d.content.startsWith("增加："));
}

TEST_F(OnlineUpdate, HangingDroppedAndHugeAnswersFailWithoutWaitingLong)
{
    // Three ways to fail: no end within the 400 ms timeout, a connection cut in the middle of the
    // body, and a complete body of 2 << 20 = 2097152 bytes that must fail for its size alone.
    server.answer("/hang", {200, "x", {}, HttpAnswer::Mode::Hang});
    server.answer("/drop", {200, QByteArray(4000, 'a'), {}, HttpAnswer::Mode::DropMidBody});
    server.answer("/huge", {200, QByteArray(2 << 20, 'v')});
    for (const char* path : {"/hang", "/drop", "/huge"}) {
        QElapsedTimer clock;
        clock.start();
        const HttpResult r = HttpGet(server.url(path), Quick());
        EXPECT_FALSE(r.ok) << path;
        EXPECT_FALSE(r.error.isEmpty()) << path;
        // The bound lies far above the 400 ms timeouts, so a slow machine passes, while a request
        // that really waits for the hanging server does not.
        EXPECT_LT(clock.elapsed(), 5000) << path;
    }
    const FetchedText fetched = FetchText(server.url("/hang"), ErrorLog(), Quick());
    EXPECT_EQ(fetched.outcome.kind(), Outcome::Kind::Failed);
    EXPECT_FALSE(fetched.outcome.message().isEmpty()) << "the reason goes with the failure";
    EXPECT_EQ(fetched.text, QString());
}

TEST_F(OnlineUpdate, UpdaterIsKeptOnlyWithTheRightDigest)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("VltUpgrader");
    const QByteArray updater = QByteArray("#!/bin/sh\necho updated\n").repeated(500);
    server.answer("/updater", {200, updater});
    server.answer("/empty", {200, {}});
    std::atomic<bool> cancel{false};
    qint64 lastTotal = 0;
    // Keeps only the total of the latest report, which is compared with the size of the body after
    // the successful download.
    const auto progress = [&](qint64, qint64 total) { lastTotal = total; };

    // A wrong or missing digest: nothing is left behind.
    Outcome o = DownloadUpdater(server.url("/updater"), Digest("other"), target, progress, cancel);
    EXPECT_EQ(o.kind(), Outcome::Kind::Refused);
    EXPECT_EQ(o.message(), kUpdaterDigestRefused);
    EXPECT_EQ(DownloadUpdater(server.url("/updater"), {}, target, progress, cancel).kind(), Outcome::Kind::Refused);
    // Listing the folder, instead of asking for the target alone, also catches a partial file left
    // under another name.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The right digest: in place, whole, for its owner only.
    o = DownloadUpdater(server.url("/updater"), Digest(updater).toUpper(), target, progress, cancel);
    // The digest was passed in capitals while Digest() gives small letters, so success here means
    // that case does not count in the comparison.
    ASSERT_TRUE(o.isOk()) << o.message().toStdString();
    EXPECT_EQ(lastTotal, updater.size());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), updater);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // permissions() also reports flags for the current user, so the owner's and the others' bits
    // are masked out and compared separately.
    EXPECT_EQ(file.permissions() & owner, owner);
    EXPECT_EQ(file.permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"VltUpgrader"}));

    // A new attempt first removes the old file; an empty answer and a cancelled run leave none.
    o = DownloadUpdater(server.url("/empty"), Digest({}), target, progress, cancel);
    // Digest({}) is the correct digest of an empty body, so this answer comes from the emptiness
    // and not from a mismatch. The target still existed from the successful run, which makes its
    // absence below proof of the removal.
    EXPECT_EQ(o.kind(), Outcome::Kind::NothingToDo);
    EXPECT_EQ(o.message(), "暂无更新文件！");
    EXPECT_FALSE(QFile::exists(target));
    cancel = true;
    EXPECT_EQ(DownloadUpdater(server.url("/updater"), Digest(updater), target, progress, cancel).kind(),
              Outcome::Kind::NothingToDo);
    EXPECT_FALSE(QFile::exists(target));
    // Cleared so that the last call meets the missing path and ends as Failed, not as another
    // cancelled run.
    cancel = false;
    o = DownloadUpdater(server.url("/gone"), Digest(updater), target, progress, cancel);
    EXPECT_EQ(o.kind(), Outcome::Kind::Failed);
    EXPECT_TRUE(o.message().startsWith("网络错误或更新文件不存在！"));
}

// The version is a whole number, written as text or as a JSON number.
TEST_F(OnlineUpdate, AVersionIsAWholeNumberAsTextOrAsNumber)
{
    // The version goes into the JSON as it stands, quotes included. Blanks around the digits are
    // ignored for the comparison but kept in the shown text. 3.5 is not cut down to 3, which would
    // count as newer than 2, and 1e40 is beyond an integer; such values leave the shown version
    // empty.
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
