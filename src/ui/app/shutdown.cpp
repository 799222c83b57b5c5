#include "ui/app/shutdown.h"

#include "core/admin/backup.h"
#include "core/state/app_state.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

void ShutDown(QWidget* mainWindow)
{
    QPointer<QWidget> window(mainWindow);
    RunOnUiThread([&] { ShowWait(window.data(), App().msgBackup); });
    RunInBackground([window] {
        try {
            AutoBackup();
        } catch (...) {
        }
        try {
            QDir(App().appDir + "/Tmp").removeRecursively();
        } catch (...) {
        }
        RunOnUiThread([&] {
            HideWait(window.data());
            QCoreApplication::quit();
            const AppState& s = App();
            if (QFileInfo::exists(s.updaterPath) && !s.noUpdatePending)
                QProcess::startDetached(s.updaterPath, {}, s.appDir);
        });
    });
}
