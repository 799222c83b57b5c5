#include "core/admin/upgrade_database.h"

#include "core/admin/backup.h"
#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database_password.h"
#include "core/db/error_log.h"
#include "core/db/database.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"
#include "core/state/startup_checks.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kOpflag = 0;
constexpr int kOpid = -1;  // upgrade operations
constexpr int kNoScript = 0;

QString MessageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs the scripts of one pass for the revisions from + 1 to to, each revision
// by ascending recid; runningScript holds the recid of the statement being run
// (0 while none is).
void RunPass(DbConnection& data, DbConnection& scripts, bool firstPass, int from, int to, int& runningScript)
{
    const QString flag = firstPass ? QStringLiteral("true") : QStringLiteral("false");
    for (int r = from + 1; r <= to; ++r) {
        runningScript = kNoScript;
        const RowSet rows = scripts.query("select recid,content from detaildb where flag=" + flag
                                          + " and versionno=" + QString::number(r) + " order by recid asc");
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString content = rows.text(i, QStringLiteral("content"));
            if (content.trimmed().isEmpty())
                continue;
            runningScript = rows.integer(i, QStringLiteral("recid"));
            data.exec(content);
        }
        runningScript = kNoScript;
    }
}

// The scripts' database: the data folder's own through the pool, else the
// installation's, which is keyed with the delivered password unless it was
// given the folder's.
struct ScriptSource {
    std::optional<PooledConnection> pooled;
    std::unique_ptr<DbConnection> shipped;
    DbConnection& connection() { return pooled ? **pooled : *shipped; }
};

void OpenScripts(const Database& db, const ProgramFacts& facts, ScriptSource& source)
{
    const QString path = UpgradeScriptsPath(facts.appDir, facts.sharedDir);
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(UpdateDatabasePath(facts.appDir)).absoluteFilePath()) {
        source.pooled.emplace(db.update());
        return;
    }
    try {
        source.shipped = DbConnection::open(path, DeliveredDatabasePassword(), DbConnection::OpenMode::Installed);
    } catch (const DbError&) {
        source.shipped = DbConnection::open(path, db.password(), DbConnection::OpenMode::Installed);
    }
}

// The highest revision a shipped script brings the database to (0 without scripts).
int HighestScriptRevision(DbConnection& scripts)
{
    return scripts.scalar(QStringLiteral("select max(versionno) from detaildb")).toInt();
}

} // namespace

void UpgradeDatabase(const Database& db, const ProgramFacts& facts)
{
    int target = facts.dbRevision;

    std::optional<PooledConnection> data;
    ScriptSource scripts;
    int revisionRow = 0;
    int stored = 0;
    QString storedText;
    try {
        data.emplace(db.data());
        const RowSet revision = (*data)->query(
            "select accountsetid,cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'");
        if (revision.isEmpty())
            return;
        revisionRow = revision.integer(0, QStringLiteral("accountsetid"));
        // A revision that is no whole number is a broken settings row, not
        // revision 0: upgrading it would run every script ever shipped.
        bool ok = false;
        storedText = revision.text(0, QStringLiteral("cfgvalues"));
        stored = storedText.trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error("dbver is no whole number: '"
                                     + revision.text(0, QStringLiteral("cfgvalues")).toStdString() + "'");
        OpenScripts(db, facts, scripts);
        target = std::max(target, HighestScriptRevision(scripts.connection()));
        if (stored >= target)
            return;
        // What the scripts change can be undone from this copy.
        BackupIntoFolder(db, BackupKind::PreUpgrade, QStringLiteral("系统"), QDateTime::currentDateTime(),
                         kDefaultBackupsKept);
    } catch (...) {
        db.errorLog().write(kOpflag, kNoScript, kOpid, QStringLiteral("U_10002"), MessageOf(std::current_exception()));
        return;
    }

    DbConnection& dataDb = **data;
    DbConnection& scriptDb = scripts.connection();
    int runningScript = kNoScript;

    try {
        dataDb.inTransactionDo([&] { RunPass(dataDb, scriptDb, true, stored, target, runningScript); });
    } catch (...) {
        db.errorLog().write(kOpflag, runningScript, kOpid, QStringLiteral("U_10000"), MessageOf(std::current_exception()));
        return;
    }

    try {
        dataDb.inTransactionDo([&] {
            RunPass(dataDb, scriptDb, false, stored, target, runningScript);
            // A second-pass script may have removed the row; then the revision
            // is not stored and the pass must not count as done.
            // Only from the revision read at the start: a program or command
            // that upgraded meanwhile has run the scripts already.
            if (dataDb.exec("update xt_accountset set cfgvalues='" + QString::number(target)
                            + "' where accountsetid=" + QString::number(revisionRow) + " and cfgvalues='"
                            + SqlQuote(storedText) + "'")
                != 1)
                throw std::runtime_error("the dbver row was not updated");
        });
    } catch (...) {
        db.errorLog().write(kOpflag, runningScript, kOpid, QStringLiteral("U_10001"), MessageOf(std::current_exception()));
    }
}
