/*
 * Drives the online update dialog against a local TLS server whose releases are signed with a key
 * pair generated for the running test. The fixture points the global settings at that server, and
 * open() hands the dialog the public key plus hooks that record a browser call or a program end. A
 * release must be published with describe() before open(), which shows the window and waits for
 * its first check to report. The outcome of a download is read from App().noUpdatePending and the
 * file at App().facts.updaterPath. The last test covers the upgrade log window and sends the
 * server nothing.
 */
#include "core/state/app_state.h"
#include "support/local_http_server.h"
#include "support/signed_release.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/admin/online_update_windows.h"
#include "ui/master/master_prompts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class UpdateWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown restores these by index, so the order here and there must stay the same.
        saved_ = {App().settings.versionInfoUrl, App().settings.updaterUrl, App().facts.updaterPath};
        App().settings.versionInfoUrl = server.url("/clt.ini").toString();
        App().settings.updaterUrl = server.url("/cltupdate").toString();
        App().facts.updaterPath = dir.filePath("VltUpgrader");
        MasterPromptHandlers().info = [this](const QString& t) { messages << t; };
    }
    void TearDown() override
    {
        // The info handler captures this fixture, so it has to go before the fixture is destroyed.
        MasterPromptHandlers() = MasterPrompts{};
        App().settings.versionInfoUrl = saved_[0];
        App().settings.updaterUrl = saved_[1];
        App().facts.updaterPath = saved_[2];
        // Set to true rather than restored: a successful download leaves it false, and the global
        // state outlives the test.
        App().noUpdatePending = true;
    }
    void describe(const char* version, const QByteArray& updater, Signed updaterSignature = Signed::Good)
    {
        // The description itself is signed correctly in these tests; the updater's signature is
        // the one that varies.
        PublishRelease(server, key, QLatin1String(version), updater, Signed::Good, updaterSignature);
    }
    std::unique_ptr<OnlineUpdateDialog> open(const QString& programDir = QCoreApplication::applicationDirPath())
    {
        auto w = std::make_unique<OnlineUpdateDialog>();
        // The key, the directory and the hooks have to be in place before show(), since the check
        // that follows works with them.
        w->releaseKey = key.publicKey;
        w->programDir = programDir;
        w->openUrlHook = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        w->endProgramHook = [this] { ++programEnds; };
        // Shared: the window may report later checks after this returns.
        auto checked = std::make_shared<bool>(false);
        // Connected before show(), so that a check ending at once is not missed.
        QObject::connect(w.get(), &OnlineUpdateDialog::checked, [checked] { *checked = true; });
        w->show();
        EXPECT_TRUE(WaitUntil([&] { return *checked; }));
        return w;
    }
    static QString Text(OnlineUpdateDialog& w, const char* name) { return w.label(name)->text(); }

    ReleaseKeyPair key = GenerateReleaseKeyPair();
    LocalHttpServer server{LocalHttpServer::Transport::Tls};
    QTemporaryDir dir;
    QStringList saved_;
    QStringList messages, opened;
    int programEnds = 0;
};

} // namespace

TEST_F(UpdateWindows, TheThreeCheckResultsAsTheWindowShowsThem)
{
    // Version "2" counts as the installed one and "3" as newer; the updater's content plays no
    // part in the check.
    describe("2", "u");
    auto w = open();
    EXPECT_EQ(w->lastResult(), VersionCheck::Current);
    EXPECT_EQ(Text(*w, "LB_Msg"), "    当前已经是最新版本！");
    EXPECT_EQ(Text(*w, "LB_NewVer"), "最新版本：V8.1(Build2026121301)");
    EXPECT_FALSE(w->actionButton()->isEnabled());

    describe("3", "u");
    w = open();
    EXPECT_EQ(Text(*w, "LB_Msg"), "    发现新版本，请您及时升级......");
    EXPECT_EQ(Text(*w, "LB_Title"), "2026121301升级内容：");
    EXPECT_EQ(w->actionButton()->text(), "立即升级(&U)");
    EXPECT_TRUE(w->actionButton()->isEnabled());
    // "增加：" is bold, and the address in the text opens with the desktop's browser.
    QTextCursor c(w->content()->document());
    // charFormat() describes the character before the cursor, so position 1 gives the format of
    // the very first character.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    const QString all = w->content()->toPlainText();
    c.setPosition(int(all.indexOf("https://")) + 2);
    EXPECT_EQ(c.charFormat().anchorHref(), "https://www.veltrim.example/news");
    // Emitting the signal stands in for a mouse click; openUrlHook records the address and no
    // browser starts.
    emit w->content()->anchorClicked(QUrl(c.charFormat().anchorHref()));
    EXPECT_EQ(opened, QStringList({"https://www.veltrim.example/news"}));

    // Failing the version file is enough for the third result: the texts fall back to "unknown"
    // and the button offers another check.
    server.answer("/clt.ini", {404, "gone"});
    w = open();
    EXPECT_EQ(Text(*w, "LB_NewVer"), "最新版本：未知");
    EXPECT_EQ(Text(*w, "LB_Msg"), "    网络错误或更新文件不存在！");
    EXPECT_EQ(w->content()->toPlainText(), "未知");
    EXPECT_EQ(w->actionButton()->text(), "立即检测(&U)");
}

