/*
 * Fills an empty server database, either with the delivered rows or with the tables of a folder's
 * files. Both ways refuse a database that already has tables, then run one transaction: the schema
 * comes first, the rows next and the identity's next number last. The helpers report trouble by
 * throwing DbError, which leaves the transaction's callback and becomes a failed outcome in the
 * two public functions.
 */
#include "core/db/server_setup.h"

#include "core/db/database.h"
#include "core/db/known_schema.h"
#include "core/db/server_connection.h"
#include "core/db/server_schema.h"
#include "core/db/sql_names.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace {

// Reads a script built into the program. A missing one throws, so a schema is never created with
// one of its scripts skipped.
QString Resource(const QString& name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(0, QStringLiteral("missing script ") + name);
    return QString::fromUtf8(file.readAll());
}

const QStringList& SchemaScripts()
{
    static const QStringList names{QStringLiteral("datacfg_schema.sql"), QStringLiteral("gridcfg_schema.sql"),
                                   QStringLiteral("updatecfg_schema.sql")};
    return names;
}

qint64 ServerTableCount(ServerConnection& server)
{
    return server
        .scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema=current_schema()"))
        .toLongLong();
}

// Both public functions ask this before their transaction begins, so a refusal comes before the
// first statement that writes.
Outcome RefuseUnlessEmpty(ServerConnection& server)
{
    if (const qint64 tables = ServerTableCount(server); tables > 0)
        return Outcome::refused(
            QStringLiteral("服务器数据库中已有 %1 个数据表，未做任何改动。请使用一个新建的空数据库。").arg(tables));
    return Outcome::ok();
}

void CreateSchema(ServerConnection& server)
{
    // The preamble must run first: the converted scripts declare citext columns, and that type
    // exists only once its extension is there.
    server.execScript(ServerPreamble(Resource(QStringLiteral("server/jet_functions.sql"))));
    for (const QString& name : SchemaScripts())
        server.execScript(ServerSchemaScript(Resource(name)));
}

// The one key the server numbers itself continues after the copied rows.
void ContinueIdentities(ServerConnection& server)
{
    // With false as the last argument, the next number handed out is exactly the one set: a
    // highest key of 41 gives 42, and an empty table gives 1. Without this, new rows could collide
    // with keys that were loaded explicitly.
    server.execScript(QStringLiteral(
        "SELECT setval(pg_get_serial_sequence('aa_stafflvcfg','stafflvcfgid'), "
        "coalesce((SELECT max(stafflvcfgid) FROM aa_stafflvcfg), 0) + 1, false)"));
}

// A table or column name written into a statement: only plain identifiers,
// which every name of the program's tables is.
QString Name(const QString& name)
{
    // Names can't be bound as values, so they are checked here before they become part of a
    // statement's text.
    if (!IsSqlIdentifier(name))
        throw DbError(0, QStringLiteral("不能迁移的名称：") + name);
    return name;
}

// The underscore is a wildcard in LIKE, so it is escaped with "!"; otherwise a table named "txt"
// would be left out as well.
QStringList TablesOf(DbConnection& file)
{
    // Not the text index (tx_): it is the embedded engine's own, derived from the rest.
    const RowSet rows = file.query(QStringLiteral(
        "select name from sqlite_master where type='table' and name not like 'sqlite%' "
        "and name not like 'tx!_%' escape '!' order by name"));
    QStringList names;
    for (int r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, QStringLiteral("name"));
    return names;
}

// Copies one table in slices of its rows (in the order of the file's row
// numbers), each sent with COPY: a table of millions of lines never stands
// in memory whole. The column names come from the file's own table, which the
// known-schema check vouched for.
qint64 CopyTable(DbConnection& file, const QString& table, ServerConnection& server)
{
    constexpr int kSlice = 20000;
    // Each slice starts after the last row number seen, so no offset has to be counted through
    // again. A table of 45000 rows is read as 20000, 20000 and 5000. The alias keeps the row
    // number apart from a key column that "*" may return.
    const QString slice = QStringLiteral("select rowid as veltrim_copy_position, * from %1 where rowid>? "
                                         "order by rowid limit %2")
                              .arg(Name(table))
                              .arg(kSlice);
    qint64 copied = 0;
    // Starts at the lowest number so that rows numbered zero or below are copied too.
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        RowSet rows;
        file.query(slice, {after}, rows);
        // Reached by an empty table, and by one whose row count is an exact multiple of kSlice,
        // which needs one more read to find its end.
        if (rows.rowCount() == 0)
            return copied;
        QStringList columns;
        // Column 0 is the row number used for paging and doesn't belong to the table, so the names
        // start at 1, the same index copyInto is given.
        for (int c = 1; c < rows.columnCount(); ++c)
            columns << Name(rows.columns().at(c).name);
        server.copyInto(Name(table), columns, rows, 1);
        copied += rows.rowCount();
        // Must be taken from the last row of the slice, which is the highest because the rows are
        // ordered by rowid.
        after = rows.value(rows.rowCount() - 1, 0).toLongLong();
        if (rows.rowCount() < kSlice)
            return copied;
    }
}

