/*
 * Runs the maintenance work behind the main window's tool commands. Backup and restore run
 * directly in their handlers, while compaction, the refreshes and the clock setting go through
 * RunMaintenance to a background task. Restore and compaction must first take the folder through
 * ExclusiveFolderUse and stop with its message when refused. Values from App() are copied into the
 * background work before it starts.
 */
#include "ui/admin/maintenance_commands.h"

#include "core/admin/backup.h"
#include "core/admin/clock_sync.h"
#include "core/admin/maintenance.h"
#include "ui/state/app.h"
#include "ui/admin/exclusive_folder_use.h"
#include "ui/app/database_password_prompt.h"
#include "ui/app/main_window.h"
#include "ui/app/shutdown.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "report/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

namespace {

void ManualBackupCommand(MainWindow& window)
{
    const AppState& s = App();
    const QString folder = BackupFolder(s.facts.appDir);
    // Makes sure the suggested folder exists before the dialog proposes a path in it.
    QDir().mkpath(folder);
    const QString target = ChooseSaveFile(
        &window, QStringLiteral("备份数据"),
        FreeBackupPath(folder,
                       ManualBackupFileName(s.session.operatorName, QDateTime::currentDateTime(), s.database.engine())),
        BackupFileFilter(s.database.engine()));
    if (target.isEmpty())
        return;
    // Runs without taking the folder exclusively, unlike restore and compaction.
    ShowInfo(ManualBackup(s.database, target, s.settings.backupsKept, s.server).message(), &window);
}

void RestoreCommand(MainWindow& window, FolderLock* folderLock)
{
    // Cancel is the default button, so pressing Enter by habit does not start a restore.
    if (QMessageBox::information(&window, QStringLiteral("提示"), kRestoreQuestion, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const QString file = ChooseOpenFile(&window, QStringLiteral("恢复数据"), BackupFolder(App().facts.appDir),
                                        BackupFileFilter(App().database.engine()));
    if (file.isEmpty())
        return;
    // A veltrim-cli command working on the folder (an import, a backup) would
    // lose its work, or keep writing into the replaced file: refuse meanwhile.
    ExclusiveFolderUse exclusive(folderLock);
    if (const Outcome taken = exclusive.take(); !taken.isOk()) {
        ShowInfo(taken.message(), &window);
        return;
    }
    // The first try passes no password for the backup; the operator is asked for one only if the
    // result says it may differ.
    RestoreResult result = RestoreDataDatabase(App().database, file, App().session.operatorName, QDateTime::currentDateTime(),
                                               App().settings.backupsKept, {}, App().server);
    if (result.passwordMayDiffer) {
        // A backup from before a change of the database password: the others
        // may work on while the operator types its password.
        exclusive.giveBack();
        const std::optional<QString> backupPassword = AskDatabasePassword(kBackupPasswordQuestion, &window);
        // The folder has already been given back, so giving up here leaves nothing to undo.
        if (!backupPassword)
            return;
        // Another process may have begun work while the prompt was open, so the folder has to be
        // won again before the second try.
        if (const Outcome taken = exclusive.take(); !taken.isOk()) {
            ShowInfo(taken.message(), &window);
            return;
        }
        // This result replaces the first one, and the steps below treat it alike. The password is
        // not asked for a second time.
        result = RestoreDataDatabase(App().database, file, App().session.operatorName, QDateTime::currentDateTime(),
                                     App().settings.backupsKept, *backupPassword, App().server);
    }
    if (!result.message.isEmpty())
        ShowInfo(result.message, &window);
    // Comes after the message box, so the operator can read the outcome before the program ends.
    if (result.restored)
        EndForRestart();
}

// A maintenance step on a background thread under the wait window; the idle
// lock rests meanwhile and the result is shown at the end. finished runs as
// soon as the work has ended, whether the window is still there or not.
void RunMaintenance(MainWindow& window, const QString& waitText, std::function<Outcome()> work,
                    std::function<void()> finished = [] {})
{
    // Becomes null when the window is destroyed, which the callback tests before touching it.
    QPointer<MainWindow> self(&window);
    window.lockTimer().stop();
    auto result = std::make_shared<Outcome>();
    // finished is passed twice: inside the normal callback and as the last argument, for when that
    // callback cannot run. This is how compaction gets its folder released either way.
    RunTask(
        &window, waitText, [result, work = std::move(work)] { *result = work(); },
        [self, result, finished] {
            // Runs ahead of the window test and the message box, so a held folder is not kept
            // until the operator closes the box.
            finished();
            if (!self)
                return;
            ShowInfo(result->message(), self.data());
            self->lockTimer().start();
        },
        finished);
}

} // namespace

void RegisterMaintenanceCommands(MainWindow& window, FolderLock* folderLock)
{
    window.registerHandler("B_T_Bfsj", [&window] { ManualBackupCommand(window); });
    window.registerHandler("B_T_Hfsj", [&window, folderLock] { RestoreCommand(window, folderLock); });
    window.registerHandler("B_T_Yssj", [&window, folderLock] {
        // The folder stays exclusive until the compaction has ended.
        auto exclusive = std::make_shared<ExclusiveFolderUse>(folderLock);
        if (const Outcome taken = exclusive->take(); !taken.isOk()) {
            ShowInfo(taken.message(), &window);
            return;
        }
        // exclusive is captured through a shared pointer because std::function needs copyable
        // callables and ExclusiveFolderUse cannot be copied.
        RunMaintenance(
            window, kCompactWaitText,
            [db = App().database, operatorName = App().session.operatorName, keep = App().settings.backupsKept,
             server = App().server] {
                return CompactDataDatabase(db, operatorName, QDateTime::currentDateTime(), keep, server);
            },
            [exclusive] { exclusive->giveBack(); });
    });
    window.registerHandler("B_T_Sxzjz", [&window] {
        RunMaintenance(window, kRefreshWaitText, [db = App().database] { return RefreshTables(db, RefreshMode::Keys); });
    });
    window.registerHandler("B_T_Sxspm", [&window] {
        RunMaintenance(window, kRefreshWaitText, [db = App().database] { return RefreshTables(db, RefreshMode::Initials); });
    });
    window.registerHandler("B_T_Sxdnsj", [&window] {
        // Copied into locals so that the work, which captures by value, does not read the settings
        // from the background thread.
        const QString host = App().settings.timeServer;
        const int port = App().settings.timeServerPort;
        const int timeout = App().settings.timeServerTimeoutMs;
        RunMaintenance(window, kRefreshWaitText, [=] { return SyncClock(host, quint16(port), timeout); });
    });
}
