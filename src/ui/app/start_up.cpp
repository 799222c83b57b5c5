#include "ui/app/start_up.h"

#include "core/admin/backup.h"

#include "core/admin/company_info.h"
#include "core/common/private_files.h"
#include "core/db/load_rows.h"
#include "ui/state/app.h"
#include "core/state/data_folder.h"
#include "core/state/database_password_source.h"
#include "core/state/folder_access.h"
#include "core/state/startup_checks.h"
#include "ui/admin/maintenance_commands.h"
#include "ui/admin/online_update_windows.h"
#include "ui/admin/operation_log.h"
#include "ui/admin/system_settings_dialog.h"
#include "ui/app/company_dialog.h"
#include "ui/app/database_check.h"
#include "ui/app/database_password_prompt.h"
#include "ui/app/login_dialog.h"
#include "ui/app/program_command_line.h"
#include "ui/app/program_identity.h"
#include "ui/app/running_program.h"
#include "ui/app/server_start.h"
#include "ui/common/first_paint_probe.h"
#include "ui/app/main_window.h"
#include "ui/app/shell_dialogs.h"
#include "ui/app/shutdown.h"
#include "ui/common/guarded_application.h"
#include "ui/common/message_boxes.h"
#include "ui/import/import_wizard.h"
#include "ui/master/master_windows.h"
#include "ui/printing/printing_commands.h"
#include "ui/query/query_windows.h"
#include "ui/receipts/receipt_windows.h"
#include "ui/statistics/statistics_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTextStream>

namespace {

// An administrator whose company name still contains "Veltrim" is asked for it.
void PromptForCompany()
{
    if (!App().session.rightsClass.contains(QStringLiteral("管理员权限")))
        return;
    RowSet company;
    // A company row that cannot be read (the load logged why) asks nothing now; the next start asks again.
    if (!LoadCompanyInfo(App().database, company).ok)
        return;
    if (company.rowCount() == 0 || !company.text(0, QStringLiteral("username")).contains(QStringLiteral("Veltrim")))
        return;
    CompanyDialog dialog(0);
    dialog.exec();
}

// The main window of the running program, with its login dialog.
class ProgramMainWindow : public MainWindow {
protected:
    bool runLogin(int mode, bool* exitRequested) override
    {
        LoginDialog dialog(mode, this);
        dialog.exec();
        if (exitRequested)
            *exitRequested = dialog.exitRequested();
        return App().session.loggedIn;
    }
};

} // namespace

void RegisterProgramCommands(MainWindow& mainWindow, FolderLock* folderLock)
{
    RegisterShellDialogs(mainWindow);
    RegisterMaintenanceCommands(mainWindow, folderLock);
    RegisterOperationLog(mainWindow);
    RegisterSystemSettings(mainWindow, folderLock);
    RegisterMasterDataWindows(mainWindow);
    RegisterReceiptWindows(mainWindow);
    RegisterQueryWindows(mainWindow);
    RegisterStatisticsWindows(mainWindow);
    RegisterImportCommands(mainWindow);
    RegisterOnlineUpdate(mainWindow);
    RegisterPrintingCommands(mainWindow);
}

