// The program's restore and compaction beside other processes on its data
// folder: refused, with who holds it named, while a veltrim-cli command
// works there; the program's own hold goes back to shared afterwards.
#include "core/admin/backup.h"
#include "core/admin/database_rekey.h"
#include "core/auth/authority.h"
#include "ui/state/app.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/server_connection.h"
#include "core/db/server_setup.h"
#include "core/state/folder_access.h"
#include "report/file_dialogs.h"
#include "support/modal_answer.h"
#include "support/postgres_cluster.h"
#include "support/test_databases.h"
#include "ui/admin/maintenance_commands.h"
#include "ui/app/database_password_prompt.h"
#include "ui/app/main_window.h"
#include "ui/common/background.h"
#include "ui/common/wait_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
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

// The operator picks the first file of the backup folder whose name matches pattern.
void PickBackup(const QString& pattern)
{
    static QString wanted; // the hook is a plain function
    wanted = pattern;
    fileDialogShownHook = [](QFileDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            const QStringList backups = dialog.directory().entryList({wanted}, QDir::Files);
            if (!backups.isEmpty())
                dialog.selectFile(dialog.directory().filePath(backups.first()));
            static_cast<QDialog&>(dialog).accept();
        });
    };
}

// A successful restore ends the message loop for the program's restart; until
// an application loop has run and ended, every event loop would end at once.
void FinishTheRestartRequest()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace

TEST(MaintenanceCommands, RestoreAndCompactionWaitForOtherProcessesOnTheFolder)
{
    TestDatabases dbs;
    QTemporaryDir work;
    App().session.operatorName = QStringLiteral("管理员");
    App().session.rightsClass = kAdministratorRights;
    const QString backup = work.filePath("8.1_管理员_手动备份_20261215_data.bak");
    ASSERT_TRUE(ManualBackup(App().database, backup).isOk());

    FolderLock program, cli;
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "Veltrim 程序", 0ms, program).isOk());
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "veltrim-cli import", 0ms, cli).isOk());
    MainWindow window;
    RegisterMaintenanceCommands(window, &program);
    PickBackup(QStringLiteral("*_data.bak"));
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

