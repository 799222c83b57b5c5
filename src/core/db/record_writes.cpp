#include "core/db/record_writes.h"

#include "core/db/database.h"
#include "core/db/load_rows.h"

QString SqlQuote(const QString& text)
{
    QString out = text;
    // Quotes are doubled before NUL is replaced: in the other order the quotes of '||char(0)||'
    // would be doubled too and the concatenation would become plain text. O'Neil becomes O''Neil.
    out.replace(u'\'', QStringLiteral("''"));
    // SQLite reads a statement only up to a NUL character: one inside the
    // literal is spelled as a concatenation, so the text arrives whole.
    out.replace(QChar(0), QStringLiteral("'||char(0)||'"));
    return out;
}

int NextTableKey(const QString& table, DbConnection& connection)
{
    return NextTableKeys(table, 1, connection);
}

int NextTableKeys(const QString& table, int count, DbConnection& connection)
{
    if (count <= 0)
        return 0;
    try {
        // Bound values: one prepared statement serves every table's counter.
        RowSet rs;
        connection.query(QStringLiteral("select maxkey from xt_tablekey where tablename=?"), {table}, rs);
        if (rs.rowCount() == 0) {
            connection.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values(?,?)"), {table, count});
            return 1;
        }
        const int key = rs.value(0, 0).toInt() + 1;
        connection.exec(QStringLiteral("update xt_tablekey set maxkey=maxkey+? where tablename=?"), {count, table});
        return key;
    } catch (const std::exception&) {
        // A key whose counter was not advanced would be handed out twice: report no key.
        return 0;
    }
}

namespace {
// Counts rows whose keyColumn is not NULL; an empty condition leaves out the where clause and
// counts the whole table.
int CountRows(DbConnection& con, const QString& keyColumn, const QString& table, const QString& condition)
{
    QString sql = "select count(" + keyColumn + ") as iCnt from " + table;
    if (!condition.isEmpty())
        sql += " where " + condition;
    return con.scalar(sql).toInt();
}
} // namespace

Outcome InsertRecord(const Database& db, const InsertRecordArgs& a)
{
    int key = 0;
    const Outcome duplicate = Outcome::refused(a.duplicateLabel + QStringLiteral("重复！"));
    try {
        PooledConnection con = db.data();
        const QString reuse = a.reuseCondition.isEmpty()
            ? QString()
            : "select top 1 " + a.keyColumn + " from " + a.table + " where " + a.reuseCondition + " order by "
                + a.keyColumn + " asc";
        const auto findReused = [&] {
            RowSet found;
            con->query(reuse, a.reuseValues, found);
            if (found.rowCount() == 0 || found.value(0, 0).isNull())
                return false;
            key = found.value(0, 0).toInt();
            if (a.reused)
                *a.reused = true;
            return true;
        };
        // A record that is there already is taken without the write lock: a
        // reader sees it as surely as the transaction would. Only a record to
        // make needs the transaction, which looks again.
        const Outcome done = !reuse.isEmpty() && findReused() ? Outcome::ok() : con->inTransactionUnlessRefused([&]() -> Outcome {
            // The checks run inside the write transaction: another process cannot
            // store the same code or the same record between check and insert.
            if (!reuse.isEmpty() && findReused())
                return Outcome::ok();
            if (CountRows(*con, a.keyColumn, a.table, a.duplicateCondition) >= 1)
                return duplicate;
            key = NextTableKey(a.table, *con);
            if (key <= 0)
                throw DbError(0, "no key could be allocated for " + a.table);
            QString values = a.values;
            if (a.numbering > 0) {
                if (!a.nextCode)
                    throw DbError(0, "no numbering given for " + a.table);
                values += ",'" + SqlQuote(a.nextCode(a.numberingKind, *con)) + "'";
            }
            con->exec("insert into " + a.table + "(" + a.columns + "," + a.keyColumn + ")values(" + values + ","
                      + QString::number(key) + ")");
            return Outcome::ok();
        });
        if (!done.isOk()) {
            key = 0;
            return done;
        }
    } catch (const std::exception& e) {
        key = 0;
        if (IsUniqueViolation(e))
            return duplicate;
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10001"), QString::fromUtf8(e.what()));
        return Outcome::failed(QStringLiteral("保存失败！"));
    }
    if (a.newKey)
        *a.newKey = key;
    if (key > 0 && a.reloadFlag > 0 && a.reloadTarget) {
        // One prepared statement for every reload of the table, the key bound.
        const QString reload = "select " + a.reloadColumns + " from " + a.reloadTable + " where " + a.keyColumn + "=?";
        try {
            PooledConnection con = db.data();
            con->query(reload, {key}, *a.reloadTarget);
        } catch (const std::exception& e) {
            a.reloadTarget->close();
            db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()) + "(" + reload + ")");
        }
    }
    return Outcome::ok();
}

Outcome UpdateRecord(const Database& db, const UpdateRecordArgs& a)
{
    const bool printStyles = a.table == u"pr_printcfg";
    const Outcome duplicate = Outcome::refused(printStyles ? QStringLiteral("保存失败！样式名称重复！")
                                                           : QStringLiteral("保存失败！该资料已存在！"));
    try {
        PooledConnection con = db.data();
        QString sql = "update " + a.table + " set " + a.assignments;
        if (!a.updateCondition.isEmpty())
            sql += " where " + a.updateCondition;
        const Outcome done = con->inTransactionUnlessRefused([&]() -> Outcome {
            if (CountRows(*con, a.keyColumn, a.table, a.existCondition) == 0)
                return Outcome::refused(printStyles ? QStringLiteral("保存失败！该样式不存在！")
                                                    : QStringLiteral("保存失败！该资料不存在！"));
            if (CountRows(*con, a.keyColumn, a.table, a.duplicateCondition) >= 1)
                return duplicate;
            con->exec(sql);
            return Outcome::ok();
        });
        if (!done.isOk())
            return done;
    } catch (const std::exception& e) {
        if (IsUniqueViolation(e))
            return duplicate;
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10002"), QString::fromUtf8(e.what()));
        return Outcome::failed(QStringLiteral("保存失败！"));
    }
    if (a.reloadFlag > 0 && a.reloadTarget)
        // The update stands; a reload that failed leaves the target closed and is logged.
        static_cast<void>(LoadRows(db, *a.reloadTarget, QueryMode::Plain, a.reloadTable, a.reloadColumns,
                                   a.keyColumn + " asc", false, {}, 1, a.updateCondition));
    return Outcome::ok();
}

// The number of deleted rows is not checked: a condition that matches nothing still answers ok.
Outcome DeleteRecord(const Database& db, const QString& table, const QString& condition)
{
    try {
        PooledConnection con = db.data();
        QString sql = "delete from " + table;
        if (!condition.isEmpty())
            sql += " where " + condition;
        con->inTransactionDo([&] { con->exec(sql); });
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10003"), QString::fromUtf8(e.what()));
        return Outcome::failed(QStringLiteral("删除失败！"));
    }
    return Outcome::ok();
}
