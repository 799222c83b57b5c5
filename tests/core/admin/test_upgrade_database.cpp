/*
 * Runs UpgradeDatabase on test data files and checks which scripts run, in what order, and what a
 * failure leaves behind. Scripts are rows of detaildb in the update database; many of them insert
 * a step into upgrade_trace in the data database, so the trace shows the order of the runs and
 * also a rollback, because the marks vanish with their transaction. The revision is the dbver row
 * of xt_accountset, and failures are read from the text files under ErrorLog. A test adds scripts,
 * sets the revision, runs the upgrade and compares trace, revision and log.
 */
#include "core/admin/upgrade_database.h"
#include "core/admin/backup.h"
#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "ui/state/app.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of detaildb. firstPass is stored in the flag column as 1 for the first pass and 0 for
// the second.
struct Script {
    int recid;
    int versionno;
    bool firstPass;
    QString content;
};

// One line of the error log, split into its fields ("code" → "U_10001", ...).
using LogEntry = QMap<QString, QString>;

// The databases are a member, so googletest builds them anew for each test and they are ready
// before SetUp runs.
class UpgradeDatabaseTest : public ::testing::Test {
protected:
    TestDatabases dbs;

    void SetUp() override
    {
        SKIP_ON_SERVER("the upgrade scripts of the update file, run on the data files");
        // Every script leaves its mark here, so the order of the runs can be read back.
        dbs.execData("create table upgrade_trace (seq integer primary key autoincrement, step text)");
    }

