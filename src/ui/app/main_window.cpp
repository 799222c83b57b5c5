/*
 * Turns a table of commands into actions and sends each trigger through runCommand, which tests
 * the operator's rights, then runs a handler, opens a document window or says that the function is
 * not available. The first show starts reload, which reads the settings in a task, changes the
 * application state on the UI thread and ends in applyLoadedState, where the idle-lock timer
 * starts. A successful change of operator or unlock goes through the same reload, with reloadFlag_
 * set to leave out the first-time steps. A close request is refused as an event and, once agreed
 * to, handed to shutDown.
 */
#include "ui/app/main_window.h"

#include "core/common/private_files.h"
#include "core/state/app_state.h"
#include "core/state/settings.h"
#include "ui/app/command_icons.h"
#include "ui/app/command_table.h"
#include "ui/app/document_area.h"
#include "ui/app/idle_lock.h"
#include "ui/app/ribbon.h"
#include "ui/app/shutdown.h"
#include "ui/app/status_panels.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/common/wait_window.h"
#include "ui/common/ui_texts.h"
#include "ui/common/main_client_size.h"

#include <QAction>
#include <exception>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

QString FindDesktopCalculator()
{
    // The first program found on the search path wins, so the order is a preference: with both
    // kcalc and xcalc installed, kcalc is returned.
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrm_Main"));
    setMinimumSize(835, 500);
    const AppState& s = App();
    setWindowTitle(MainCaption(s.settings.softName, s.facts.productTitle, s.facts.versionText()));

    // The ribbon takes actions_ in its constructor, so the actions must be made before it.
    buildActions();
    ribbon_ = new Ribbon(actions_, this);
    documents_ = new DocumentArea(this);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ribbon_);
    // Stretch 1 here against 0 for the ribbon gives the document area the extra height when the
    // window grows.
    column->addWidget(documents_, 1);
    setCentralWidget(central);

    status_ = new StatusPanels(this);
    statusBar()->addWidget(status_, 1);
    connect(status_, &StatusPanels::installFolderClicked, this, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(App().facts.appDir));
    });
    connect(status_, &StatusPanels::webSiteClicked, this, [] { QDesktopServices::openUrl(QUrl(App().settings.webSite)); });

    idle_ = new IdleMonitor(this);
    // With ten seconds between tests, the lock can come up to about that long after the limit is
    // reached. The timer is not started here but in applyLoadedState.
    lockTimer_.setInterval(10000);
    connect(&lockTimer_, &QTimer::timeout, this, &MainWindow::checkIdle);

    registerShellCommands();
    resize(1200, 800);
}

MainWindow::~MainWindow() = default;

QString MainWindow::MainCaption(const QString& softName, const QString& productTitle, const QString& versionText)
{
    // A name of nothing but blanks counts as not configured; any other name is returned untrimmed.
    // The version text follows the title directly, so a separator has to come with one of the two.
    return softName.trimmed().isEmpty() ? productTitle + versionText : softName;
}

QString MainWindow::NotYetAvailableText(const QString& caption)
{
    return QStringLiteral("【") + caption + QStringLiteral("】功能尚未开放，敬请期待！");
}

void MainWindow::buildActions()
{
    for (const Command& c : MainCommands()) {
        auto* a = new QAction(CommandIcon(c.name), c.caption, this);
        a->setObjectName(c.name);
        connect(a, &QAction::triggered, this, [this, name = c.name] { runCommand(name); });
        actions_.insert(c.name, a);
        // A shortcut works through a widget its action belongs to. Adding the action to the window
        // itself keeps that from depending on where the ribbon shows it.
        addAction(a);
    }
    // The application-wide context lets F12 lock while another non-modal window of the program is
    // active. value() gives null for an unknown name, so the command table must contain B_S_Lock.
    actions_.value(QStringLiteral("B_S_Lock"))->setShortcut(Qt::Key_F12);
    actions_.value(QStringLiteral("B_S_Lock"))->setShortcutContext(Qt::ApplicationShortcut);
}

void MainWindow::registerDocument(const QString& caption, WindowFactory factory)
{
    // An earlier factory for the same caption is replaced, so the last registration counts.
    documentFactories_.insert(caption, std::move(factory));
}

void MainWindow::registerHandler(const QString& commandName, std::function<void()> handler)
{
    handlers_.insert(commandName, std::move(handler));
}

bool MainWindow::hasHandler(const QString& commandName) const
{
    return handlers_.contains(commandName);
}

void MainWindow::runCommandByCaption(const QString& caption)
{
    if (const Command* c = FindCommandByCaption(caption))
        runCommand(c->name);
}