// The engines may add the same doubles in a different order and differ in the last digits. Less
// than half a hundredth counts as equal: 10.001 and 10.004 match, 10.00 and 10.01 don't.
bool SameTotal(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

} // namespace

Outcome InitializeServer(ServerConnection& server)
{
    try {
        if (Outcome empty = RefuseUnlessEmpty(server); !empty.isOk())
            return empty;
        server.inTransactionDo([&] {
            CreateSchema(server);
            // The rows follow once every table exists, and the identity follows the rows because
            // it is computed from the highest key among them.
            for (const char* rows : {"datacfg_rows.sql", "printcfg_rows.sql", "gridcfg_rows.sql", "updatecfg_rows.sql"})
                server.execScript(Resource(QLatin1String(rows)));
            ContinueIdentities(server);
        });
        return Outcome::ok(QStringLiteral("服务器数据库已建立。"));
    } catch (const DbError& error) {
        return Outcome::failed(QStringLiteral("建立服务器数据库失败：") + error.message());
    }
}

Outcome MigrateFolderToServer(const Database& folder, ServerConnection& server, MigrationReport& report)
{
    report.lines.clear();
    try {
        if (Outcome empty = RefuseUnlessEmpty(server); !empty.isOk())
            return empty;
        struct Source {
            PooledConnection connection;
            DatabaseKind kind;
        };
        // The connections are held until the function returns. The data file must stay first,
        // since the comparison of totals reads sources[0].
        Source sources[] = {{folder.data(), DatabaseKind::Data},
                            {folder.grid(), DatabaseKind::Grid},
                            {folder.update(), DatabaseKind::Update}};
        // All the files are examined before the server is touched, so a foreign object in the last
        // one still refuses the whole migration early.
        for (Source& source : sources)
            if (const QStringList foreign = ForeignSchemaObjects(*source.connection, source.kind); !foreign.isEmpty())
                return Outcome::refused(QStringLiteral("数据文件中有本软件没有建立的对象（%1），未迁移。")
                                            .arg(ForeignObjectsText(foreign)));
        Outcome checked = Outcome::ok();
        // Errors from within the transaction are caught here so that their message can say the
        // server is unchanged; the outer catch takes those raised before it, such as from the
        // emptiness check.
        try {
            server.inTransactionDo([&] {
                CreateSchema(server);
                for (Source& source : sources)
                    for (const QString& table : TablesOf(*source.connection)) {
                        const qint64 copied = CopyTable(*source.connection, table, server);
                        const qint64 there =
                            server.scalar(QStringLiteral("select count(*) from ") + Name(table)).toLongLong();
                        // Throwing from inside the callback is what undoes the tables already
                        // copied.
                        if (there != copied)
                            throw DbError(0, QStringLiteral("%1：文件中 %2 行，服务器上 %3 行").arg(table).arg(copied).arg(there));
                        report.lines << QStringLiteral("%1 %2 行").arg(table).arg(copied);
                    }
                for (const auto& [table, column] : {std::pair{"ss_sale", "totalamt"}, std::pair{"ss_saledetail", "amt"}}) {
                    // The same text runs on both engines. coalesce turns the null sum of an empty
                    // table into 0, so two empty tables agree.
                    const QString sum = QStringLiteral("select coalesce(sum(%1),0) from %2").arg(QLatin1String(column), QLatin1String(table));
                    const double mine = sources[0].connection->scalar(sum).toDouble();
                    const double theirs = server.scalar(sum).toDouble();
                    if (!SameTotal(mine, theirs))
                        throw DbError(0, QStringLiteral("%1.%2 合计不符：文件中 %3，服务器上 %4")
                                             .arg(QLatin1String(table), QLatin1String(column))
                                             .arg(mine, 0, 'f', 2)
                                             .arg(theirs, 0, 'f', 2));
                    report.lines << QStringLiteral("%1.%2 合计 %3").arg(QLatin1String(table), QLatin1String(column)).arg(mine, 0, 'f', 2);
                }
                ContinueIdentities(server);
            });
        } catch (const DbError& error) {
            checked = Outcome::failed(QStringLiteral("迁移到服务器失败，服务器未做任何改动：") + error.message());
        }
        return checked.isOk() ? Outcome::ok(QStringLiteral("数据已迁移到服务器。")) : checked;
    } catch (const DbError& error) {
        return Outcome::failed(QStringLiteral("迁移到服务器失败：") + error.message());
    }
}
