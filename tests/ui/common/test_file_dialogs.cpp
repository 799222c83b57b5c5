// The file dialogs never make the program let go of its database locks: a
// dialog that browses the data folder and reads the databases to guess their
// type closes a descriptor of the file, which drops every POSIX lock the
// process holds on it, and another process then takes itself to be alone.
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "ui/state/app.h"
#include "report/file_dialogs.h"
#include "support/test_databases.h"
#include "ui/master/master_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// POSIX locks this process holds on file, from /proc/locks.
int PosixLocksOn(const QString& file)
{
    struct stat info {};
    if (stat(QFile::encodeName(file).constData(), &info) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    const QString inode = QStringLiteral(":%1").arg(qulonglong(info.st_ino));
    int count = 0;
    for (const QByteArray& raw : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 4711 08:01:123456 1073741826 1073742335"
        const QStringList fields = QString::fromLatin1(raw).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 6 && fields[1] == QLatin1String("POSIX") && fields[4].toLongLong() == getpid()
            && fields[5].endsWith(inode))
            ++count;
    }
    return count;
}

// Shows the folder in both views of the dialog, long enough for its model to
// list every file and ask for its icon and type, then cancels.
void BrowseAndCancel(QFileDialog& dialog)
{
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto* model = dialog.findChild<QFileSystemModel*>();
        for (QFileDialog::ViewMode mode : {QFileDialog::List, QFileDialog::Detail}) {
            dialog.setViewMode(mode);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 1500) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                if (model && clock.elapsed() > 500) {
                    const QModelIndex folder = model->index(dialog.directory().absolutePath());
                    for (int r = 0; r < model->rowCount(folder); ++r) {
                        // What a view paints: the icon and the type of each file.
                        model->data(model->index(r, 0, folder), Qt::DecorationRole);
                        model->data(model->index(r, 2, folder), Qt::DisplayRole);
                    }
                }
            }
        }
        dialog.grab().save(QDir::tempPath() + QStringLiteral("/file_dialog.png"));
        dialog.reject();
    });
}

class FileDialogLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A connection of the program holds the database, as while it runs.
        con_.emplace(App().database.data());
        (*con_)->scalar(QStringLiteral("select count(*) from ss_sale"));
        dataFile_ = DataDatabasePath(dbs_.appDir());
        locksBefore_ = PosixLocksOn(dataFile_);
        fileDialogShownHook = [](QFileDialog& dialog) { BrowseAndCancel(dialog); };
    }
    void TearDown() override
    {
        fileDialogShownHook = nullptr;
        con_.reset();
    }

    TestDatabases dbs_;
    std::optional<PooledConnection> con_;
    QString dataFile_;
    int locksBefore_ = 0;
};

} // namespace

TEST_F(FileDialogLocks, EveryDialogOfTheProgramBrowsesTheDataFolderWithoutDroppingTheLocks)
{
    ASSERT_GT(locksBefore_, 0) << "SQLite holds no lock on the open database";
    const QString folder = dbs_.appDir();
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"open (restore, import, styles, pictures)",
         [&] { ChooseOpenFile(nullptr, "恢复数据", folder, "*.bak (*.bak *.BAK)"); }},
        {"open, every file", [&] { ChooseOpenFile(nullptr, "选择文件", folder, QString()); }},
        {"save (backup, exports, styles, chart)",
         [&] { ChooseSaveFile(nullptr, "备份数据", folder + "/8.1_管理员_手动备份_data.bak", "*.bak"); }},
        {"grid export", [&] { MasterSaveFile(nullptr, folder + "/导出.xlsx", "Excel (*.xlsx)", nullptr); }},
    };
    for (const Case& c : cases) {
        c.open();
        EXPECT_EQ(PosixLocksOn(dataFile_), locksBefore_) << c.what;
    }
}

// The fault the dialogs are kept from: Qt's own dialog, left to guess the
// types, reads the database and the process loses its locks. (Shows that the
// check above would see it.)
TEST_F(FileDialogLocks, QtsDefaultDialogReadsTheFilesAndDropsTheLocks)
{
    ASSERT_GT(locksBefore_, 0);
    QFileDialog dialog(nullptr, "plain", dbs_.appDir(), QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    BrowseAndCancel(dialog);
    dialog.exec();
    EXPECT_LT(PosixLocksOn(dataFile_), locksBefore_);
}