void MainWindow::runCommand(const QString& name, const WindowFactory& window)
{
    const Command* command = FindCommandByName(name);
    if (!command)
        return;
    // The rights test comes before the handler and document lookups, so neither runs for an
    // operator it refuses. The rights are asked for at each run, not kept from an earlier one.
    const Outcome allowed = CheckCommand(*command, OperatorRights::current());
    if (!allowed.isOk()) {
        showInfo(allowed.message());
        return;
    }
    // A handler goes before the command's kind: a Tab command with a registered handler runs that
    // and opens no document from here. An unregistered name gives an empty function, which tests
    // false.
    if (auto handler = handlers_.value(name)) {
        handler();
        return;
    }
    if (command->kind == CommandKind::Tab) {
        openDocument(command->caption, window);
        return;
    }
    showInfo(NotYetAvailableText(command->caption));
}

void MainWindow::openDocument(const QString& caption, const WindowFactory& window)
{
    // When the document is already open, no factory is called, so a window passed in for one
    // purpose has no effect then.
    if (documents_->openOrActivate(caption))
        return;
    const WindowFactory factory = window ? window : documentFactories_.value(caption);
    if (!factory) {
        showInfo(NotYetAvailableText(caption));
        return;
    }
    // A factory may return null to open nothing, and no message is shown here in that case.
    QWidget* document = factory();
    if (!document)
        return;
    document->setWindowTitle(caption);
    documents_->addDocument(document);
}

void MainWindow::registerShellCommands()
{
    // The handlers below capture this helper by value, because the local is gone by the time they
    // run.
    const auto open = [this](const QString& path) { openOnDesktop(QUrl::fromLocalFile(path), path); };
    registerHandler("B_B_Close1", [this] { close(); });
    registerHandler("B_S_Close2", [this] { close(); });
    registerHandler("B_T_Azml", [open] { open(App().facts.appDir); });
    registerHandler("B_T_Cwrz", [open] {
        const QString folder = App().facts.appDir + "/ErrorLog";
        // The folder is made first, since a missing one could not be opened; mkpath also succeeds
        // when it already exists.
        QDir().mkpath(folder);
        open(folder);
    });
    registerHandler("B_M_Zswj", [open] { open(App().facts.appDir + QStringLiteral("/自述文件.txt")); });
    registerHandler("B_M_URL", [this] { openOnDesktop(QUrl(App().settings.webSite), App().settings.webSite); });
    registerHandler("B_C_Cd", [this] { documents_->cascade(); });
    registerHandler("B_C_Pp", [this] { documents_->tile(); });
    registerHandler("B_C_Pltb", [this] { documents_->arrangeIcons(); });
    registerHandler("B_C_Qbgb", [this] {
        if (askQuestion(QStringLiteral("是否确定全部关闭当前子窗口？")))
            documents_->closeAllButWelcome();
    });
    registerHandler("B_C_Qbzxh", [this] { documents_->minimizeAllButWelcome(); });
    registerHandler("B_T_Jsq", [this] {
        const QString calculator = FindDesktopCalculator();
        const StartingFileMask calculatorMask; // its own files are not ours to keep private
        // An empty path skips the start, so a missing program and one that fails to start give the
        // same message.
        if (calculator.isEmpty() || !QProcess::startDetached(calculator, {}))
            showInfo(QStringLiteral("未找到计算器程序，请先安装桌面计算器（例如 gnome-calculator 或 galculator）。"));
    });
    registerHandler("B_S_ChangeOP", [this] { changeOperator(); });
    registerHandler("B_S_Lock", [this] { lock(); });
}

