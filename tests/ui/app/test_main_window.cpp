/*
 * Sends commands to the main window by name and checks which documents, boxes, logins and
 * shut-downs follow. ScriptedMainWindow overrides the steps that would block a test or reach
 * outside it, records them and returns prepared answers. The fixture registers plain labels as
 * pages and fills the global session, whose rights and codes decide whether a command runs. Tests
 * that show the window wait for its reloaded signal before they look at the result, since loading
 * ends through the event loop. The remaining tests check plain functions and tables: idle time,
 * status texts, caption and command layout.
 */
#include "core/auth/authority.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"
#include "ui/app/command_table.h"
#include "ui/app/document_area.h"
#include "ui/app/idle_lock.h"
#include "ui/app/main_window.h"
#include "ui/app/start_up.h"
#include "ui/app/status_panels.h"

#include <QDir>
#include <QLabel>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window with its boxes and dialogs answered by the test.
class ScriptedMainWindow : public MainWindow {
public:
    // The texts pile up until a test clears them, so a loop over several commands has to empty the
    // list each time.
    QStringList infos;
    QStringList questions;
    bool answer = true;
    int logins = 0;
    // The mode as the window passed it: the tests expect 2 for a change of operator and 3 for the
    // idle lock.
    int lastLoginMode = 0;
    // Set to false, it plays a login that did not succeed.
    bool loginSucceeds = true;
    int shutDowns = 0;
    // What openUrl answers; false plays a desktop that finds nothing to open the address with.
    bool opens = false;
    QList<QUrl> opened;

protected:
    bool openUrl(const QUrl& url) override
    {
        // Recorded before the answer, so a failed opening leaves its trace too.
        opened << url;
        return opens;
    }
    void showInfo(const QString& text) override { infos << text; }
    bool askQuestion(const QString& text) override
    {
        questions << text;
        return answer;
    }
    // The second parameter is not written, so the caller keeps the value it put there.
    bool runLogin(int mode, bool*) override
    {
        ++logins;
        lastLoginMode = mode;
        return loginSucceeds;
    }
    // Only counts, so the test process lives on and can check the call.
    void shutDown() override { ++shutDowns; }
};

// Made without a parent; the document area that shows the page takes it over.
QWidget* Page(const QString& text)
{
    return new QLabel(text);
}

class MainWindowTest : public ::testing::Test {
protected:
    TestDatabases dbs;
    // Declared after the databases, so it is destroyed before them and never outlives the data it
    // works on.
    ScriptedMainWindow window;

    void SetUp() override
    {
        // The session is global and may hold what an earlier test left, so name, rights and codes
        // are all set anew.
        App().session.operatorName = QStringLiteral("张三");
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        // Only these four captions can be opened; a command for another window has to say that it
        // is not available. The caption is captured by value because the creator runs long after
        // this loop.
        for (const QString& caption : {kWelcomeCaption, QStringLiteral("客户目录"), QStringLiteral("产品目录"),
                                       QStringLiteral("单据查询")})
            window.registerDocument(caption, [caption] { return Page(caption); });
    }
    // Leaves administrator rights, so the codes begin to count. They come as one string joined by
    // hyphens, such as "0100502-0101202".
    void asOperator(const QString& codes)
    {
        App().session.rightsClass = kOtherRights;
        App().session.authorityCodes = codes;
    }
    int tabCount() const { return window.documents()->tabBar()->count(); }
};

} // namespace

