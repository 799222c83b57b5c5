#include "core/db/catalogue.h"

#include "core/db/connection.h"

namespace {

bool OnServer(const DbConnection& con) { return con.engine() == StorageEngine::Server; }

QStringList FirstColumn(const RowSet& rows)
{
    QStringList values;
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.value(r, 0).toString();
    return values;
}

} // namespace

QStringList UserTableNames(DbConnection& con)
{
    // A table's oid grows with its creation as its rowid in sqlite_master does.
    return FirstColumn(con.query(
        OnServer(con) ? QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid=c.relnamespace "
                                       "where n.nspname=current_schema() and c.relkind='r' order by c.oid")
                      : QStringLiteral("select name from sqlite_master where type='table' "
                                       "and substr(name,1,7)<>'sqlite_' order by rowid")));
}

QStringList ColumnNames(DbConnection& con, const QString& table)
{
    QStringList names;
    if (OnServer(con)) {
        names = FirstColumn(con.query(QStringLiteral("select column_name from information_schema.columns "
                                                     "where table_schema=current_schema() and table_name=? "
                                                     "order by ordinal_position"),
                                      {table.toLower()}));
    } else {
        QString quoted = table;
        quoted.replace(u'\'', QStringLiteral("''"));
        const RowSet info = con.query(QStringLiteral("pragma table_info('%1')").arg(quoted));
        for (int r = 0; r < info.rowCount(); ++r)
            names << info.text(r, QStringLiteral("name"));
    }
    for (QString& name : names)
        name = name.toLower();
    return names;
}

bool IndexExists(DbConnection& con, const QString& index)
{
    const QVariant found = con.scalar(
        OnServer(con) ? QStringLiteral("select count(*) from pg_indexes where schemaname=current_schema() and indexname=?")
                      : QStringLiteral("select count(*) from sqlite_master where type='index' and name=? collate nocase"),
        {OnServer(con) ? index.toLower() : index});
    return found.toLongLong() > 0;
}

QString AllDigitsCondition(const DbConnection& con, const QString& expression)
{
    return OnServer(con) ? "(" + expression + ") ~ '^[0-9]*$'" : "(" + expression + ") not glob '*[^0-9]*'";
}