    void addScripts(const std::vector<Script>& scripts) const
    {
        auto con = DbConnection::open(UpdateDatabasePath(dbs.appDir()), DatabasePassword());
        // Quotes are doubled because a script is itself SQL with literals and is stored inside an
        // outer literal. The content is filled in last, so a percent marker within a script is not
        // taken for a placeholder.
        for (const Script& s : scripts)
            con->execScript(QStringLiteral("insert into detaildb(recid,versionno,flag,content) values (%1,%2,%3,'%4')")
                                .arg(s.recid)
                                .arg(s.versionno)
                                .arg(int(s.firstPass))
                                .arg(QString(s.content).replace("'", "''")));
    }
    // Changes the content only; recid, revision and pass stay, so the script keeps its place in
    // the order.
    void setScript(int recid, const QString& content) const
    {
        auto con = DbConnection::open(UpdateDatabasePath(dbs.appDir()), DatabasePassword());
        con->execScript(QStringLiteral("update detaildb set content='%1' where recid=%2")
                            .arg(QString(content).replace("'", "''"))
                            .arg(recid));
    }
    // Only updates an existing row: once the dbver row has been deleted, this cannot bring it
    // back.
    void setRevision(const QString& value) const
    {
        dbs.execData("update xt_accountset set cfgvalues='" + value + "' where typeflag=1 and cfgkey='dbver'");
    }
    QVariant dataScalar(const QString& sql) const
    {
        PooledConnection con = App().database.data();
        return con->scalar(sql);
    }
    // A deleted dbver row reads as an empty string here, which lets a test compare that case like
    // the others.
    QString revision() const
    {
        return dataScalar("select cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'").toString();
    }
    QStringList trace() const
    {
        PooledConnection con = App().database.data();
        // seq grows with each insert, so sorting by it gives the order in which the scripts ran.
        const RowSet rows = con->query("select step from upgrade_trace order by seq");
        QStringList steps;
        for (int i = 0; i < rows.rowCount(); ++i)
            steps << rows.text(i, "step");
        return steps;
    }
    bool tableExists(const QString& name) const
    {
        return dataScalar("select count(*) from sqlite_master where type='table' and name='" + name + "'").toInt() == 1;
    }
    // Reads the log files in name order and returns one map per entry. Without an ErrorLog folder
    // the file list is empty, and so is the result.
    QVector<LogEntry> errorLog() const
    {
        QVector<LogEntry> entries;
        const QDir dir(dbs.appDir() + "/ErrorLog");
        for (const QString& name : dir.entryList({"*.txt"}, QDir::Files, QDir::Name)) {
            // The bytes are taken as UTF-16, two per character, hence the halved size.
            QByteArray bytes = ReadFileBytes(dir.filePath(name));
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                    bytes.size() / 2);
            // Each entry begins with its own byte order mark, so splitting at U+FEFF yields one
            // piece per entry, even when several entries were appended to one file.
            for (QString line : text.split(QChar(0xFEFF), Qt::SkipEmptyParts)) {
                LogEntry e;
                // The last two characters are the line end and are cut off before the split at
                // tabs. Name and value part at the first full-width colon, so a message may
                // contain further ones.
                for (const QString& field : line.chopped(2).split(u'\t')) {
                    const qsizetype colon = field.indexOf(QChar(0xFF1A));
                    e.insert(field.left(colon), field.mid(colon + 1));
                }
                entries << e;
            }
        }
        return entries;
    }
    // Demands exactly one entry in the whole folder, so earlier entries must be cleared before a
    // second call. The fatal assertion leaves only this helper, not the calling test, and keeps
    // log[0] from being read when the log is empty.
    void expectOneLogEntry(const QString& code, int actid, const QString& messagePart) const
    {
        const QVector<LogEntry> log = errorLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].value("code"), code);
        EXPECT_EQ(log[0].value("opflag"), "0");
        EXPECT_EQ(log[0].value("actid"), QString::number(actid));
        EXPECT_EQ(log[0].value("opid"), "-1");
        EXPECT_TRUE(log[0].value("msg").contains(messagePart)) << log[0].value("msg").toStdString();
    }

    // Repeatable scripts of revisions 1 and 2 in both passes, with recids that
    // follow neither the insertion order nor the revision order, plus scripts
    // of revision 0 that an upgrade from 0 must never run.
    void addDeliveredScripts() const
    {
        const auto mark = [](const QString& step) {
            return "insert into upgrade_trace(step) values ('" + step + "')";
        };
        // The order is pass, then revision, then recid: 31 and 40 come before 5 and 35 because
        // revision 1 goes first, and 8 runs before 3 in the second pass for the same reason.
        // Script 7 fills the table that script 30 creates, so it works only after the first pass.
        // Script 30 uses "if not exists" because a retry runs it again.
        addScripts({
            {40, 1, true, mark("v1 first 40")},
            {30, 1, true, "create table if not exists xt_newthing (newthingid integer primary key, name text)"},
            {31, 1, true, mark("v1 first 31")},
            {35, 2, true, mark("v2 first 35")},
            {5, 2, true, mark("v2 first 5")},
            {6, 2, true, ""},
            {7, 1, false, "insert into xt_newthing(newthingid,name) values (1,'甲')"},
            {8, 1, false, mark("v1 second 8")},
            {3, 2, false, mark("v2 second 3")},
            {50, 2, false, "   "},
            {1, 0, true, mark("v0 first 1")},
            {2, 0, false, mark("v0 second 2")},
        });
    }
    // The marks expected from revision 0. The first four belong to the first pass, which is what
    // mid(0, 4) relies on below; scripts 30, 6, 7 and 50 leave no mark.
    const QStringList fullRun{"v1 first 31", "v1 first 40", "v2 first 5", "v2 first 35",
                              "v1 second 8", "v2 second 3"};
};

} // namespace

TEST_F(UpgradeDatabaseTest, FromRevisionZeroRunsBothPassesInOrderAndStoresTheRevision)
{
    addDeliveredScripts();
    setRevision("0");
    UpgradeDatabase(App().database, App().facts);
    EXPECT_EQ(trace(), fullRun);
    // Script 7 leaves no mark, so its row is the proof that it ran.
    EXPECT_EQ(dataScalar("select name from xt_newthing where newthingid=1").toString(), QStringLiteral("甲"));
    EXPECT_EQ(revision(), "2");
    EXPECT_TRUE(errorLog().isEmpty());

    // Upgraded once: the next start runs nothing.
    UpgradeDatabase(App().database, App().facts);
    EXPECT_EQ(trace(), fullRun);
}