TEST_F(MainWindowTest, OperatorWithoutCodesIsRefusedWithTheModuleAndOperation)
{
    asOperator({});
    struct Case {
        const char* command;
        const char* area;
        const char* operation;
    };
    const Case cases[] = {{"B_B_CustomerList", "客户目录", "浏览"},
                          {"B_B_CustomerInput", "导入客户", "新增"},
                          {"B_T_Hfsj", "数据恢复", "新增"},
                          {"B_T_Yssj", "数据压缩", "新增"},
                          {"B_Y_NewYmx", "收据开单", "浏览"}};
    for (const Case& c : cases) {
        window.infos.clear();
        window.runCommand(QLatin1String(c.command));
        // ASSERT and not EXPECT, because the next line reads the first entry.
        ASSERT_EQ(window.infos.size(), 1) << c.command;
        EXPECT_EQ(window.infos[0], QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->")
                                       + QString::fromUtf8(c.area) + QStringLiteral("中添加【") + QString::fromUtf8(c.operation)
                                       + QStringLiteral("】权限！"));
    }
    EXPECT_EQ(window.documents()->documentCount(), 0);

    window.infos.clear();
    // The system settings depend on the administrator's rights and not on a code, so the refusal
    // has a text of its own that names no module.
    window.runCommand("B_S_SysSet");
    EXPECT_EQ(window.infos, QStringList{AdministratorRefusalText()});
}

TEST_F(MainWindowTest, OperatorWithTheCodeOpensOneWindowPerCaption)
{
    // Between them the two codes open the customer list and the bill query; the goods list has
    // none and is refused below.
    asOperator("0100502-0101202");
    window.runCommand("B_B_CustomerList");
    // The second run must find the open window by its caption and not make another: one caption,
    // one tab.
    window.runCommand("B_B_CustomerList");
    EXPECT_TRUE(window.infos.isEmpty());
    EXPECT_EQ(window.documents()->captions(), QStringList{"客户目录"});
    EXPECT_EQ(tabCount(), 1);
    window.runCommand("B_Y_BillCx");
    window.runCommand("B_B_GoodsList");
    EXPECT_EQ(window.documents()->documentCount(), 2);
    ASSERT_EQ(window.infos.size(), 1); // goods list refused
    // The bill query was opened last, so this run has to bring the existing customer list back to
    // the front, with its tab.
    window.runCommand("B_B_CustomerList");
    EXPECT_EQ(window.documents()->activeCaption(), QStringLiteral("客户目录"));
    EXPECT_EQ(window.documents()->tabBar()->tabText(window.documents()->tabBar()->currentIndex()), QStringLiteral("客户目录"));
}

TEST_F(MainWindowTest, ClosingAWindowRemovesItsTabAndCloseAllKeepsTheWelcomePage)
{
    window.openDocument(kWelcomeCaption);
    window.runCommand("B_B_CustomerList");
    window.runCommand("B_B_GoodsList");
    window.runCommand("B_Y_BillCx");
    EXPECT_EQ(tabCount(), 4);

    // A no must leave all four windows, the welcome page included.
    window.answer = false;
    window.runCommand("B_C_Qbgb");
    EXPECT_EQ(window.questions, QStringList{"是否确定全部关闭当前子窗口？"});
    EXPECT_EQ(window.documents()->documentCount(), 4);

    window.answer = true;
    window.runCommand("B_C_Qbgb");
    // Closing is finished through the event loop, so it gets a moment before the rest is counted.
    QTest::qWait(50);
    EXPECT_EQ(window.documents()->captions(), QStringList{kWelcomeCaption});
    EXPECT_EQ(tabCount(), 1);
    // The welcome page's tab has no close button and ignores a close request.
    emit window.documents()->tabBar()->tabCloseRequested(0);
    // Gives a close that should not happen the time to take effect; checked at once, the test
    // could pass too early.
    QTest::qWait(50);
    EXPECT_EQ(window.documents()->documentCount(), 1);
}

TEST_F(MainWindowTest, MinimiseAllSelectsTheWelcomePage)
{
    window.openDocument(kWelcomeCaption);
    window.runCommand("B_B_CustomerList");
    window.runCommand("B_C_Qbzxh");
    EXPECT_EQ(window.documents()->activeCaption(), kWelcomeCaption);
    // One comparison covers both sides: the welcome page must not be minimised, and each other
    // window must be.
    for (QMdiSubWindow* w : window.documents()->mdiArea()->subWindowList())
        EXPECT_EQ(w->isMinimized(), w->windowTitle() != kWelcomeCaption);
}

