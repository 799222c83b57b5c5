#include "core/state/startup_checks.h"

#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/state/app_state.h"

#include <QFileInfo>

QString CheckDatabaseFiles(const QString& appDir)
{
    if (!QFileInfo(DataDatabasePath(appDir)).isFile())
        return QStringLiteral("数据文件丢失！");
    if (!QFileInfo(GridDatabasePath(appDir)).isFile())
        return QStringLiteral("表格文件丢失！");
    if (!QFileInfo(UpdateDatabasePath(appDir)).isFile())
        return QStringLiteral("更新文件丢失！");
    return {};
}

QString CheckDataDatabaseOpens()
{
    try {
        // An empty file opens as an empty database: reading a table of ours proves it is one.
        // The checked connection goes back to the pool, so the login that
        // follows does not derive the key a second time.
        PooledConnection con = App().database.data();
        con->scalar(QStringLiteral("select count(*) from xt_accountset"));
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("当前操作系统未安装数据库引擎！\n") + QString::fromUtf8(e.what());
    }
}
