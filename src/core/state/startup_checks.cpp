#include "core/state/startup_checks.h"

#include "core/db/connection_pool.h"
#include "core/db/database_files.h"
#include "core/db/database.h"
#include "core/db/known_schema.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace {

// An encrypted database is whole pages of 512 bytes or more; a short or
// ragged file is damaged whatever the password.
bool LooksLikeWrongPassword(const std::exception& failure, const QString& file)
{
    const auto* error = dynamic_cast<const DbError*>(&failure);
    if (!error || (error->code() & 0xff) != SQLITE_NOTADB)
        return false;
    const qint64 size = QFileInfo(file).size();
    return size > 0 && size % 512 == 0;
}

} // namespace

QString UpgradeScriptsPath(const QString& appDir, const QString& sharedDir)
{
    const QString shipped = UpdateDatabasePath(sharedDir.isEmpty() ? appDir : sharedDir);
    return QFileInfo(shipped).isFile() ? shipped : UpdateDatabasePath(appDir);
}

Outcome CheckDatabaseFiles(const QString& appDir, const QString& sharedDir)
{
    if (!QFileInfo(DataDatabasePath(appDir)).isFile())
        return Outcome::failed(QStringLiteral("数据文件丢失！"));
    if (!QFileInfo(GridDatabasePath(appDir)).isFile())
        return Outcome::failed(QStringLiteral("表格文件丢失！"));
    if (!QFileInfo(UpgradeScriptsPath(appDir, sharedDir)).isFile())
        return Outcome::failed(QStringLiteral("更新文件丢失！"));
    return Outcome::ok();
}

Outcome CheckDataDatabaseOpens(const Database& db, bool* wrongPassword)
{
    if (wrongPassword)
        *wrongPassword = false;
    try {
        // An empty file opens as an empty database: reading a table of ours proves it is one.
        // The checked connection goes back to the pool, so the login that
        // follows does not derive the key a second time.
        PooledConnection con = db.data();
        con->scalar(QStringLiteral("select count(*) from xt_accountset"));
    } catch (const std::exception& e) {
        if (wrongPassword)
            *wrongPassword = LooksLikeWrongPassword(e, DataDatabasePath(db.programFolder()));
        return Outcome::failed(QStringLiteral("当前操作系统未安装数据库引擎！\n") + QString::fromUtf8(e.what()));
    }
    // A server's tables were checked when the start logged in to it.
    return db.onServer() ? Outcome::ok() : CheckDataDatabaseSchema(db);
}

Outcome CheckDataDatabaseSchema(const Database& db)
{
    try {
        PooledConnection con = db.data();
        const QStringList foreign = ForeignSchemaObjects(*con, DatabaseKind::Data);
        if (foreign.isEmpty())
            return Outcome::ok();
        return Outcome::refused(QStringLiteral("数据库包含未知的数据库对象：%1，已拒绝打开。\n"
                                               "这些对象不是本系统建立的，可能改动收据数据。"
                                               "请用 veltrim-cli restore 恢复一份完好的备份，或联系技术支持。")
                                    .arg(ForeignObjectsText(foreign)));
    } catch (const std::exception& e) {
        return Outcome::failed(QStringLiteral("不能读取数据库的结构：") + QString::fromUtf8(e.what()));
    }
}