TEST_F(UpgradeDatabaseTest, FromRevisionOneRunsOnlyRevisionTwo)
{
    addDeliveredScripts();
    setRevision("1");
    UpgradeDatabase(App().database, App().facts);
    // Only scripts above the stored revision run. Scripts 30 and 7 of revision 1 stay out
    // together, so the table they share is not needed.
    EXPECT_EQ(trace(), (QStringList{"v2 first 5", "v2 first 35", "v2 second 3"}));
    EXPECT_EQ(revision(), "2");
}

TEST_F(UpgradeDatabaseTest, CurrentNewerOrUnmarkedDatabasesAreLeftAlone)
{
    addDeliveredScripts();
    struct Case {
        const char* what;
        QString revision; // empty: no dbver row
    };
    // The case that deletes the dbver row has to stay last, since setRevision could not restore
    // the row for a later one.
    for (const Case& c : {Case{"current", "2"}, Case{"newer", "5"}, Case{"no dbver row", ""}}) {
        if (c.revision.isEmpty())
            dbs.execData("delete from xt_accountset where typeflag=1 and cfgkey='dbver'");
        else
            setRevision(c.revision);
        UpgradeDatabase(App().database, App().facts);
        EXPECT_TRUE(trace().isEmpty()) << c.what;
        EXPECT_FALSE(tableExists("xt_newthing")) << c.what;
        EXPECT_EQ(revision(), c.revision) << c.what;
        EXPECT_TRUE(errorLog().isEmpty()) << c.what;
    }
}

TEST_F(UpgradeDatabaseTest, FailingFirstPassRollsBackEverythingAndSkipsTheSecondPass)
{
    addDeliveredScripts();
    // Recid 36 sorts behind 35, so this script fails after all four first-pass marks were written.
    // The empty trace below therefore shows a rollback and not scripts that never started.
    addScripts({{36, 2, true, "insert into no_such_table values (1)"}});
    setRevision("0");
    UpgradeDatabase(App().database, App().facts);
    EXPECT_TRUE(trace().isEmpty());
    // SQLite rolls back a table creation with the transaction, so the table from script 30 is gone
    // too.
    EXPECT_FALSE(tableExists("xt_newthing"));
    EXPECT_EQ(revision(), "0");
    // U_10000 stands for a failure in the first pass, and actid carries the recid of the failing
    // script.
    expectOneLogEntry("U_10000", 36, "no such table: no_such_table");
}

TEST_F(UpgradeDatabaseTest, FailingSecondPassKeepsTheFirstPassAndTheOldRevisionThenRetries)
{
    addDeliveredScripts();
    // As the highest recid of revision 2 in the second pass, this script fails after 7, 8 and 3
    // have done their work.
    addScripts({{60, 2, false, "insert into no_such_table values (1)"}});
    setRevision("0");
    UpgradeDatabase(App().database, App().facts);
    EXPECT_EQ(trace(), fullRun.mid(0, 4)); // second-pass marks rolled back
    EXPECT_TRUE(tableExists("xt_newthing"));
    // The table was committed with the first pass, while the row of script 7 belonged to the
    // second pass and was rolled back.
    EXPECT_EQ(dataScalar("select count(*) from xt_newthing").toInt(), 0);
    EXPECT_EQ(revision(), "0");
    expectOneLogEntry("U_10001", 60, "no such table: no_such_table");

    // The script is mended; the next start runs both passes again.
    setScript(60, "insert into upgrade_trace(step) values ('v2 second 60')");
    UpgradeDatabase(App().database, App().facts);
    // The four marks of the failed run stay, then the retry adds the six of a full run and the
    // mended script: 4 + 6 + 1 = 11 steps. First-pass scripts must therefore bear being run twice.
    EXPECT_EQ(trace(), fullRun.mid(0, 4) + fullRun + QStringList{"v2 second 60"});
    EXPECT_EQ(revision(), "2");
    // Still the entry of the first attempt; the successful retry adds none.
    EXPECT_EQ(errorLog().size(), 1);
}

