#include "core/db/connection.h"

#include <sqlite3.h>


RowSet DbConnection::query(const QString& sql, const QVariantList& values)
{
    RowSet rows;
    queryStatement(sql, values, rows);
    return rows;
}

bool DbConnection::queryWithin(const QString& sql, const QVariantList& values, RowSet& target, qint64)
{
    queryStatement(sql, values, target);
    return true;
}

QVariant DbConnection::scalar(const QString& sql, const QVariantList& values)
{
    const RowSet rows = query(sql, values);
    return rows.rowCount() > 0 && rows.columnCount() > 0 ? rows.value(0, 0) : QVariant();
}

QString StorageFaultText(const std::exception& failure)
{
    const auto* error = dynamic_cast<const DbError*>(&failure);
    if (!error)
        return {};
    if (error->code() == kServerConnectionLost)
        return QStringLiteral("与数据库服务器的连接已断开，请检查网络和服务器后再试。");
    switch (error->code() & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足，请清理磁盘后再试。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("数据文件夹不能写入（只读或没有权限）。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据文件时出错（磁盘已满、只读或已损坏）。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据文件已损坏，请用“恢复数据”从备份恢复。");
    default:
        return {};
    }
}

// Relies on the extended code that fail() puts in the error; a plain SQLITE_CONSTRAINT, as
// execScript reports it, gives false.
bool IsUniqueViolation(const std::exception& failure)
{
    const auto* error = dynamic_cast<const DbError*>(&failure);
    return error && (error->code() == SQLITE_CONSTRAINT_UNIQUE || error->code() == SQLITE_CONSTRAINT_PRIMARYKEY);
}

bool IsConcurrencyConflict(const std::exception& failure)
{
    const auto* error = dynamic_cast<const DbError*>(&failure);
    return error && ((error->code() & 0xff) == SQLITE_BUSY || (error->code() & 0xff) == SQLITE_LOCKED);
}

