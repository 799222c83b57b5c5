/*
 * Exercises the change of the database password against real encrypted files, and the restore of a
 * backup made under the earlier password. Each test runs change() on fresh databases, then judges
 * the outcome in two ways: by opening files directly with one password or the other, and by
 * querying through the application's pooled handle. Both views matter, because files and handle
 * must switch together or not at all. DatabasePassword() keeps returning the original password
 * after a change, so it stands for the old key throughout.
 */
#include "core/admin/database_rekey.h"

#include "core/admin/backup.h"
#include "core/db/connection.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Chinese text, a space and both kinds of quote are in here on purpose: a password pasted
// unescaped into an SQL statement would break on them.
const QString kNewPassword = QStringLiteral("店里的新密码 2024'\"");

bool Opens(const QString& file, const QString& password)
{
    try {
        auto con = DbConnection::open(file, password);
        return con->scalar("pragma integrity_check").toString() == "ok";
    } catch (const DbError&) {
        return false;
    }
}

class RekeyTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_ON_SERVER("the password the data files are encrypted with"); }
    QStringList files() const
    {
        return {DataDatabasePath(dbs.appDir()), GridDatabasePath(dbs.appDir()), UpdateDatabasePath(dbs.appDir())};
    }
    PasswordChangeResult change(const QString& password)
    {
        // The fixed operator and time make the backup's file name predictable: 2024-05-31 10:00
        // appears in it as 20240531_100000.
        return ChangeDatabasePassword(App().database, password, QStringLiteral("管理员"),
                                      QDateTime(QDate(2024, 5, 31), QTime(10, 0)));
    }
    TestDatabases dbs;
};

} // namespace

TEST_F(RekeyTest, AllThreeFilesTakeTheNewPasswordAndTheHandleOpensWithIt)
{
    // Something still in the WAL must survive the rekey.
    dbs.execData("insert into aa_color(colorid, name) values (900, '改密前写入')");
    { PooledConnection warm = App().database.data(); } // an idle pooled connection with the old key

    const PasswordChangeResult result = change(kNewPassword);

    ASSERT_TRUE(result.outcome.isOk()) << result.detail.toStdString();
    EXPECT_EQ(result.outcome.message(), kDatabasePasswordChanged);
    for (const QString& file : files()) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(Opens(file, kNewPassword));
        // Checking that the old password now fails shows the file was really re-encrypted, not
        // merely still readable.
        EXPECT_FALSE(Opens(file, DatabasePassword()));
    }
    // The handle must carry the new password as well, or its next new connection would fail on the
    // rekeyed files.
    EXPECT_EQ(App().database.password(), kNewPassword);
    EXPECT_EQ(DataColumn("select name from aa_color where colorid=900"), QStringList{"改密前写入"});
    PooledConnection grid = App().database.grid();
    // Reading rows from the grid file through the pool shows that the handle's password reaches
    // its other databases too.
    EXPECT_GT(grid->scalar("select count(*) from xt_gridcfg").toInt(), 0);
}

TEST_F(RekeyTest, TheBackupMadeFirstKeepsTheOldPasswordAndLaterBackupsCarryTheNewOne)
{
    const PasswordChangeResult result = change(kNewPassword);
    ASSERT_TRUE(result.outcome.isOk()) << result.detail.toStdString();

    EXPECT_EQ(QFileInfo(result.backupFile).fileName(), "8.1_管理员_改密前备份_20240531_100000_data.bak");
    EXPECT_EQ(QFileInfo(result.backupFile).path(), BackupFolder(dbs.appDir()));
    // The backup is taken before the rekey, so it opens with the old password only if it was
    // copied in its original state.
    EXPECT_TRUE(Opens(result.backupFile, DatabasePassword()));

    const QString later = dbs.appDir() + "/later_data.bak";
    ASSERT_TRUE(ManualBackup(App().database, later).isOk());
    EXPECT_TRUE(Opens(later, kNewPassword));
    EXPECT_FALSE(Opens(later, DatabasePassword()));
}

