#include "ui/admin/maintenance_commands.h"

#include "core/admin/backup.h"
#include "core/admin/clock_sync.h"
#include "core/admin/maintenance.h"
#include "core/state/app_state.h"
#include "ui/app/main_window.h"
#include "ui/app/shutdown.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

namespace {

void ManualBackupCommand(TFrm_Main& window)
{
    const AppState& s = App();
    const QString folder = BackupFolder(s.facts.appDir);
    QDir().mkpath(folder);
    const QString target = QFileDialog::getSaveFileName(
        &window, QStringLiteral("备份数据"), QDir(folder).filePath(ManualBackupFileName(s.session.operatorName, QDate::currentDate())),
        kBackupFileFilter);
    if (target.isEmpty())
        return;
    ShowInfo(ManualBackup(target).message(), &window);
}

void RestoreCommand(TFrm_Main& window)
{
    if (QMessageBox::information(&window, QStringLiteral("提示"), kRestoreQuestion, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const QString file = QFileDialog::getOpenFileName(&window, QStringLiteral("恢复数据"), BackupFolder(App().facts.appDir),
                                                      kBackupFileFilter);
    if (file.isEmpty())
        return;
    const RestoreResult result = RestoreDataDatabase(file, App().session.operatorName);
    if (!result.message.isEmpty())
        ShowInfo(result.message, &window);
    if (result.restored)
        EndForRestart();
}

// A maintenance step on a background thread under the wait window; the idle
// lock rests meanwhile and the result is shown at the end.
void RunMaintenance(TFrm_Main& window, const QString& waitText, std::function<Outcome()> work)
{
    QPointer<TFrm_Main> self(&window);
    window.lockTimer().stop();
    auto result = std::make_shared<Outcome>();
    RunTask(&window, waitText, [result, work = std::move(work)] { *result = work(); },
            [self, result] {
                if (!self)
                    return;
                ShowInfo(result->message(), self.data());
                self->lockTimer().start();
            });
}

} // namespace

void RegisterMaintenanceCommands(TFrm_Main& window)
{
    window.registerHandler("B_T_Bfsj", [&window] { ManualBackupCommand(window); });
    window.registerHandler("B_T_Hfsj", [&window] { RestoreCommand(window); });
    window.registerHandler("B_T_Yssj", [&window] {
        RunMaintenance(window, kCompactWaitText,
                       [operatorName = App().session.operatorName] { return CompactDataDatabase(operatorName); });
    });
    window.registerHandler("B_T_Sxzjz", [&window] {
        RunMaintenance(window, kRefreshWaitText, [] { return RefreshTables(RefreshMode::Keys); });
    });
    window.registerHandler("B_T_Sxspm", [&window] {
        RunMaintenance(window, kRefreshWaitText, [] { return RefreshTables(RefreshMode::Initials); });
    });
    window.registerHandler("B_T_Sxdnsj", [&window] {
        const QString host = App().settings.timeServer;
        const int port = App().settings.timeServerPort;
        const int timeout = App().settings.timeServerTimeoutMs;
        RunMaintenance(window, kRefreshWaitText, [=] { return SyncClock(host, quint16(port), timeout); });
    });
}
