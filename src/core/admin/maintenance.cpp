/*
 * Walks the user tables of the database inside one transaction and, depending on the mode, either
 * resets key counters or rewrites name codes. The key column's name is derived from the table's
 * name, and a query that returns no rows tells whether the table has that column with an integer
 * type; tables that don't fit are passed over. Errors travel as exceptions out of the transaction
 * and become a plain failed outcome at the end.
 */
#include "core/admin/maintenance.h"

#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/db/record_writes.h"
#include "core/db/sql_names.h"
#include "core/master/name_code.h"
#include "core/state/app_state.h"

#include <QStringList>

namespace {

// Tables whose keys are not handed out through xt_tablekey.
const QStringList kUntouchedTables = {QStringLiteral("xt_tablekey"), QStringLiteral("xt_gridcfg"),
                                      QStringLiteral("aa_stafflvcfg")};
// Compared with the first three characters of the table name in lower case, so entries must be
// three lower-case characters long.
const QStringList kKeyedFamilies = {QStringLiteral("aa_"), QStringLiteral("pr_"), QStringLiteral("ss_"),
                                    QStringLiteral("xt_")};

// The user tables of the database, in the order they were created. Names are
// written into statements unquoted, so only plain identifiers are taken.
QStringList UserTables(DbConnection& con)
{
    QStringList tables;
    for (QString name : UserTableNames(con)) {
        // The quotes have to go before the identifier test, which is meant for the bare name.
        name.remove(u'`');
        if (IsSqlIdentifier(name) && !kUntouchedTables.contains(name, Qt::CaseInsensitive))
            tables << name;
    }
    return tables;
}

struct TableShape {
    bool integerKey = false;
    bool nameColumns = false; // name and namecode
};

TableShape ShapeOf(DbConnection& con, const QString& table, const QString& keyColumn)
{
    // The condition matches no row; only the column names and types of the result are used.
    const RowSet rs = con.query("select * from " + table + " where 1=0");
    TableShape shape;
    const int key = rs.columnIndex(keyColumn);
    // columnIndex is tested first because a table without the key column has no valid index to
    // pass to at().
    shape.integerKey = key >= 0 && rs.columns().at(key).type == ColumnType::Integer;
    shape.nameColumns = rs.hasColumn(QStringLiteral("name")) && rs.hasColumn(QStringLiteral("namecode"));
    return shape;
}

// The key drawn from NextTableKey is thrown away: the call is there so that the update below finds
// a row. With keys 3, 7 and 12 maxkey becomes 12; in an empty table max() is null, which converts
// to 0.
void RefreshKey(DbConnection& con, const QString& table, const QString& keyColumn)
{
    // Creates the xt_tablekey row when the table has none yet.
    if (NextTableKey(table, con) <= 0)
        throw DbError(0, "no key row for " + table);
    const qint64 maxId = con.scalar("select max(" + keyColumn + ") as iMaxID from " + table).toLongLong();
    con.exec("update xt_tablekey set maxkey=" + QString::number(maxId) + " where tablename='" + SqlQuote(table)
             + "'");
}

void RefreshInitials(DbConnection& con, const QString& table, const QString& keyColumn)
{
    const RowSet rs = con.query("select name," + keyColumn + " from " + table);
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString code = NameCode(rs.text(r, QStringLiteral("name")));
        con.exec("update " + table + " set namecode='" + SqlQuote(code) + "' where " + keyColumn + "="
                 + QString::number(rs.value(r, keyColumn).toLongLong()));
    }
}

} // namespace

Outcome RefreshTables(const Database& db, RefreshMode mode)
{
    try {
        PooledConnection con = db.data();
        con->inTransactionDo([&] {
            for (const QString& table : UserTables(*con)) {
                const QString family = table.left(3).toLower();
                const QString keyColumn = table.mid(3) + QStringLiteral("id");
                if (mode == RefreshMode::Keys) {
                    if (kKeyedFamilies.contains(family) && ShapeOf(*con, table, keyColumn).integerKey)
                        RefreshKey(*con, table, keyColumn);
                } else if (family == QLatin1String("aa_")) {
                    const TableShape shape = ShapeOf(*con, table, keyColumn);
                    if (shape.integerKey && shape.nameColumns)
                        RefreshInitials(*con, table, keyColumn);
                }
            }
        });
        return Outcome::ok(kRefreshSucceeded);
    } catch (...) {
        return Outcome::failed(kRefreshFailed);
    }
}