TEST_F(MainWindowTest, MissingWindowsSayTheyAreNotYetAvailable)
{
    // The session has administrator rights, so the command gets past the authority test and fails
    // only for want of a registered page.
    window.runCommand("B_B_StaffList");
    EXPECT_EQ(window.infos, QStringList{MainWindow::NotYetAvailableText("员工目录")});
    EXPECT_EQ(window.documents()->documentCount(), 0);
}

TEST_F(MainWindowTest, ChangeOfOperatorOnlyWithTheWelcomePageAlone)
{
    window.openDocument(kWelcomeCaption);
    window.runCommand("B_B_CustomerList");
    window.runCommand("B_S_ChangeOP");
    EXPECT_EQ(window.infos, QStringList{"请先关闭除【导航窗口】外的所有子窗口！"});
    // The refusal has to come before the login is even shown.
    EXPECT_EQ(window.logins, 0);

    window.documents()->closeAllButWelcome();
    QTest::qWait(50);
    window.runCommand("B_S_ChangeOP");
    EXPECT_EQ(window.logins, 1);
    EXPECT_EQ(window.lastLoginMode, 2);
    // The successful login asks for the state to be loaded again for the new operator.
    EXPECT_TRUE(window.reloadFlag());
}

TEST_F(MainWindowTest, ExitAsksAndNoKeepsRunning)
{
    window.answer = false;
    window.close();
    EXPECT_EQ(window.questions, QStringList{"是否确定退出系统？"});
    EXPECT_EQ(window.shutDowns, 0);
    // A declined exit must leave the idle lock at work, or the window would stay open without ever
    // locking.
    EXPECT_TRUE(window.lockTimer().isActive());
    window.answer = true;
    window.runCommand("B_S_Close2");
    EXPECT_EQ(window.shutDowns, 1);
}

TEST(IdleLock, DecidesByMinutesAndRestingSeconds)
{
    struct Case {
        int minutes;
        qint64 seconds;
        bool locks;
    };
    // The limit itself already locks: one minute is 60 seconds, so 59 does not lock and 60 does;
    // ten minutes turn at 600. Zero or negative minutes switch the lock off, however long the
    // rest.
    const Case cases[] = {{0, 100000, false}, {-3, 100000, false}, {1, 59, false},
                          {1, 60, true},      {10, 599, false},     {10, 600, true}};
    for (const Case& c : cases)
        EXPECT_EQ(ShouldLock(c.minutes, c.seconds), c.locks) << c.minutes << " " << c.seconds;
}

TEST_F(MainWindowTest, IdleTimerLocksThroughTheLoginInLockMode)
{
    qint64 idle = 30;
    // The source reads the variable by reference, so each later assignment changes what the window
    // sees, without any real waiting.
    window.idleMonitor().setSource([&] { return idle; });
    App().session.idleMinutes = 1;
    // Called directly, so the test does not depend on when the timer ticks. With a limit of one
    // minute, 30 seconds are too few and the 61 below are enough.
    window.checkIdle();
    EXPECT_EQ(window.logins, 0);
    idle = 61;
    window.loginSucceeds = false;
    window.checkIdle();
    EXPECT_EQ(window.logins, 1);
    EXPECT_EQ(window.lastLoginMode, 3);
    // The idle time is still 61 seconds; only the limit of 0 keeps a second login from opening.
    App().session.idleMinutes = 0;
    window.checkIdle();
    EXPECT_EQ(window.logins, 1);
}

TEST(StatusPanels, TextsOnTheFourteenthOfMarch2022)
{
    // A fixed date keeps the text the same on any day. The lunar date differs from the calendar
    // date, the twelfth of the second month against 14 March, so a mix-up of the two would show.
    const QStringList t = StatusPanelTexts(QDate(2022, 3, 14), "/opt/veltrim", "张三", "管理员权限",
                                           "https://www.veltrim.example");
    EXPECT_EQ(t, (QStringList{"就绪", "安装目录：/opt/veltrim", "今天是：2022-03-14 星期一 壬寅年(虎) 二月十二",
                              "张三[管理员权限]", "官方网站：https://www.veltrim.example"}));
}

