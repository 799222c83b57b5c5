/*
 * Creates, fills, refreshes and removes the text index of a data database, taking both its objects
 * and the list of searched columns from the last part of the schema script. Building runs that
 * part and then fills tx_gram from the rows present; rebuilding empties tx_gram and repeats only
 * the fill. Since the SQL is found by text patterns, the script's spelling matters to the code
 * here. EnsureTextIndex is the entry that opens its own connection and turns exceptions into an
 * outcome.
 */
#include "core/admin/text_index_upkeep.h"

#include "core/db/database.h"

#include <QFile>
#include <QRegularExpression>

#include <exception>

namespace {

// The heading of the schema script's last part, which makes the index.
constexpr char kSectionHeading[] = "-- Text index of the contains-searches";

// Returns everything from the heading to the end of the script. Whatever is added after the index
// part would therefore be run by BuildTextIndex and dropped by DropTextIndex.
QString TextIndexScript()
{
    QFile script(QStringLiteral(":/schema/datacfg_schema.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw DbError(0, QStringLiteral("the data schema script is missing from the program"));
    const QString text = QString::fromUtf8(script.readAll());
    const qsizetype from = text.indexOf(QLatin1String(kSectionHeading));
    if (from < 0)
        throw DbError(0, QStringLiteral("the data schema script has no text index part"));
    return text.mid(from);
}

// Every searched column the triggers read, as "table.column", from the script's triggers.
QStringList IndexedColumns(const QString& script)
{
    // "CREATE TRIGGER t AFTER UPDATE OF name, spec ON aa_goods" gives "aa_goods.name" and
    // "aa_goods.spec". The pattern wants capitals and single blanks; a trigger written otherwise
    // is passed over, and its columns are missing from the fill.
    static const QRegularExpression trigger(
        QStringLiteral("CREATE TRIGGER \\w+ AFTER UPDATE OF ([\\w, ]+) ON (\\w+)"));
    QStringList columns;
    for (auto m = trigger.globalMatch(script); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        for (const QString& column : found.captured(1).split(u',', Qt::SkipEmptyParts))
            columns << found.captured(2) + u'.' + column.trimmed();
    }
    return columns;
}

} // namespace

bool HasTextIndex(DbConnection& con)
{
    // The one table stands for the whole index, which holds as long as its objects are made and
    // dropped together.
    return con.scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name='tx_gram'"))
               .toInt()
        > 0;
}

namespace {

// Writes the sequences of every text the rows hold into the empty tx_gram.
void FillTextIndex(DbConnection& con, const QString& script)
{
    // Every distinct text once, told apart by its exact characters, with the
    // sequences the triggers give it.
    QStringList texts;
    for (const QString& column : IndexedColumns(script)) {
        const QString table = column.section(u'.', 0, 0), name = column.section(u'.', 1);
        texts << "select " + name + " collate binary as v from " + table + " where " + name + "<>''";
    }
    // Takes up to six characters from each position p: "Abcdefgh" gives "abcdef" at 1 and "gh" at
    // 7. Positions past 1000 all give '', which distinct reduces to one row per text.
    con.execScript("insert into tx_gram(gram, val) select distinct case when p>1000 then '' else "
                   "lower(substr(v, p, 6)) end, v from (" + texts.join(QStringLiteral(" union ")) + "), tx_pos "
                   "where p<=length(v)");
}

} // namespace

void BuildTextIndex(DbConnection& con)
{
    const QString script = TextIndexScript();
    // The script goes first because the fill reads tx_pos and writes tx_gram.
    con.execScript(script);
    FillTextIndex(con, script);
}

void RebuildTextIndex(DbConnection& con)
{
    if (!HasTextIndex(con))
        return;
    // Emptying and filling share a transaction, so other connections do not meet an empty index in
    // between.
    con.inTransactionDo([&] {
        con.execScript(QStringLiteral("delete from tx_gram"));
        FillTextIndex(con, TextIndexScript());
    });
}

void DropTextIndex(DbConnection& con)
{
    static const QRegularExpression object(QStringLiteral("CREATE (TABLE|INDEX|TRIGGER) (\\w+)"));
    QStringList drops;
    for (auto m = object.globalMatch(TextIndexScript()); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        // Prepending reverses the order of creation, so triggers and indexes made after a table go
        // before it. IF EXISTS allows for a partly present index. Only plain "CREATE TABLE name"
        // forms are recognised; a "CREATE UNIQUE INDEX" would be missed.
        drops.prepend("DROP " + found.captured(1) + " IF EXISTS " + found.captured(2) + ";");
    }
    con.execScript(drops.join(u'\n'));
}

Outcome EnsureTextIndex(const Database& db)
{
    try {
        PooledConnection con = db.data();
        // Tested before the transaction as well, so that a usual start with the index present
        // takes no write lock.
        if (HasTextIndex(*con))
            return Outcome::nothingToDo();
        // One writer builds; another that waited for it finds the index there.
        con->inTransactionDo([&] {
            if (!HasTextIndex(*con))
                BuildTextIndex(*con);
        });
        return Outcome::ok();
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("U_10004"), QString::fromUtf8(e.what()));
        return Outcome::failed(QStringLiteral("建立查询索引失败：") + QString::fromUtf8(e.what()));
    }
}
