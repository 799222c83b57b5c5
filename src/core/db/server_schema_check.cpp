/*
 * Decides whether a server's database fits the program, using queries that only read. The release
 * is judged first, then the number of tables, the presence of the settings table and the stored
 * revision. The first condition that isn't met returns its own refusal, so a later step can rely
 * on the earlier ones. A DbError from a query becomes a failed outcome instead of a refusal.
 */
#include "core/db/server_schema_check.h"

#include "core/db/server_connection.h"

namespace {

// For example, 150004 splits into 15 and 4 and gives "15.4"; 130000 gives "13.0".
QString ReleaseText(int serverVersion)
{
    // From 10 on the number is major * 10000 + minor.
    return QStringLiteral("%1.%2").arg(serverVersion / 10000).arg(serverVersion % 10000);
}

// Returns 1 or 0 for the settings table and puts the count for the current schema into allTables.
// In an empty schema the sum is null, which reads as 0.
qint64 ProgramTablesThere(ServerConnection& server, qint64& allTables)
{
    const RowSet counts = server.query(QStringLiteral(
        "select count(*) as alltables, sum(case when table_name='xt_accountset' then 1 else 0 end) as settings "
        "from information_schema.tables where table_schema=current_schema()"));
    allTables = counts.value(0, 0).toLongLong();
    return counts.value(0, 1).toLongLong();
}

} // namespace

Outcome CheckServerVersion(int serverVersion)
{
    if (serverVersion >= kOldestServerVersion)
        return Outcome::ok();
    return Outcome::refused(QStringLiteral("数据库服务器的版本 PostgreSQL %1 太旧，本软件需要 PostgreSQL %2 或更新的版本。")
                                .arg(ReleaseText(serverVersion), ReleaseText(kOldestServerVersion)));
}

Outcome CheckServerSchema(ServerConnection& server, int expectedRevision)
{
    if (Outcome version = CheckServerVersion(server.serverVersion()); !version.isOk())
        return version;
    try {
        qint64 allTables = 0;
        const qint64 settingsTable = ProgramTablesThere(server, allTables);
        // Asked before the settings table, because an empty database lacks that table too but
        // needs different advice.
        if (allTables == 0)
            return Outcome::refused(QStringLiteral(
                "服务器数据库尚未建立：其中没有本软件的数据表。请先运行 veltrim-cli --database 地址 server init "
                "建立数据库，或用 server migrate --from-folder 把数据文件夹迁移过去。"));
        if (settingsTable == 0)
            return Outcome::refused(QStringLiteral(
                "服务器数据库中的 %1 个数据表不是本软件建立的，未做任何改动。请使用为本软件建立的数据库。")
                                        .arg(allTables));
        const RowSet revision = server.query(
            QStringLiteral("select cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'"));
        bool whole = false;
        // whole stays false for a missing row, an empty value or text such as "12a", so an
        // unreadable revision is refused below and never compared as 0.
        const int stored = revision.isEmpty() ? 0 : revision.value(0, 0).toString().trimmed().toInt(&whole);
        if (!whole)
            return Outcome::refused(
                QStringLiteral("服务器数据库中没有可读的数据库版本号，不能确定它的结构，未做任何改动。"));
        if (stored > expectedRevision)
            return Outcome::refused(QStringLiteral(
                "服务器数据库的结构版本 A%1 比本程序的 A%2 新，是更新版本的程序建立或升级的。请安装新版本的程序；"
                "数据库不会被降级。").arg(stored).arg(expectedRevision));
        if (stored < expectedRevision)
            return Outcome::refused(QStringLiteral(
                "服务器数据库的结构版本 A%1 比本程序需要的 A%2 旧，本程序不在服务器上自动升级，"
                "未做任何改动。请使用与它相符的程序版本。").arg(stored).arg(expectedRevision));
        return Outcome::ok();
    } catch (const DbError& error) {
        return Outcome::failed(QStringLiteral("检查服务器数据库失败：") + error.message());
    }
}