TEST(MainCaption, BlankSoftNameKeepsTheProductTitle)
{
    // Three spaces count as no name: title and version are then joined. A real name replaces both,
    // and the version is dropped.
    EXPECT_EQ(MainWindow::MainCaption("   ", "Veltrim通用收据打印软件", "8.1"), QStringLiteral("Veltrim通用收据打印软件8.1"));
    EXPECT_EQ(MainWindow::MainCaption("宏达收据", "Veltrim通用收据打印软件", "8.1"), QStringLiteral("宏达收据"));
}

TEST(CommandTable, EveryRibbonAndMenuEntryIsACommand)
{
    for (const RibbonTab& tab : RibbonLayout())
        for (const QStringList& group : tab.groups)
            for (const QString& name : group)
                EXPECT_NE(FindCommandByName(name), nullptr) << name.toStdString();
    // The menu layout may hold empty names, which stand for no command and are passed over.
    for (const QString& name : ApplicationMenuLayout())
        if (!name.isEmpty()) {
            EXPECT_NE(FindCommandByName(name), nullptr) << name.toStdString();
        }
}

TEST_F(MainWindowTest, ReloadLoadsTheStateAndFillsTheStatusBar)
{
    // Written before show(), because showing the window starts the loading that reads it. Only the
    // blank name makes the title below fall back to product and version.
    dbs.execData("update xt_accountset set cfgvalues='   ' where cfgkey='softname'");
    bool done = false;
    // Connected before show(), so the signal cannot be missed.
    QObject::connect(&window, &MainWindow::reloaded, [&] { done = true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Veltrim通用收据打印软件8.1"));
    // Panels count from 0, so this is the fourth one, with operator and rights.
    EXPECT_EQ(window.statusPanels()->text(3), QStringLiteral("张三[管理员权限]"));
    EXPECT_TRUE(window.lockTimer().isActive());
    EXPECT_TRUE(window.isEnabled());
    // The test opened nothing: the welcome page comes up by itself with the loading.
    EXPECT_EQ(window.documents()->captions(), QStringList{kWelcomeCaption});
    window.grab().save("/tmp/veltrim_main_window.png");
}

#include "ui/app/shell_dialogs.h"
#include "ui/app/welcome_page.h"
#include "ui/common/wait_window.h"
#include "ui/common/ui_texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {
// Copies the shipped welcome page into the test's program folder.
void CopyNavigator(const QString& appDir)
{
    const QString from = QStringLiteral(VELTRIM_SQL_DIR "/../Navigator");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path relative to the source keeps the subfolders, so links between the page's files
        // still hold.
        const QString target = appDir + "/Navigator/" + QDir(from).relativeFilePath(file);
        // QFile::copy creates no folders and would fail without this.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}
} // namespace

TEST(MainWindowShell, WelcomePageLinksRunCommandsWithTheirAuthorityTest)
{
    TestDatabases dbs;
    // Copied before the window is shown, as the welcome page is loaded from the program folder.
    CopyNavigator(dbs.appDir());
    App().session.operatorName = QStringLiteral("李四");
    App().session.rightsClass = kOtherRights;
    App().session.authorityCodes.clear();
    ScriptedMainWindow window;
    RegisterShellDialogs(window);
    bool done = false;
    QObject::connect(&window, &MainWindow::reloaded, [&] { done = true; });
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    auto* welcome = qobject_cast<WelcomePage*>(window.documents()->document(kWelcomeCaption));
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return welcome->isLoaded(); }, 5000));
    // Sent as a click on the page's link would send it. Going by caption must not get round the
    // authority test: this operator has no codes and is refused.
    emit welcome->commandRequested(QStringLiteral("单据查询"));
    ASSERT_EQ(window.infos.size(), 1);
    EXPECT_TRUE(window.infos[0].contains(QStringLiteral("单据查询中添加【浏览】权限")));
    // Just the welcome page; the refused document was not opened.
    EXPECT_EQ(window.documents()->documentCount(), 1);
    window.grab().save("/tmp/veltrim_main_welcome.png");

    ShowWait(&window, kLoadingText);
    SharedWaitWindow()->grab().save("/tmp/veltrim_wait_window.png");
    HideWait(&window);
}

