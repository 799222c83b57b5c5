#include "core/state/startup_checks.h"

#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database.h"

#include <QFileInfo>

Outcome CheckDatabaseFiles(const QString& appDir)
{
    if (!QFileInfo(DataDatabasePath(appDir)).isFile())
        return Outcome::failed(QStringLiteral("数据文件丢失！"));
    if (!QFileInfo(GridDatabasePath(appDir)).isFile())
        return Outcome::failed(QStringLiteral("表格文件丢失！"));
    if (!QFileInfo(UpdateDatabasePath(appDir)).isFile())
        return Outcome::failed(QStringLiteral("更新文件丢失！"));
    return Outcome::ok();
}

Outcome CheckDataDatabaseOpens(const Database& db)
{
    try {
        // An empty file opens as an empty database: reading a table of ours proves it is one.
        // The checked connection goes back to the pool, so the login that
        // follows does not derive the key a second time.
        PooledConnection con = db.data();
        con->scalar(QStringLiteral("select count(*) from xt_accountset"));
        return Outcome::ok();
    } catch (const std::exception& e) {
        return Outcome::failed(QStringLiteral("当前操作系统未安装数据库引擎！\n") + QString::fromUtf8(e.what()));
    }
}
