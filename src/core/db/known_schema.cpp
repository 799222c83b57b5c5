#include "core/db/known_schema.h"

#include "core/db/sqlite_connection.h"

#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using NativeRow = QStringList;

// Runs native SQL; every column as text.
std::vector<NativeRow> NativeRows(DbConnection& connection, const char* sql)
{
    sqlite3* db = EmbeddedHandle(connection);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw DbError(rc, message);
    }
    std::vector<NativeRow> rows;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        NativeRow row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row << (value ? QString::fromUtf8(value) : QStringLiteral("<null>"));
        }
        rows.push_back(row);
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(rc, message);
    return rows;
}

// Statement text compared without regard to letter case and layout.
QString NormalisedSql(const QString& sql)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression aroundPunctuation(QStringLiteral(" ?([(),;=<>]) ?"));
    QString text = sql.toLower().simplified();
    text.replace(space, QStringLiteral(" "));
    text.replace(aroundPunctuation, QStringLiteral("\\1"));
    return text;
}

// One object of sqlite_master as far as it can change what the program reads or writes.
struct SchemaObject {
    QString type;  // table, index, view, trigger
    QString name;  // as stored
    QString table; // lower case
    QString sql;   // normalised; empty for the indexes of a table's own constraints
    QMap<QString, QString> columns; // tables: lower-case name -> type, not null, default, key
    QString indexColumns;           // indexes: what they hold, in order
};

QString Key(const QString& type, const QString& name) { return type + QLatin1Char(' ') + name.toLower(); }

// Every object of the database except SQLite's bookkeeping of key counters and statistics.
QHash<QString, SchemaObject> ReadSchema(DbConnection& connection)
{
    QHash<QString, SchemaObject> schema;
    const auto objects = NativeRows(
        connection, "select type, name, tbl_name, coalesce(sql,'') from sqlite_master "
                    "where name <> 'sqlite_sequence' and name not like 'sqlite\\_stat%' escape '\\'");
    for (const NativeRow& row : objects) {
        SchemaObject object{row[0], row[1], row[2].toLower(), NormalisedSql(row[3]), {}, {}};
        schema.insert(Key(object.type, object.name), object);
    }
    return schema;
}

// "pragma name("object")" with the object's name quoted.
QByteArray PragmaOn(const char* pragma, const QString& object)
{
    QString quoted = object;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("pragma %1(\"%2\")").arg(QLatin1String(pragma), quoted).toUtf8();
}

// Fills in the columns of a table (name, type, not null, default, key)
// or the contents of an index (position, column, name, order, collation, key).
void ReadDetails(DbConnection& connection, SchemaObject& object)
{
    if (object.type == QLatin1String("table")) {
        for (const NativeRow& c : NativeRows(connection, PragmaOn("table_info", object.name).constData()))
            object.columns.insert(c[1].toLower(),
                                  QStringList{c[2].toUpper(), c[3], c[4], c[5]}.join(QLatin1Char('|')));
    } else if (object.type == QLatin1String("index")) {
        QStringList parts;
        for (NativeRow c : NativeRows(connection, PragmaOn("index_xinfo", object.name).constData())) {
            c[2] = c[2].toLower();
            c[4] = c[4].toLower();
            parts << c.join(QLatin1Char('|'));
        }
        object.indexColumns = parts.join(QLatin1Char(';'));
    }
}

QString ReadResource(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(0, QStringLiteral("the program's schema script is missing: ") + name);
    return QString::fromUtf8(file.readAll());
}

std::unique_ptr<DbConnection> MemoryDatabase(const QString& script)
{
    auto memory = DbConnection::open(QStringLiteral(":memory:"), QStringLiteral("schema"), DbConnection::OpenMode::Create);
    memory->execScript(script);
    return memory;
}

// The statements of the delivered upgrade scripts in the order the upgrade runs
// them: every revision's first pass, then every revision's second pass.
QStringList UpgradeStatements()
{
    auto scripts = MemoryDatabase(ReadResource(QStringLiteral(":/schema/updatecfg_schema.sql")));
    scripts->execScript(ReadResource(QStringLiteral(":/schema/updatecfg_rows.sql")));
    QStringList statements;
    for (const char* pass : {"select content from detaildb where flag order by versionno, recid",
                             "select content from detaildb where not flag order by versionno, recid"})
        for (const NativeRow& row : NativeRows(*scripts, pass))
            if (!row[0].trimmed().isEmpty())
                statements << row[0];
    return statements;
}