TEST_F(UpdateWindows, DownloadEndsTheProgramOnlyWithThePublishedUpdater)
{
    const QByteArray updater = QByteArray("#!/bin/sh\n").repeated(3000);
    // The description is valid, so the update is offered; the foreign key on the updater shows up
    // after the download, which is then deleted.
    describe("3", updater, Signed::ForeignKey);
    auto w = open();
    bool finished = false;
    QObject::connect(w.get(), &OnlineUpdateDialog::downloadFinished, [&] { finished = true; });
    w->actionButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(messages, QStringList({"升级文件签名无效，已删除！"}));
    EXPECT_FALSE(QFile::exists(App().facts.updaterPath));
    EXPECT_TRUE(App().noUpdatePending);
    EXPECT_EQ(programEnds, 0);

    describe("3", updater);
    w = open();
    // The second window replaced the first and with it the old connection, so the flag is reset
    // and connected again.
    finished = false;
    QObject::connect(w.get(), &OnlineUpdateDialog::downloadFinished, [&] { finished = true; });
    w->actionButton()->click();
    // No event loop has run since the click, so the window still shows the state set when the
    // download started.
    EXPECT_EQ(w->actionButton()->text(), "正在下载(&U)");
    // No closing while the download may run.
    w->close();
    // A download that has already ended may let the window close, hence the second condition.
    EXPECT_TRUE(w->isVisible() || finished);
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(App().noUpdatePending);
    QFile file(App().facts.updaterPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), updater);
}

// A program the package manager installed is updated by it: nothing is asked or downloaded.
TEST_F(UpdateWindows, APackageManagedProgramDownloadsNothing)
{
    describe("3", "u");
    auto w = open(QStringLiteral("/usr/bin"));
    EXPECT_EQ(Text(*w, "LB_Msg"), kUpdatedByPackageManager);
    EXPECT_FALSE(w->actionButton()->isEnabled());
    // Called directly, past the disabled button, to show that the methods themselves refuse to
    // start a request.
    w->actionPressed();
    w->check();
    // Lets the event loop turn, so that a request started by mistake would reach the server before
    // the count.
    QTest::qWait(50);
    EXPECT_EQ(server.requests("/clt.ini") + server.requests("/cltupdate"), 0);
    EXPECT_FALSE(QFile::exists(App().facts.updaterPath));
}

TEST_F(UpdateWindows, CancelLeavesNoUpdaterForTheExit)
{
    describe("3", QByteArray(100000, 'u'));
    // An answer that hangs keeps the download unfinished until the test cancels it.
    server.answer("/cltupdate", {200, "x", {}, HttpAnswer::Mode::Hang});
    auto w = open();
    w->actionButton()->click();
    // The flag already drops when the download starts, so cancelling has to set it back.
    EXPECT_FALSE(App().noUpdatePending);
    w->findChild<QPushButton*>("BitBtn2")->click();
    EXPECT_TRUE(App().noUpdatePending);
    EXPECT_FALSE(w->isVisible());
    // Gives a late write the chance to appear before the file is looked for.
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(App().facts.updaterPath));
}

TEST_F(UpdateWindows, UpgradeLogIsColouredAsItsRulesSay)
{
    TestDatabases dbs;
    // The window reads the log from the application directory, so the text has to be there before
    // it is created.
    QFile::copy(QStringLiteral(VELTRIM_SQL_DIR "/../TP_updatelog8.1.txt"), dbs.appDir() + "/TP_updatelog8.1.txt");
    UpdateLogWindow log;
    log.show();
    QTextDocument* doc = log.text()->document();
    ASSERT_TRUE(doc->toPlainText().contains("升级内容："));
    const auto formatAt = [&](int position) {
        QTextCursor c(doc);
        // One further, because charFormat() looks at the character before the cursor.
        c.setPosition(position + 1);
        return c.charFormat();
    };
    // 171 is the offset of "温馨提示" in the log text, as the next check confirms; text added ahead of
    // it moves this number.
    EXPECT_EQ(formatAt(171).foreground().color(), QColor(0x00, 0x80, 0x00));
    EXPECT_TRUE(doc->toPlainText().mid(171, 5).startsWith("温馨提示"));
    const int heading = int(doc->toPlainText().indexOf("26.12.13升级内容："));
    EXPECT_EQ(formatAt(heading).foreground().color(), QColor(Qt::red));
    // The heading has 13 characters, 8 for the date and 5 after it, so offset 12 is its closing
    // colon.
    EXPECT_EQ(formatAt(heading + 12).fontWeight(), QFont::Bold);
    const int release = int(doc->toPlainText().indexOf("收据打印V8.1正式版发布！"));
    EXPECT_EQ(formatAt(release).foreground().color(), QColor(0x80, 0x00, 0x00));
    QTest::keyClick(&log, Qt::Key_Escape);
    EXPECT_FALSE(log.isVisible());
}
