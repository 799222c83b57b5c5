// The program's restore and compaction beside other processes on its data
// folder: refused, with who holds it named, while a veltrim-cli command
// works there; the program's own hold goes back to shared afterwards.
#include "core/admin/backup.h"
#include "core/auth/authority.h"
#include "core/state/app_state.h"
#include "core/state/folder_access.h"
#include "report/file_dialogs.h"
#include "support/test_databases.h"
#include "ui/admin/maintenance_commands.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Answers every message box that comes up with OK and keeps its text.
class MessageBoxAnswerer : public QObject {
public:
    MessageBoxAnswerer()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->accept();
        });
        timer_.start(20);
    }
    QStringList texts;

private:
    QTimer timer_;
};

void WaitForTasks()
{
    QElapsedTimer clock;
    clock.start();
    while (InputBlockedByTask() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(MaintenanceCommands, RestoreAndCompactionWaitForOtherProcessesOnTheFolder)
{
    TestDatabases dbs;
    QTemporaryDir work;
    App().session.operatorName = QStringLiteral("管理员");
    App().session.rightsClass = kAdministratorRights;
    const QString backup = work.filePath("8.1_管理员_手动备份_20261215_data.bak");
    ASSERT_TRUE(ManualBackup(backup).isOk());

    FolderLock program, cli;
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "Veltrim 程序", 0ms, program).isOk());
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "veltrim-cli import", 0ms, cli).isOk());
    TFrm_Main window;
    RegisterMaintenanceCommands(window, &program);
    // The operator picks the first backup the dialog shows.
    fileDialogShownHook = [](QFileDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            const QStringList backups = dialog.directory().entryList({"*_data.bak"}, QDir::Files);
            if (!backups.isEmpty())
                dialog.selectFile(dialog.directory().filePath(backups.first()));
            static_cast<QDialog&>(dialog).accept();
        });
    };
    // The restore's file dialog opens in the backup folder: the backup goes there.
    QDir().mkpath(BackupFolder(dbs.appDir()));
    ASSERT_TRUE(QFile::copy(backup, QDir(BackupFolder(dbs.appDir())).filePath(QFileInfo(backup).fileName())));

    MessageBoxAnswerer boxes;
    window.runCommand("B_T_Hfsj");
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(" | ").toStdString();
    EXPECT_EQ(boxes.texts[0], kRestoreQuestion);
    EXPECT_TRUE(boxes.texts[1].startsWith(kFolderInUseText)) << boxes.texts[1].toStdString();
    EXPECT_TRUE(boxes.texts[1].contains("veltrim-cli import")) << boxes.texts[1].toStdString();
    EXPECT_EQ(program.access(), FolderAccess::Shared);
    EXPECT_TRUE(QDir(BackupFolder(dbs.appDir())).entryList({"*恢复前备份*"}).isEmpty()) << "nothing was replaced";

    boxes.texts.clear();
    window.runCommand("B_T_Yssj");
    WaitForTasks();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(kFolderInUseText)) << boxes.texts[0].toStdString();

    // Once the command has finished, the compaction runs with the folder to
    // itself, and the program holds it shared again afterwards.
    cli.release();
    boxes.texts.clear();
    window.runCommand("B_T_Yssj");
    WaitForTasks();
    QElapsedTimer clock;
    clock.start();
    while (boxes.texts.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(boxes.texts, QStringList{kCompactSucceeded});
    EXPECT_EQ(program.access(), FolderAccess::Shared);
    EXPECT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "veltrim-cli backup", 0ms, cli).isOk());
    fileDialogShownHook = nullptr;
}