TEST_F(UpgradeDatabaseTest, SecondPassThatLosesTheRevisionRowIsRolledBack)
{
    addDeliveredScripts();
    // The script itself succeeds, but the new revision then has no row to go into. This counts as
    // a failure of the second pass, and the rollback brings the row back.
    addScripts({{61, 2, false, "delete from xt_accountset where typeflag=1 and cfgkey='dbver'"}});
    setRevision("0");
    UpgradeDatabase(App().database, App().facts);
    EXPECT_EQ(trace(), fullRun.mid(0, 4));
    EXPECT_EQ(revision(), "0");
    // No single script is to blame, so actid is 0.
    expectOneLogEntry("U_10001", 0, "dbver");
}

TEST_F(UpgradeDatabaseTest, FailuresBeforeThePassesChangeNothing)
{
    addDeliveredScripts();
    struct Case {
        const char* what;
        QString revision;
        bool removeScriptDatabase;
        QString messagePart;
    };
    const Case cases[] = {
        {"revision is no number", "abc", false, "abc"},
        {"revision is empty", "", false, "dbver"},
        {"script database missing", "0", true, ""},
    };
    // The case that renames the script database comes last because the rename is not undone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setRevision(c.revision);
        if (c.removeScriptDatabase) {
            // Idle pooled connections are closed first, as a file still open can block the rename
            // on Windows.
            App().database.closeIdle();
            ASSERT_TRUE(QFile::rename(UpdateDatabasePath(dbs.appDir()), UpdateDatabasePath(dbs.appDir()) + ".gone"));
        }
        UpgradeDatabase(App().database, App().facts);
        EXPECT_TRUE(trace().isEmpty());
        EXPECT_EQ(revision(), c.revision);
        // U_10002 marks a failure before either pass; no script has run yet, so actid is 0.
        expectOneLogEntry("U_10002", 0, c.messagePart);
        // The next case again expects exactly one entry in the folder.
        QDir(dbs.appDir() + "/ErrorLog").removeRecursively();
    }
}

TEST_F(UpgradeDatabaseTest, ScriptsOfANewRevisionInTheInstallationRunOnceAfterABackup)
{
    // The installation ships scripts of revision 3; the folder's own copy
    // (left by an earlier release) holds another script that must not run.
    QTemporaryDir share;
    // Copied before script 92 is added, so that script exists only in the folder's own copy.
    ASSERT_TRUE(QFile::copy(UpdateDatabasePath(dbs.appDir()), UpdateDatabasePath(share.path())));
    addScripts({{92, 3, true, "insert into upgrade_trace(step) values ('folder copy')"}});
    {
        auto con = DbConnection::open(UpdateDatabasePath(share.path()), DeliveredDatabasePassword());
        con->execScript("insert into detaildb(recid,versionno,flag,content) values "
                        "(90,3,1,'insert into upgrade_trace(step) values (''v3 first 90'')'),"
                        "(91,3,0,'insert into upgrade_trace(step) values (''v3 second 91'')')");
    }
    App().facts.sharedDir = share.path();
    setRevision("2");

    UpgradeDatabase(App().database, App().facts);
    EXPECT_EQ(trace(), (QStringList{"v3 first 90", "v3 second 91"}));
    EXPECT_EQ(revision(), "3");
    EXPECT_TRUE(errorLog().isEmpty());
    const QStringList backups = QDir(BackupFolder(dbs.appDir())).entryList({"*_升级前备份_*_data.bak"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    // The copy is the database as it was before the scripts ran.
    {
        auto before = DbConnection::open(BackupFolder(dbs.appDir()) + "/" + backups.first(), DatabasePassword());
        EXPECT_EQ(before->scalar("select count(*) from upgrade_trace").toInt(), 0);
        EXPECT_EQ(before->scalar("select cfgvalues from xt_accountset where cfgkey='dbver'").toString(), "2");
    }

    // The next start finds the database at the shipped revision: nothing runs, nothing is copied.
    UpgradeDatabase(App().database, App().facts);
    EXPECT_EQ(trace(), (QStringList{"v3 first 90", "v3 second 91"}));
    EXPECT_EQ(QDir(BackupFolder(dbs.appDir())).entryList({"*_升级前备份_*_data.bak"}, QDir::Files).size(), 1);
    // The facts are global and the temporary folder is deleted when the test ends, so the path
    // must not stay behind.
    App().facts.sharedDir = App().facts.appDir;
}