// Every form an object of the program may have: as the schema script makes
// it and as each upgrade statement leaves it.
using KnownSchema = QHash<QString, std::vector<SchemaObject>>;

void Learn(DbConnection& reference, KnownSchema& known)
{
    for (SchemaObject& object : ReadSchema(reference)) {
        ReadDetails(reference, object);
        known[Key(object.type, object.name)].push_back(object);
    }
}

KnownSchema BuildKnownSchema(DatabaseKind kind)
{
    static const char* const kScripts[] = {":/schema/datacfg_schema.sql", ":/schema/gridcfg_schema.sql",
                                           ":/schema/updatecfg_schema.sql"};
    auto reference = MemoryDatabase(ReadResource(QString::fromLatin1(kScripts[int(kind)])));
    KnownSchema known;
    Learn(*reference, known);
    if (kind == DatabaseKind::Data) {
        for (const QString& statement : UpgradeStatements()) {
            try {
                reference->exec(statement);
            } catch (const DbError&) {
                continue; // a statement for rows the empty reference lacks
            }
            Learn(*reference, known);
        }
    }
    return known;
}

const KnownSchema& Known(DatabaseKind kind)
{
    static std::mutex guard;
    static std::map<DatabaseKind, KnownSchema> cache;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = cache.find(kind);
    if (found == cache.end())
        found = cache.emplace(kind, BuildKnownSchema(kind)).first;
    return found->second;
}

QString Described(const SchemaObject& object)
{
    static const QMap<QString, QString> kinds{{QStringLiteral("table"), QStringLiteral("数据表")},
                                              {QStringLiteral("index"), QStringLiteral("索引")},
                                              {QStringLiteral("view"), QStringLiteral("视图")},
                                              {QStringLiteral("trigger"), QStringLiteral("触发器")}};
    return kinds.value(object.type, object.type) + QLatin1Char(' ') + object.name;
}

bool IsVirtual(const SchemaObject& table) { return table.sql.startsWith(QLatin1String("create virtual")); }

// Whether object has the definition of form: the same table, and the same
// statement (indexes also the same contents); ordinary tables are compared
// column by column instead, since upgrades add columns to them.
bool SameDefinition(const SchemaObject& object, const SchemaObject& form)
{
    if (object.table != form.table)
        return false;
    if (object.type == QLatin1String("index"))
        return object.sql == form.sql && object.indexColumns == form.indexColumns;
    if (object.type == QLatin1String("table"))
        return IsVirtual(object) == IsVirtual(form) && (!IsVirtual(object) || object.sql == form.sql);
    return object.sql == form.sql;
}

// The columns of a known table that none of its known forms has in that form.
QStringList ForeignColumns(const SchemaObject& table, const std::vector<SchemaObject>& forms)
{
    QStringList foreign;
    for (auto column = table.columns.cbegin(); column != table.columns.cend(); ++column) {
        bool known = false;
        for (const SchemaObject& form : forms)
            known = known || form.columns.value(column.key()) == column.value();
        if (!known)
            foreign << QStringLiteral("字段 %1.%2").arg(table.name, column.key());
    }
    return foreign;
}

} // namespace

QStringList ForeignSchemaObjects(DbConnection& connection, DatabaseKind kind)
{
    const KnownSchema& known = Known(kind);
    QHash<QString, SchemaObject> present = ReadSchema(connection);
    QStringList keys = present.keys();
    keys.sort();
    QStringList foreign;
    for (const QString& key : keys) {
        SchemaObject& object = present[key];
        const auto forms = known.constFind(key);
        if (forms == known.cend()) {
            foreign << Described(object);
            continue;
        }
        ReadDetails(connection, object);
        bool same = false;
        for (const SchemaObject& form : *forms)
            same = same || SameDefinition(object, form);
        if (!same)
            foreign << Described(object) + QStringLiteral("（定义与程序的不同）");
        else if (object.type == QLatin1String("table"))
            foreign << ForeignColumns(object, *forms);
    }
    return foreign;
}

QString ForeignObjectsText(const QStringList& objects)
{
    return objects.join(QStringLiteral("、"));
}