void MainWindow::changeOperator()
{
    // One open document is allowed, so that the navigation window may stay; from two on the change
    // is refused.
    if (documents_->documentCount() >= 2) {
        showInfo(QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！"));
        return;
    }
    // Stopped so that the idle test cannot put the lock's login on top of this one.
    lockTimer_.stop();
    bool exitRequested = false;
    if (runLogin(2, &exitRequested))
        reloadAfterChange();
}

void MainWindow::lock()
{
    // The timer stays off while the login is up, or a later tick could call lock() again over it.
    lockTimer_.stop();
    bool exitRequested = false;
    const bool loggedIn = runLogin(3, &exitRequested);
    // Leaving goes before the login result: the program ends and no reload is started.
    if (exitRequested) {
        shutDown();
        return;
    }
    if (loggedIn)
        reloadAfterChange();
}

void MainWindow::checkIdle()
{
    // The limit is read from the session at each tick, so minutes saved in the settings dialog
    // count from the next tick on.
    if (ShouldLock(App().session.idleMinutes, idle_->idleSeconds()))
        lock();
}

void MainWindow::reloadAfterChange()
{
    // Must be set before reload(), which reads it to leave out the receipt defaults and the
    // welcome page.
    reloadFlag_ = true;
    reload();
}

void MainWindow::reload()
{
    QPointer<MainWindow> self(this);
    // Kept as a value, so a change of reloadFlag_ while the task runs does not alter this reload.
    const bool first = !reloadFlag_;
    // The task reads into copies; the state changes on this thread only.
    const Database db = App().database;
    const QString versionText = App().facts.versionText();
    const QString operatorName = App().session.operatorName;
    // Starts from the current settings, so fields that an interrupted read did not reach keep
    // their values when the copy is stored back. The task's lambda is mutable because ReadSettings
    // fills its own copy.
    Settings loaded = App().settings;
    RunTask(
        this, kLoadingText,
        [self, first, db, versionText, operatorName, loaded]() mutable {
            // What was read before an unreadable row still counts; the rest of the reload does not run.
            const Outcome read = ReadSettings(db, versionText, loaded);
            // Capturing by reference relies on RunOnUiThread returning only after the lambda has
            // run, as loaded belongs to the task.
            RunOnUiThread([&] { App().settings = loaded; });
            if (!read.isOk())
                return;
            if (first) {
                const ReceiptDefaults defaults = ReadReceiptDefaults(db, operatorName);
                // The defaults go into the state before the welcome page is opened, so they are in
                // place when it is made.
                RunOnUiThread([&] {
                    App().receiptDefaults = defaults;
                    if (self && !self->documents_->openOrActivate(kWelcomeCaption))
                        self->openDocument(kWelcomeCaption);
                });
            }
            RunOnUiThread([&] {
                if (self)
                    self->applyLoadedState();
            });
        },
        [self] { emit self->reloaded(); });
}

void MainWindow::applyLoadedState()
{
    const AppState& s = App();
    // The caption is set again because the load may have brought another configured name than the
    // constructor saw.
    setWindowTitle(MainCaption(s.settings.softName, s.facts.productTitle, s.facts.versionText()));
    status_->setTexts(StatusPanelTexts(QDate::currentDate(), s.facts.appDir, s.session.operatorName, s.session.rightsClass, s.settings.webSite));
    // Starting a running timer begins its interval anew, so the next idle test is a full ten
    // seconds away.
    lockTimer_.start();
}

QString MainWindow::OpenFailedText(const QString& target)
{
    return QStringLiteral("无法打开：") + target
        + QStringLiteral("\n\n没有找到打开它的程序，请在桌面系统中设置默认的文件管理器、文本编辑器或浏览器后再试。");
}

void MainWindow::openOnDesktop(const QUrl& url, const QString& shown)
{
    // Local paths are shown with the platform's separators, while a web address keeps its slashes.
    if (!openUrl(url))
        showInfo(OpenFailedText(url.isLocalFile() ? QDir::toNativeSeparators(shown) : shown));
}

bool MainWindow::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void MainWindow::showInfo(const QString& text)
{
    ShowInfo(text, this);
}

bool MainWindow::askQuestion(const QString& text)
{
    return AskQuestion(text, this);
}

bool MainWindow::runLogin(int, bool*)
{
    showInfo(NotYetAvailableText(QStringLiteral("系统登陆")));
    return false;
}

void MainWindow::shutDown()
{
    // Set before ShutDown, so that close events arriving while it works are ignored and do not ask
    // again.
    shuttingDown_ = true;
    ShutDown(this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: ShutDown ends the program. While a
    // task holds the application's input, a close request waits for it.
    event->ignore();
    if (shuttingDown_ || InputBlockedByTask())
        return;
    // The idle lock must not come up over the exit question; the timer starts again below when the
    // program stays open.
    lockTimer_.stop();
    const AppState& s = App();
    // With the updater present and an update not ruled out, the program ends without the exit
    // question.
    if (QFileInfo::exists(s.facts.updaterPath) && !s.noUpdatePending) {
        shutDown();
        return;
    }
    // Documents holding unsaved work ask first; one that stays keeps the program running.
    if (askQuestion(QStringLiteral("是否确定退出系统？")) && documents_->closeAllButWelcome())
        shutDown();
    else
        lockTimer_.start();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // centralWidget() is null until the constructor has set it. The size passed on includes the
    // ribbon but not the status bar.
    if (QWidget* c = centralWidget()) {
        SetMainClientSize(c->size());
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown, for example after being hidden; only the
    // first one starts the loading.
    if (firstShow_) {
        firstShow_ = false;
        reloadFlag_ = false;
        reload();
    }
}