int StartUp(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerInformationOptions(argc, argv))
        return *answered;
    GuardedApplication application(argc, argv);
    InstallFirstPaintProbe(application);
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString dataFolder =
        ChooseDataFolder(ExplicitDataFolder(QCoreApplication::arguments()), programDir, UserDataFolder());
    if (const Outcome prepared = PrepareDataFolder(dataFolder, DeliveredFolder(programDir));
        prepared.kind() == Outcome::Kind::Failed) {
        ShowInfo(prepared.message());
        return 1;
    }
    const QString tightened = MakeFolderPrivate(dataFolder);
    // The environment, the desktop keyring, else the delivered password; only
    // a password file can be refused, and the program names none.
    ChosenPassword password;
    (void)ChooseDatabasePassword(dataFolder, {}, DesktopKeyring().get(), password);
    InitAppState(dataFolder, password.password);
    App().facts.sharedDir = SharedFolder(programDir);
    if (!tightened.isEmpty())
        App().database.errorLog().write(0, -1, 0, kFolderTightenedCode, tightened);
    const QString title = App().facts.productTitle + App().facts.versionText();
    ApplyProgramIdentity(title);

    // One program per data folder: a second start finds the lock taken, asks
    // the running program to come to the front and ends. After a restore the
    // old process lets go of the lock before it starts the new one.
    auto instanceLock = LockDataFolder(dataFolder);
    if (!instanceLock) {
        QTextStream out(stdout);
        if (AskRunningProgramToShow(dataFolder))
            out << QStringLiteral("Veltrim 已在运行，已切换到它的窗口。") << Qt::endl;
        else
            out << QStringLiteral("Veltrim 已在此数据文件夹上运行：%1").arg(QDir::toNativeSeparators(dataFolder))
                << Qt::endl;
        return 0;
    }
    RunningProgramListener listener(dataFolder);
    // Beside veltrim-cli commands the program holds the folder shared; a
    // restore or compaction of theirs makes it wait, and refuse after a while.
    FolderLock folderLock;
    if (const Outcome locked = FolderLock::acquire(dataFolder, FolderAccess::Shared, QStringLiteral("Veltrim 程序"),
                                                   std::chrono::seconds(10), folderLock);
        !locked.isOk()) {
        ShowInfo(locked.message());
        return 1;
    }

    // What a killed backup or restore left behind goes while nobody else works here.
    RemoveBackupLeftoversWhenAlone(folderLock, dataFolder);
    // An updater left from an earlier run never runs twice.
    QFile::remove(App().facts.updaterPath);

    // A PostgreSQL server chosen for this workstation: logged in to and its
    // schema checked now, or the start ends with the reason.
    if (const std::optional<int> ended =
            StartOnChosenServer(dataFolder, ExplicitServerOption(QCoreApplication::arguments())))
        return *ended;

    if (const Outcome checked = App().database.onServer()
                                    ? Outcome::ok()
                                    : CheckDatabaseFiles(App().facts.appDir, App().facts.sharedDir);
        !checked.isOk()) {
        ShowInfo(checked.message());
        return 0;
    }

    int status = 0;
    try {
        for (bool passwordAsked = false;;) {
            LoginDialog login(LoginDialog::StartUp);
            // The first connection derives the database key (tens of milliseconds)
            // while the login window is built and painted; a database that does
            // not open closes the window and ends the start with the reason.
            const DatabaseCheck opens = CheckDatabaseBeside(login);
            login.setUpgradeGate(opens.passedGate());
            login.exec();
            Outcome opened = opens.outcome();
            // A password the files do not open with (changed elsewhere, no
            // keyring): asked for, then the login again.
            if (!opened.isOk() && opens.wrongPassword() && !passwordAsked) {
                passwordAsked = true;
                opened = OpenWithAskedPassword(
                    App().database, [](const QString& question) { return AskDatabasePassword(question); });
                if (opened.isOk())
                    continue;
                if (opened.kind() == Outcome::Kind::NothingToDo)
                    return 0;
            }
            if (!opened.isOk()) {
                ShowInfo(opened.message());
                return 0;
            }
            if (!App().session.loggedIn)
                return 0;
            break;
        }
        PromptForCompany();
        ProgramMainWindow mainWindow;
        RegisterProgramCommands(mainWindow, &folderLock);
        mainWindow.showMaximized();
        status = application.exec();
    } catch (const std::exception& e) {
        // What fails after the file checks ends the start with its reason.
        ShowInfo(QStringLiteral("系统启动失败！详细信息：") + QString::fromUtf8(e.what()));
        return 0;
    }
    if (RestartRequested()) {
        // The new process finds the lock free: exactly one program runs on.
        instanceLock.reset();
        folderLock.release();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
                                App().facts.appDir);
    }
    return status;
}