// A backup from before a change of the database password does not open with
// the current one: the restore asks for the backup's password and restores
// with it; the restored database opens with the current password like the
// other two files.
TEST(MaintenanceCommands, RestoringABackupWithAnotherPasswordAsksForItAndSucceeds)
{
    TestDatabases dbs;
    App().session.operatorName = QStringLiteral("管理员");
    App().session.rightsClass = kAdministratorRights;
    const QString current = QStringLiteral("新的数据库密码-3");
    dbs.execData("insert into aa_goods(goodsid,tablecode,name,useflag) values (901,'MARK1','备份里的商品',0)");
    // The change leaves its 改密前备份 with the delivered password behind.
    ASSERT_TRUE(ChangeDatabasePassword(App().database, current, QStringLiteral("管理员")).outcome.isOk());
    App().database.data()->execScript(QStringLiteral("delete from aa_goods where goodsid=901"));
    ASSERT_TRUE(DataColumn("select name from aa_goods where goodsid=901").isEmpty());
    FolderLock program;
    ASSERT_TRUE(FolderLock::acquire(dbs.appDir(), FolderAccess::Shared, "Veltrim 程序", 0ms, program).isOk());
    MainWindow window;
    RegisterMaintenanceCommands(window, &program);
    PickBackup(QStringLiteral("*改密前备份*_data.bak"));
    const struct {
        const char* what;
        QString typed;
        bool restored;
    } cases[] = {{"a wrong password", QStringLiteral("not-it"), false},
                 {"the backup's password", DeliveredDatabasePassword(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString question;
        ModalAnswer<DatabasePasswordDialog> typePassword([&](DatabasePasswordDialog& dialog) {
            question = dialog.findChild<QLabel*>()->text();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数据库密码"));
            EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
            dialog.passwordEdit()->setText(c.typed);
            dialog.okButton()->click();
        });
        MessageBoxAnswerer boxes;
        window.runCommand("B_T_Hfsj");
        EXPECT_EQ(typePassword.answered(), 1);
        EXPECT_EQ(question, kBackupPasswordQuestion);
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(" | ").toStdString();
        EXPECT_EQ(boxes.texts[1], c.restored ? kRestoreSucceeded : kRestoreNotABackup);
        EXPECT_EQ(program.access(), FolderAccess::Shared);
        if (c.restored)
            FinishTheRestartRequest();
    }
    // The restored database has the goods of the backup and the current password.
    EXPECT_EQ(App().database.password(), current);
    EXPECT_EQ(DataColumn("select name from aa_goods where goodsid=901"), QStringList{QStringLiteral("备份里的商品")});
    App().database.closeIdle();
    EXPECT_THROW(DbConnection::open(DataDatabasePath(dbs.appDir()), DeliveredDatabasePassword()), DbError);
    fileDialogShownHook = nullptr;
}

TEST(MaintenanceCommands, OnAServerTheBackupRestoreAndCompactionWindowsWorkOnItsDumps)
{
    PostgresCluster* cluster = PostgresCluster::shared();
    if (!cluster)
        GTEST_SKIP() << PostgresCluster::reason().toStdString();
    TestDatabases dbs;
    const QString uri = cluster->createDatabase(QStringLiteral("window_backups"));
    const auto customer = [uri] {
        return ServerConnection::open(uri)->scalar(QStringLiteral("select kh_name from ss_sale where saleid=1")).toString();
    };
    {
        auto server = ServerConnection::open(uri);
        ASSERT_TRUE(InitializeServer(*server).isOk());
        server->exec(QStringLiteral("insert into ss_sale(saleid,billcode,kh_name,totalamt) values(1,'SK-1','甲',10)"));
    }
    const Database files = App().database;
    const ServerLogin noServer = App().server;
    App().server = ServerLogin{uri, {}};
    App().database = Database(dbs.appDir(), App().server);
    App().session.operatorName = QStringLiteral("管理员");
    App().session.rightsClass = kAdministratorRights;
    MainWindow window;
    RegisterMaintenanceCommands(window, nullptr);
    MessageBoxAnswerer boxes;

    // 数据备份: the proposed name and the filter are the server's dumps'.
    static QStringList filters;
    fileDialogShownHook = [](QFileDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            filters = dialog.nameFilters();
            static_cast<QDialog&>(dialog).accept();
        });
    };
    window.runCommand("B_T_Bfsj");
    EXPECT_EQ(boxes.texts, QStringList{kBackupSucceeded});
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.dump (*.dump *.DUMP)")});
    const QStringList dumps = QDir(BackupFolder(dbs.appDir())).entryList({"*_管理员_手动备份_*_server.dump"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << QDir(BackupFolder(dbs.appDir())).entryList().join(' ').toStdString();
    QProcess list;
    list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QDir(BackupFolder(dbs.appDir())).filePath(dumps[0])});
    ASSERT_TRUE(list.waitForFinished(60000));
    EXPECT_EQ(list.exitCode(), 0);
    EXPECT_NE(QString::fromUtf8(list.readAllStandardOutput()).indexOf(QStringLiteral("ss_sale")), -1);

    // 恢复数据: the dump brings the row back and the program restarts.
    ServerConnection::open(uri)->exec(QStringLiteral("update ss_sale set kh_name='乙'"));
    boxes.texts.clear();
    PickBackup(QStringLiteral("*手动备份*_server.dump"));
    window.runCommand("B_T_Hfsj");
    EXPECT_EQ(boxes.texts, (QStringList{kRestoreQuestion, kRestoreSucceeded}));
    FinishTheRestartRequest();
    EXPECT_EQ(customer(), QStringLiteral("甲"));
    EXPECT_EQ(QDir(BackupFolder(dbs.appDir())).entryList({"*恢复前备份*_server.dump"}, QDir::Files).size(), 1);

    // 压缩数据库: VACUUM (ANALYZE) after a dump.
    boxes.texts.clear();
    window.runCommand("B_T_Yssj");
    WaitForTasks();
    QElapsedTimer clock;
    clock.start();
    while (boxes.texts.isEmpty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(boxes.texts, QStringList{kCompactSucceeded});
    EXPECT_EQ(ServerConnection::open(uri)
                  ->scalar(QStringLiteral("select count(*) from pg_stat_user_tables where relname='ss_sale' "
                                          "and last_vacuum is not null"))
                  .toInt(),
              1);
    fileDialogShownHook = nullptr;
    App().database = files;
    App().server = noServer;
}