TEST_F(RekeyTest, AFileThatCannotBeRekeyedPutsTheOldPasswordBackOnTheOthers)
{
    // The last of the three is broken: the first two are rekeyed before it fails.
    const QString update = UpdateDatabasePath(dbs.appDir());
    // Idle connections are closed first so that none of them still holds the file that is
    // overwritten below.
    App().database.closeIdle();
    {
        QFile f(update);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two pages' worth of the letter x is no database under any password, so the rekey of this
        // file has to fail.
        f.write(QByteArray(8192, 'x'));
    }

    const PasswordChangeResult result = change(kNewPassword);

    EXPECT_TRUE(result.outcome.kind() == Outcome::Kind::Failed);
    EXPECT_EQ(result.outcome.message(), kDatabasePasswordNotChanged);
    EXPECT_FALSE(result.detail.isEmpty());
    // The detail text is meant for people to read, so neither password may appear in it.
    EXPECT_FALSE(result.detail.contains(kNewPassword));
    EXPECT_FALSE(result.detail.contains(DatabasePassword()));
    EXPECT_TRUE(Opens(DataDatabasePath(dbs.appDir()), DatabasePassword()));
    EXPECT_TRUE(Opens(GridDatabasePath(dbs.appDir()), DatabasePassword()));
    EXPECT_EQ(App().database.password(), DatabasePassword());
    // A query through the handle shows it still works with the old password after the roll back.
    EXPECT_FALSE(DataColumn("select cfgkey from xt_accountset").isEmpty());
}

TEST_F(RekeyTest, AnEmptyOrUnchangedPasswordChangesNothing)
{
    const PasswordChangeResult empty = change(QString());
    EXPECT_TRUE(empty.outcome.kind() == Outcome::Kind::Refused);
    EXPECT_EQ(empty.outcome.message(), kDatabasePasswordEmpty);
    const PasswordChangeResult same = change(DatabasePassword());
    EXPECT_TRUE(same.outcome.kind() == Outcome::Kind::NothingToDo);
    // An empty backup path in both cases shows that the password is checked before a backup is
    // made.
    EXPECT_TRUE(empty.backupFile.isEmpty());
    EXPECT_TRUE(same.backupFile.isEmpty());
    for (const QString& file : files())
        EXPECT_TRUE(Opens(file, DatabasePassword()));
}

TEST_F(RekeyTest, ABackupWithTheOldPasswordIsRestoredOnlyWithItsPasswordAndThenOpensWithTheCurrentOne)
{
    const QString old = dbs.appDir() + "/old_data.bak";
    dbs.execData("insert into aa_color(colorid, name) values (901, '旧备份里的')");
    ASSERT_TRUE(ManualBackup(App().database, old).isOk());
    ASSERT_TRUE(change(kNewPassword).outcome.isOk());
    {
        // The scope returns the connection to the pool before the restore replaces the data file.
        PooledConnection con = App().database.data();
        con->exec("delete from aa_color where colorid=901");
    }

    // With no password given, the restore tries nothing beyond what it knows, fails, and sets
    // passwordMayDiffer so that the caller can ask for the backup's password.
    const RestoreResult without = RestoreDataDatabase(App().database, old, "管理员");
    EXPECT_FALSE(without.restored);
    EXPECT_TRUE(without.passwordMayDiffer);
    EXPECT_EQ(without.message, kRestoreNotABackup);
    EXPECT_TRUE(DataColumn("select name from aa_color where colorid=901").isEmpty());

    const RestoreResult wrong = RestoreDataDatabase(App().database, old, "管理员", QDateTime::currentDateTime(), 30, "wrong");
    EXPECT_FALSE(wrong.restored);
    // Once a password has been supplied the flag stays false, even though that password was wrong.
    EXPECT_FALSE(wrong.passwordMayDiffer);

    const RestoreResult with = RestoreDataDatabase(App().database, old, "管理员", QDateTime::currentDateTime(), 30, DatabasePassword());
    ASSERT_TRUE(with.restored) << with.detail.toStdString();
    EXPECT_EQ(DataColumn("select name from aa_color where colorid=901"), QStringList{"旧备份里的"});
    // Idle connections are closed so that the file is opened directly, with nothing from the pool
    // in between. The restored data must be under the current password, not the backup's.
    App().database.closeIdle();
    EXPECT_TRUE(Opens(DataDatabasePath(dbs.appDir()), kNewPassword));
    EXPECT_FALSE(Opens(DataDatabasePath(dbs.appDir()), DatabasePassword()));
    EXPECT_TRUE(Opens(old, DatabasePassword())); // the chosen backup itself is left as it was
}