TEST_F(MainWindowTest, DesktopOpenersSayWhenNothingCouldOpenThePath)
{
    App().settings.webSite = QStringLiteral("https://www.example.com");
    // Paths have to appear in the message with the separators of the platform, the web address as
    // it is stored.
    const struct {
        const char* command;
        QString shown;
    } cases[] = {
        {"B_T_Azml", QDir::toNativeSeparators(App().facts.appDir)},
        {"B_T_Cwrz", QDir::toNativeSeparators(App().facts.appDir + "/ErrorLog")},
        {"B_M_Zswj", QDir::toNativeSeparators(App().facts.appDir + "/自述文件.txt")},
        {"B_M_URL", QStringLiteral("https://www.example.com")},
    };
    for (const bool opens : {true, false}) {
        window.opens = opens;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (opens ? " opens" : " fails"));
            window.infos.clear();
            window.opened.clear();
            window.runCommand(c.command);
            // One attempt for each command, whether it works or not; a failure is told, not tried
            // again.
            ASSERT_EQ(window.opened.size(), 1);
            if (opens)
                EXPECT_TRUE(window.infos.isEmpty());
            else
                EXPECT_EQ(window.infos, QStringList{MainWindow::OpenFailedText(c.shown)});
        }
    }
}

TEST_F(MainWindowTest, EveryCommandOfTheProgramOpensOrRunsSomething)
{
    // The program's own registrations: no command is left answering "功能尚未开放".
    ScriptedMainWindow program;
    // Registered in a window of its own, because the fixture's window already has label pages that
    // would hide a missing registration.
    RegisterProgramCommands(program);
    QStringList missing;
    // A command counts as covered if it has a handler, or if it is of the Tab kind and a document
    // is registered under its caption. The gaps are collected first, so a failure names them all
    // at once.
    for (const Command& command : MainCommands())
        if (!program.hasHandler(command.name)
            && !(command.kind == CommandKind::Tab && program.hasDocument(command.caption)))
            missing << command.name + " " + command.caption;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

#include "ui/admin/system_settings_dialog.h"

#include <QApplication>
#include <QTimer>

TEST_F(MainWindowTest, SavedSystemSettingsLeaveTheWelcomePageATabBehindTheActiveWindow)
{
    RegisterSystemSettings(window);
    int reloads = 0;
    QObject::connect(&window, &MainWindow::reloaded, [&] { ++reloads; });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 5000));
    window.runCommand("B_Y_BillCx");
    ASSERT_EQ(window.documents()->activeCaption(), QStringLiteral("单据查询"));

    // The dialog opens modally; it is saved as it stands once it has loaded.
    bool saved = false;
    QTimer press;
    // runCommand() below does not return while the modal dialog is open, so the saving has to come
    // from a timer that ticks inside the dialog's own loop.
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<SystemSettingsDialog*>(QApplication::activeModalWidget());
        if (dialog && !dialog->busy() && !saved) {
            // Set before save(), so a tick that arrives while the saving still runs cannot start
            // it again.
            saved = true;
            dialog->save();
        }
    });
    press.start(20);
    window.runCommand("B_S_SysSet");
    press.stop();
    ASSERT_TRUE(saved);
    // The first reload came with show(); the second one follows from the saved settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 2; }, 5000));
    QTest::qWait(50);

    EXPECT_TRUE(window.reloadFlag());
    EXPECT_EQ(window.documents()->activeCaption(), QStringLiteral("单据查询"));
    QWidget* welcome = window.documents()->document(kWelcomeCaption);
    ASSERT_NE(welcome, nullptr);
    // The page has to be inside the area again, not left as a window of its own on the desktop.
    EXPECT_FALSE(welcome->isWindow());
    // Nothing stands in front of the active window.
    const QList<QMdiSubWindow*> stacked = window.documents()->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists from the bottom up, so the last entry is the window in front.
    ASSERT_EQ(stacked.size(), 2);
    EXPECT_EQ(stacked.last()->windowTitle(), QStringLiteral("单据查询"));
    EXPECT_TRUE(stacked.last()->isMaximized());
    EXPECT_EQ(tabCount(), 2);
}
