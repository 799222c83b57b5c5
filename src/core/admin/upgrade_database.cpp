#include "core/admin/upgrade_database.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/database.h"

#include <exception>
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

} // namespace

void UpgradeDatabase(const Database& db, int target)
{

    std::optional<PooledConnection> data;
    std::optional<PooledConnection> scripts;
    int revisionRow = 0;
    int stored = 0;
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
        stored = revision.text(0, QStringLiteral("cfgvalues")).trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error("dbver is no whole number: '"
                                     + revision.text(0, QStringLiteral("cfgvalues")).toStdString() + "'");
        if (stored >= target)
            return;
        scripts.emplace(db.update());
    } catch (...) {
        db.errorLog().write(kOpflag, kNoScript, kOpid, QStringLiteral("U_10002"), MessageOf(std::current_exception()));
        return;
    }

    DbConnection& dataDb = **data;
    DbConnection& scriptDb = **scripts;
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
            if (dataDb.exec("update xt_accountset set cfgvalues='" + QString::number(target)
                            + "' where accountsetid=" + QString::number(revisionRow))
                != 1)
                throw std::runtime_error("the dbver row was not updated");
        });
    } catch (...) {
        db.errorLog().write(kOpflag, runningScript, kOpid, QStringLiteral("U_10001"), MessageOf(std::current_exception()));
    }
}
