#include "core/db/text_search.h"

#include "core/db/sqlite_connection.h"
#include "core/db/record_writes.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// The columns whose texts the index holds (its triggers in datacfg_schema.sql),
// each with an index of its own that finds the rows of a text.
const QHash<QString, QSet<QString>>& IndexedColumns()
{
    static const QHash<QString, QSet<QString>> columns{
        {QStringLiteral("aa_goods"), {"tablecode", "name", "namecode", "goodsmodal", "barcode"}},
        {QStringLiteral("aa_company"), {"tablecode", "name", "namecode", "linkman", "phone", "adr"}},
        {QStringLiteral("ss_sale"), {"kh_name", "linkman", "phone", "adr"}},
        {QStringLiteral("ss_saledetail"), {"tablecode", "name", "goodsmodal"}},
    };
    return columns;
}

// When the needle's rarest part begins more stored sequences than about a
// twenty-fifth of the table's rows, the like over the rows costs less than the
// sets of texts it would take (measured on a million receipts: over four
// columns 11,000 names take a quarter of the like's time, both growing with
// the columns).
constexpr qint64 kRowsPerSequence = 25;
constexpr int kFewestCommon = 1000;
constexpr int kMostCommon = 50000;

// The table's rows, near enough: its greatest key (keys are handed out in order).
qint64 RowsOf(sqlite3* db, const QString& table)
{
    const QByteArray sql = "select max(rowid) from " + table.toLatin1();
    sqlite3_stmt* st = nullptr;
    qint64 rows = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return rows;
}

// How many sequences make a part common for a search over table.
int CommonSequences(sqlite3* db, const QString& table)
{
    return int(std::clamp<qint64>(RowsOf(db, table) / kRowsPerSequence, kFewestCommon, kMostCommon));
}

bool AllIndexed(const QString& table, const QStringList& columns)
{
    const auto found = IndexedColumns().constFind(table.toLower());
    if (found == IndexedColumns().cend() || columns.isEmpty())
        return false;
    for (const QString& column : columns)
        if (!found->contains(column.mid(column.lastIndexOf(u'.') + 1).toLower()))
            return false;
    return true;
}

// The needle as the index keeps its texts: ASCII letters in lower case (as
// SQLite's lower() and like fold them), by code point.
QList<uint> Folded(const QString& needle)
{
    QList<uint> points = needle.toUcs4();
    for (uint& c : points)
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
    return points;
}

QString FromPoints(const QList<uint>& points, qsizetype from, qsizetype count)
{
    const QList<uint> part = points.mid(from, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
}

// The sequences that begin with prefix are those >= prefix and < the prefix
// with its last character one higher (UTF-8 keeps the order of code points).
std::optional<QString> UpperBound(const QList<uint>& prefix)
{
    QList<uint> upper = prefix;
    uint& last = upper.last();
    if (last >= 0x10FFFF)
        return std::nullopt;
    last = last == 0xD7FF ? 0xE000 : last + 1;
    return FromPoints(upper, 0, upper.size());
}

struct Window {
    QString low;
    QString high;
};

// How many stored sequences begin with the window, counting no further than limit.
int CountUpTo(sqlite3* db, const Window& w, int limit)
{
    static const char* sql = "select count(*) from (select 1 from tx_gram where gram>=?1 and gram<?2 limit ?3)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return -1; // no index in this file
    }
    const QByteArray low = w.low.toUtf8(), high = w.high.toUtf8();
    sqlite3_bind_text(st, 1, low.constData(), int(low.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, high.constData(), int(high.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, limit);
    const int count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return count;
}

// The needle's part that the fewest stored sequences begin with: the needle
// itself up to kTextIndexSequence characters, else the rarest of its parts of
// that length. None when every part begins common sequences or more, or the
// file has no index.
std::optional<Window> RarestWindow(DbConnection& con, const QString& needle, int common)
{
    const QList<uint> points = Folded(needle);
    const qsizetype length = std::min<qsizetype>(points.size(), kTextIndexSequence);
    std::optional<Window> best;
    int fewest = common;
    QSet<QString> seen;
    for (qsizetype from = 0; from + length <= points.size(); ++from) {
        const QList<uint> part = points.mid(from, length);
        const std::optional<QString> high = UpperBound(part);
        Window w{FromPoints(part, 0, part.size()), high.value_or(QString())};
        if (!high || seen.contains(w.low))
            continue;
        seen.insert(w.low);
        const int count = CountUpTo(EmbeddedHandle(con), w, fewest);
        if (count < 0)
            return std::nullopt;
        if (count < fewest) {
            fewest = count;
            best = w;
            if (count == 0)
                break;
        }
    }
    return best;
}

// The like's pattern of a plain substring match: "%", "_" and "\" escaped with "\".
QString ContainsPattern(const QString& needle)
{
    QString pattern = QStringLiteral("%");
    for (const QChar c : needle) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

} // namespace

BoundCondition TextIndexNarrowing(DbConnection& con, const QString& table, const QStringList& columns,
                                  const QString& needle)
{
    // The server keeps no text index: its likes over citext columns answer.
    if (needle.isEmpty() || con.engine() != StorageEngine::Embedded || !AllIndexed(table, columns))
        return {};
    const QString stored = table.toLower();
    const std::optional<Window> window =
        RarestWindow(con, needle, CommonSequences(EmbeddedHandle(con), stored));
    if (!window)
        return {};
    // The stored texts holding the needle: those with a sequence that begins
    // with its rarest part (or too long for the index's positions), and the like.
    const QString texts = QStringLiteral(
        "select g.val from tx_gram g where (g.gram>=? and g.gram<? or g.gram='') and g.val like ? escape '\\'");
    const QString pattern = ContainsPattern(needle);
    BoundCondition c;
    QStringList parts;
    for (const QString& column : columns) {
        // "<>''" lets the partial indexes of the mostly empty columns serve.
        parts << "(" + column + "<>'' and " + column + " in (" + texts + "))";
        c.values << window->low << window->high << pattern;
    }
    c.sql = "(" + parts.join(QStringLiteral(" or ")) + ")";
    return c;
}

BoundCondition ContainsCondition(DbConnection& con, const QString& table, const QStringList& columns,
                                 const QString& needle)
{
    if (needle.isEmpty())
        return {QStringLiteral(" 1=1"), {}};
    BoundCondition c = TextIndexNarrowing(con, table, columns, needle);
    QStringList likes;
    for (const QString& column : columns) {
        likes << column + " like ? escape '\\'";
        c.values << ContainsPattern(needle);
    }
    const QString like = "(" + likes.join(QStringLiteral(" or ")) + ")";
    c.sql = c.sql.isEmpty() ? " " + like : " (" + c.sql + " and " + like + ")";
    return c;
}

QString WithValuesInline(const BoundCondition& condition)
{
    QString out;
    out.reserve(condition.sql.size() + 16 * condition.values.size());
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar c : condition.sql) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u'?' && !quoted && next < condition.values.size()) {
            const QVariant& v = condition.values.at(next++);
            if (v.typeId() == QMetaType::QString)
                out += "'" + SqlQuote(v.toString()) + "'";
            else
                out += v.toString();
            continue;
        }
        out += c;
    }
    return out;
}
