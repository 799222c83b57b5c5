#include "ui/app/shutdown.h"

#include "core/admin/backup.h"
#include "core/db/database.h"
#include "core/db/error_log.h"
#include "core/common/private_files.h"
#include "ui/state/app.h"
#include "ui/common/background.h"
#include "ui/common/ui_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

bool shutDownStarted = false;
bool restartRequested = false;

// Starts the downloaded updater when one is waiting; a failure is ignored.
void StartPendingUpdater()
{
    const AppState& s = App();
    if (QFileInfo::exists(s.facts.updaterPath) && !s.noUpdatePending) {
        const StartingFileMask installerMask; // what it installs is not ours to keep private
        QProcess::startDetached(s.facts.updaterPath, {}, s.facts.appDir);
    }
}

// QCoreApplication::quit() would first ask every window to close, and the
// main window refuses while it shuts down; exit() ends the loop unasked.
void EndMessageLoop()
{
    QCoreApplication::exit(0);
    StartPendingUpdater();
}

} // namespace

void ShutDown(QWidget* mainWindow)
{
    if (shutDownStarted)
        return;
    shutDownStarted = true;
    const QString appDir = App().facts.appDir;
    const QString operatorName = App().session.operatorName;
    const int keep = App().settings.backupsKept;
    const Database db = App().database;
    const ServerLogin server = App().server;
    RunTask(
        mainWindow, kBackupText,
        [appDir, operatorName, keep, db, server] {
            try {
                // The program ends either way; a backup that failed says why in the error log.
                if (const Outcome backedUp =
                        AutoBackup(db, operatorName, QDateTime::currentDateTime(), nullptr, keep, server);
                    !backedUp.isOk())
                    db.errorLog().write(0, -1, 0, QStringLiteral("S_10002"), backedUp.message());
            } catch (...) {
            }
            QDir(appDir + "/Tmp").removeRecursively();
        },
        EndMessageLoop, EndMessageLoop);
}

bool ShutDownStarted()
{
    return shutDownStarted;
}

void EndForRestart()
{
    restartRequested = true;
    shutDownStarted = true;
    QCoreApplication::exit(0);
}

bool RestartRequested()
{
    return restartRequested;
}
