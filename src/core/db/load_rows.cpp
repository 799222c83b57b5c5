#include "core/db/load_rows.h"

#include "core/db/text_search.h"

#include "core/db/database.h"
#include "core/db/sql_names.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <sqlite3.h>

namespace {

// The filter in parentheses: conditions appended to it must hold for all of
// it, also when it joins its own conditions with "or".
QString WherePart(const QString& filter)
{
    return filter.isEmpty() ? QStringLiteral("where 1=1") : "where (" + filter + ")";
}

// A walk of the key may read this many rows for each row of the filter before
// the filter's own index is the cheaper way: reading a row on the walk costs
// about what counting one through an index does, and a row fetched through the
// filter's index (a look-up and a sort) costs far more.
constexpr qint64 kWalkedRowsPerMatch = 4;

// What a walk of the key may spend, in steps of the virtual machine, when it
// may read rows rows and returns a page: each row read costs about what
// counting one did (a bare count of a table, answered from its pages, tells
// nothing: then a few steps a row), and each row of the page its columns.
constexpr qint64 kLeastStepsPerRow = 4;
constexpr qint64 kStepsPerPageRow = 64;

qint64 WalkSteps(const ConnectionPool::FilterFacts& facts, qint64 rows, int pageSize)
{
    const double perRow = std::max(double(kLeastStepsPerRow),
                                   facts.count > 0 ? double(facts.countSteps) / double(facts.count) : 0.0);
    return qint64(perRow * double(rows)) + kStepsPerPageRow * pageSize;
}

// The words of text between blanks.
QVarLengthArray<QStringView, 4> Words(QStringView text)
{
    QVarLengthArray<QStringView, 4> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace())
            ++i;
        if (i > start)
            words.append(text.mid(start, i - start));
    }
    return words;
}

// "ss_sale" or "ss_sale a": one stored table, which may take a plan hint.
bool IsPlainTable(const QString& table)
{
    const auto words = Words(table);
    return !words.isEmpty() && words.size() <= 2 && std::all_of(words.begin(), words.end(), IsSqlIdentifier);
}

// True when the order is the key column alone in the load's direction, so a
// page can start from a neighbouring page's key.
bool OrderIsKey(const QString& order, const QString& keyColumn, bool descending)
{
    const auto words = Words(order);
    if (words.isEmpty() || words.size() > 2)
        return false;
    QStringView column = words[0];
    if (const qsizetype dot = column.indexOf(u'.'); dot >= 0) {
        if (!IsSqlIdentifier(column.left(dot)))
            return false;
        column = column.mid(dot + 1);
    }
    if (!IsSqlIdentifier(column) || column.compare(keyColumn, Qt::CaseInsensitive) != 0)
        return false;
    if (words.size() == 1)
        return !descending;
    const bool desc = words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    return (desc || words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0) && desc == descending;
}

// Where a page's rows start.
struct PageSeek {
    enum Kind {
        FromStart, // skip value-1 rows from the start of the order
        FromEnd,   // the page starts value rows before the end of the order
        After,     // the rows right after key value (the previous page's last row)
        Before,    // the rows right before key value (the next page's first row)
    } kind;
    qint64 value;
};

// The page statement of a seek other than FromStart, for an order on the key
// alone; After and Before take the neighbour's key as their first parameter.
// Each reads the filter once: the keys found by a walk backwards are a set the
// page's rows are taken from by key. A bounded walk (the first page too) takes
// one more parameter, the key where it stops: past the filter's last key in
// the walk's direction it would find nothing.
QString SeekStatement(const PageSeek& seek, bool bounded, const QString& table, const QString& columns,
                      const QString& order, bool descending, const QString& keyColumn, const QString& filter,
                      int pageSize)
{
    const QString w = WherePart(filter);
    const QString top = "select top " + QString::number(pageSize) + " " + columns + " from " + table + " ";
    const QString tail = " order by " + order;
    // Towards the order's end keys fall (descending) or rise; backwards they do the opposite.
    const QString forward = descending ? QStringLiteral("<") : QStringLiteral(">");
    const QString backward = descending ? QStringLiteral(">") : QStringLiteral("<");
    const QString backwardOrder = keyColumn + (descending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    const auto walkedBack = [&](qint64 rows, const QString& extra) {
        return "where " + keyColumn + " in (select top " + QString::number(rows) + " " + keyColumn + " from " + table
            + " " + w + extra + " order by " + backwardOrder + ")";
    };
    const auto stop = [&](const QString& direction) {
        return bounded ? " and " + keyColumn + direction + "?" : QString();
    };
    // The neighbour's key is bound, so every page turn of a filter runs one prepared statement.
    switch (seek.kind) {
    case PageSeek::FromStart:
        return bounded ? top + w + stop(backward) + tail : QString();
    case PageSeek::After:
        return top + w + " and " + keyColumn + forward + "?" + stop(backward) + tail;
    case PageSeek::Before:
        return top + walkedBack(pageSize, " and " + keyColumn + backward + "?" + stop(forward)) + tail;
    case PageSeek::FromEnd:
        return top + walkedBack(seek.value, {}) + tail;
    }
    return {};
}

} // namespace

QString FilterWithoutTautologies(const QString& filter)
{
    // "7=7" or "(7=7)", alone or followed by " and ...".
    static const QRegularExpression tautology(
        QStringLiteral(R"(\s*(?:\(\s*(\d+)\s*=\s*(\d+)\s*\)|(\d+)\s*=\s*(\d+))\s*(?:$|and(?=[\s(])))"),
        QRegularExpression::CaseInsensitiveOption);
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m =
            tautology.match(filter, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            break;
        const bool parenthesised = m.capturedLength(1) > 0;
        if (m.capturedView(parenthesised ? 1 : 3) != m.capturedView(parenthesised ? 2 : 4))
            break;
        from = m.capturedEnd(0);
    }
    return filter.mid(from).trimmed();
}

// Up to this many rows a server's own plan (the filter's index and a sort)
// finds any page of a filter faster than measuring the filter's span first.
constexpr qint64 kServerPlansAloneRows = 20000;

bool PreferKeyOrder(int page, int pageSize, qint64 matching, qint64 keySpan, qint64 keysBefore)
{
    if (matching <= 0 || keySpan <= 0)
        return false;
    // Walking the key in order reads about (rows up to the page's end) / density
    // rows; the filter's index reads every matching row once. Walking wins while
    // it reads no more than a few rows per matching row.
    const double density = double(std::min(matching, keySpan)) / double(keySpan);
    const double walked = double(std::max<qint64>(keysBefore, 0)) + double(qint64(page) * pageSize) / density;
    return walked <= double(kWalkedRowsPerMatch) * double(matching);
}

QString LoadRowsStatement(QueryMode mode, const QString& table, const QString& columns, const QString& order,
                          bool descending, const QString& keyColumn, int page, const QString& filter,
                          int pageSize, const QString& walkFilter)
{
    const QString w = WherePart(filter);
    switch (mode) {
    case QueryMode::Plain:
    case QueryMode::PlainUncounted:
        return "select " + columns + " from " + table + " " + w + " order by " + order;
    case QueryMode::Unordered:
        return "select " + columns + " from " + table + " " + w;
    case QueryMode::Paged: {
        if (page == 1) // the first rows in order; a walk to the page's start would read the filter twice
            return "select top " + QString::number(pageSize) + " " + columns + " from " + table + " " + w + " order by "
                + order;
        const qint64 first = qint64(page - 1) * pageSize + 1;
        const QString walked = walkFilter.isEmpty() ? w : WherePart(walkFilter);
        if (OrderIsKey(order, keyColumn, descending)) {
            // The page starts at the key of its first row: the walk skips the rows
            // before it without keeping them.
            return "select top " + QString::number(pageSize) + " " + columns + " from " + table + " " + w + " and ("
                + keyColumn + (descending ? " <= " : " >= ") + "(select " + keyColumn + " from " + table + " " + walked
                + " order by " + order + " limit 1 offset " + QString::number(first - 1) + ")) order by " + order;
        }
        const QString c = descending ? QStringLiteral("<= (select min") : QStringLiteral(">= (select max");
        return "select top " + QString::number(pageSize) + " " + columns + " from " + table + " " + w + " and ("
            + keyColumn + " " + c + "(" + keyColumn + ") from (select top " + QString::number(first) + " "
            + keyColumn + " from " + table + " " + walked + " order by " + order + ") as t)) order by " + order;
    }
    }
    return {};
}

namespace {

// The one read path behind both forms of LoadRows: the filter's text with its
// values numbered "?1".., kept facts filed under cacheText.
LoadTotals LoadFilteredRows(const Database& db, RowSet& target, QueryMode mode, const QString& table,
                            const QString& columns, const QString& order, bool descending, const QString& keyColumn,
                            int page, const QString& requestedFilter, const QVariantList& filterValues,
                            const QString& cacheText)
{
    // Statements run on what the filter says; what is kept about it goes by its own text.
    const QString filter = FilterWithoutTautologies(requestedFilter);
    target.close();
    LoadTotals totals;
    const int pageSize = db.pageSize();
    QString statement; // the one running, for the error log
    try {
        PooledConnection con = db.data();
        if (mode == QueryMode::Paged) {
            if (pageSize <= 0)
                throw DbError(0, QStringLiteral("page size must be greater than 0"));
            // A filter's count, and the keys that bound its pages, are taken once
            // and kept until data is written.
            ConnectionPool& pool = db.pool();
            const QString& definition = Database::dataDefinition();
            const QString countKey = table + QChar(0x1f) + cacheText;
            const QString pagesKey = countKey + QChar(0x1f) + order + QChar(0x1f) + QString::number(pageSize);
            const quint64 commits = pool.changeCounter(definition, *con);
            const bool plain = IsPlainTable(table) && !keyColumn.isEmpty();
            std::optional<ConnectionPool::FilterFacts> facts = pool.cachedFacts(definition, countKey, commits);
            if (!facts) {
                facts.emplace();
                // SQLite answers a bare count of a table from its pages, without reading
                // its rows; count(*) also skips evaluating an argument for each row.
                statement = "select count(*) as iCnt from " + table + (filter.isEmpty() ? QString() : " " + WherePart(filter));
                RowSet counted;
                const qint64 stepsBefore = con->stepsTaken();
                con->query(statement, filterValues, counted);
                facts->countSteps = con->stepsTaken() - stepsBefore;
                facts->count = counted.rowCount() > 0 ? counted.value(0, 0).toInt() : 0;
                if (plain && facts->count > 0) {
                    // The keys of the filter's rows lie within the table's ends, kept per
                    // table: two look-ups (SQLite answers a lone max() or min() from the
                    // index, but scans the table for both in one select).
                    const QString endsKey = QStringLiteral("ends") + QChar(0x1e) + table + QChar(0x1f) + keyColumn;
                    std::optional<ConnectionPool::FilterFacts> ends = pool.cachedFacts(definition, endsKey, commits);
                    if (!ends) {
                        statement = "select (select min(" + keyColumn + ") from " + table
                            + ") as firstkey,(select max(" + keyColumn + ") from " + table + ") as lastkey";
                        const RowSet rs = con->query(statement);
                        ends = ConnectionPool::FilterFacts{};
                        ends->firstKey = rs.value(0, 0).toLongLong();
                        ends->lastKey = rs.value(0, 1).toLongLong();
                        pool.storeFacts(definition, endsKey, commits, *ends);
                    }
                    facts->tableFirstKey = ends->firstKey.value_or(0);
                    facts->tableLastKey = ends->lastKey.value_or(0);
                    if (filter.isEmpty()) {
                        facts->firstKey = facts->tableFirstKey;
                        facts->lastKey = facts->tableLastKey;
                    }
                }
                pool.storeFacts(definition, countKey, commits, *facts);
            }
            const int count = facts->count;
            totals.recordCount = count;
            totals.pageCount = count / pageSize + (count % pageSize ? 1 : 0);

            const qint64 skipped = qint64(page - 1) * pageSize;
            if (plain && count > 0 && page >= 1 && skipped < count) {
                // The page starts from what is known: a neighbouring page's key, or
                // the nearer end of the order.
                PageSeek seek{PageSeek::FromStart, skipped + 1};
                int walkedPages = page;
                const bool keyOrder = OrderIsKey(order, keyColumn, descending);
                if (keyOrder) {
                    const qint64 fromEnd = count - skipped;
                    if (auto previous = pool.cachedPageBounds(definition, pagesKey, commits, page - 1)) {
                        seek = {PageSeek::After, previous->last};
                        walkedPages = 1;
                    } else if (auto next = pool.cachedPageBounds(definition, pagesKey, commits, page + 1)) {
                        seek = {PageSeek::Before, next->first};
                        walkedPages = 1;
                    } else if (fromEnd < skipped + 1) {
                        seek = {PageSeek::FromEnd, fromEnd};
                        walkedPages = int((fromEnd + pageSize - 1) / pageSize);
                    }
                }
                const bool seeksFromKey = seek.kind == PageSeek::After || seek.kind == PageSeek::Before;
                const bool downwards = descending == (seek.kind == PageSeek::FromStart || seek.kind == PageSeek::After);
                const auto keep = [&] {
                    const int key = target.columnIndex(keyColumn);
                    if (key >= 0 && target.rowCount() > 0)
                        pool.storePageBounds(definition, pagesKey, commits, page,
                                              {target.value(0, key).toLongLong(),
                                               target.value(target.rowCount() - 1, key).toLongLong()});
                    totals.ok = true;
                };
                // A page one step from a known key (the first page from the end of
                // the filter's keys, or of the table's while those are not known) is
                // first looked for by walking the key, as far as the walk is still
                // cheaper than the filter's index: it stops at the end of the
                // filter's keys and is given up when it has done the work of reading
                // a few rows for each of the filter's. Rows, not keys: deleted
                // receipts leave long runs of keys without rows, and receipts of
                // earlier days entered later lie among the newest keys.
                const bool probes = keyOrder && (seeksFromKey || page == 1) && count - skipped >= pageSize;
                // Of the filter's own keys a walk from the start of the order begins
                // at one end (near) and stops at the other (far).
                const std::optional<qint64> nearEnd = downwards ? facts->lastKey : facts->firstKey;
                const bool spanKnown = downwards ? facts->firstKey.has_value() : facts->lastKey.has_value();
                const qint64 stop = downwards ? facts->firstKey.value_or(facts->tableFirstKey) - 1
                                              : facts->lastKey.value_or(facts->tableLastKey) + 1;
                const QString walked = table.trimmed() + " NOT INDEXED";
                const auto found = [&](const PageSeek& from, qint64 rows) {
                    QVariantList values = filterValues;
                    if (from.kind != PageSeek::FromStart)
                        values << from.value;
                    values << stop;
                    statement = SeekStatement(from, true, walked, columns, order, descending, keyColumn, filter, pageSize);
                    if (con->queryWithin(statement, values, target, WalkSteps(*facts, rows, pageSize))
                        && target.rowCount() == pageSize)
                        return true;
                    target.close();
                    return false;
                };
                // The filter's near end, measured through its index when a walk from
                // the table's end found too little ("+" keeps SQLite from answering
                // the max() or min() by walking the key itself); kept with the count.
                const auto measureNearEnd = [&] {
                    statement = "select " + QString(downwards ? "max" : "min") + "(+" + keyColumn + ") as edge from "
                        + table + " " + WherePart(filter);
                    RowSet own;
                    con->query(statement, filterValues, own);
                    const qint64 edge = own.value(0, 0).toLongLong();
                    (downwards ? facts->lastKey : facts->firstKey) = edge;
                    pool.storeFacts(definition, countKey, commits, *facts);
                    return edge;
                };
                const auto after = [&](qint64 edge) {
                    return PageSeek{PageSeek::After, downwards ? edge + 1 : edge - 1};
                };
                if (probes) {
                    // From the table's end the walk may spend a quarter of what
                    // counting did: a walk that finds nothing there leaves the work of
                    // measuring the filter's near end and walking from it, which costs
                    // about what counting did.
                    const bool fromTableEnd = !seeksFromKey && !nearEnd;
                    const PageSeek start = seeksFromKey || !nearEnd ? seek : after(*nearEnd);
                    if (found(start, fromTableEnd ? count / 4 : kWalkedRowsPerMatch * count)
                        || (fromTableEnd && found(after(measureNearEnd()), count))) {
                        keep();
                        return totals;
                    }
                }
                // A later page from the start whose filter's span is not known yet is
                // looked for the same way, by a walk from the filter's near end (the
                // table's until it is measured) given up after the work of what the
                // page's own distance needs, but at least a quarter of the filter's
                // count: recent receipts (this year's pages beyond the first) are
                // found without a pass over the filter's index, and a walk that finds
                // no page costs about what counting the filter did. Then both ends are
                // measured in one pass below: a filter read through a subquery (the
                // text index's) pays for each statement that reads it.
                // A server plans a page from the start itself (below): its planner
                // skips the rows before the page once, where the embedded engine
                // needs the walk of the key spelt out.
                const bool onServer = con->engine() == StorageEngine::Server;
                const bool jumpProbes = !onServer && !probes && keyOrder && seek.kind == PageSeek::FromStart && page > 1
                    && !filter.isEmpty() && count - skipped >= pageSize && !spanKnown;
                if (jumpProbes) {
                    const qint64 rows = std::max(kWalkedRowsPerMatch * (skipped + pageSize), qint64(count) / 4);
                    const auto jumped = [&](std::optional<qint64> edge) {
                        const QString from = edge ? "(" + filter + ") and " + keyColumn + (downwards ? "<=" : ">=")
                                + QString::number(*edge)
                                                  : filter;
                        statement = LoadRowsStatement(mode, walked, columns, order, descending, keyColumn, page, filter,
                                                      pageSize, from);
                        if (con->queryWithin(statement, filterValues, target, WalkSteps(*facts, rows, pageSize))
                            && target.rowCount() == pageSize)
                            return true;
                        target.close();
                        return false;
                    };
                    if (jumped(nearEnd)) {
                        keep();
                        return totals;
                    }
                }
                // Otherwise the plan follows from what is known: the filter's count and
                // the span of keys that holds its rows. Dense there, walking the key
                // within the span finds the page at once; thinly spread, the filter's
                // own index does. A walk found too long above, or a filter of one page,
                // leaves the index.
                bool walkKey = false;
                QString pageFilter = filter;
                // A server finds a page of a small filter, or one counted from the
                // start, through its own plan; a page from the end of a large one
                // still gains from the walk bounded by the filter's span.
                const bool serverPlansAlone =
                    onServer && (seek.kind == PageSeek::FromStart || count <= kServerPlansAloneRows);
                if (!probes && !serverPlansAlone && count > pageSize) {
                    // A walk starts from the end of the filter's own keys, not from the
                    // table's: the oldest receipts of this month lie a million keys up
                    // from the table's first one, and how densely the filter fills its
                    // span decides the plan. Both ends are measured in one pass through
                    // the filter's index when a page first walks from one ("+" keeps
                    // SQLite from answering a min() or max() by walking the key itself).
                    if (!seeksFromKey && !(facts->firstKey && facts->lastKey)) {
                        statement = "select min(+" + keyColumn + ") as firstkey,max(+" + keyColumn
                            + ") as lastkey from " + table + " " + WherePart(filter);
                        RowSet own;
                        con->query(statement, filterValues, own);
                        facts->firstKey = own.value(0, 0).toLongLong();
                        facts->lastKey = own.value(0, 1).toLongLong();
                        pool.storeFacts(definition, countKey, commits, *facts);
                    }
                    const qint64 first = facts->firstKey.value_or(facts->tableFirstKey);
                    const qint64 last = facts->lastKey.value_or(facts->tableLastKey);
                    walkKey = PreferKeyOrder(walkedPages, pageSize, count, last - first + 1);
                    if (walkKey && !seeksFromKey)
                        pageFilter = (filter.isEmpty() ? QString() : "(" + filter + ") and ") + keyColumn
                            + ">=" + QString::number(first) + " and " + keyColumn + "<=" + QString::number(last);
                }
                const QString planned = walkKey ? table.trimmed() + " NOT INDEXED" : table;
                // A page from the start bounds only its inner walk by the span: the
                // page itself is bounded by the key that walk ends at, and a second
                // bound on the same side could take that one's place.
                statement = seek.kind != PageSeek::FromStart
                    ? SeekStatement(seek, false, planned, columns, order, descending, keyColumn, pageFilter, pageSize)
                    : onServer ? "select top " + QString::number(pageSize) + " " + columns + " from " + table + " "
                            + WherePart(pageFilter) + " order by " + order + " offset " + QString::number(skipped)
                               : LoadRowsStatement(mode, planned, columns, order, descending, keyColumn, page, filter,
                                                   pageSize, pageFilter);
                QVariantList values = filterValues;
                if (seeksFromKey)
                    values << seek.value;
                con->query(statement, values, target);
                keep();
                return totals;
            }
        }
        statement = LoadRowsStatement(mode, table, columns, order, descending, keyColumn, page, filter, pageSize);
        if (statement.isEmpty())
            throw DbError(0, QStringLiteral("unknown query mode"));
        con->query(statement, filterValues, target);
        if (mode == QueryMode::Plain) {
            totals.recordCount = target.rowCount();
            totals.pageCount = totals.recordCount > 0 ? 1 : 0;
        }
        totals.ok = true;
    } catch (const std::exception& e) {
        target.close();
        // The user reads what a storage fault means (a full disk, a lost
        // server); the log keeps the engine's own words.
        const QString cause = QString::fromUtf8(e.what());
        const QString fault = StorageFaultText(e);
        totals.error = fault.isEmpty() ? cause : fault;
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), cause + "(" + statement + ")");
    }
    return totals;
}

} // namespace

LoadTotals LoadRows(const Database& db, RowSet& target, QueryMode mode, const QString& table, const QString& columns,
                    const QString& order, bool descending, const QString& keyColumn, int page, const QString& filter)
{
    return LoadFilteredRows(db, target, mode, table, columns, order, descending, keyColumn, page, filter, {}, filter);
}

SqlCondition WithTextIndex(const Database& db, const SqlCondition& condition)
{
    if (condition.textSearches().isEmpty())
        return condition;
    try {
        PooledConnection con = db.data();
        return condition.resolved([&](const TextSearch& search) {
            const BoundCondition narrowing = TextIndexNarrowing(*con, search.table, search.columns, search.needle);
            return narrowing.isEmpty() ? SqlCondition() : SqlCondition::bound(narrowing.sql, narrowing.values);
        });
    } catch (const std::exception&) {
        return condition; // the likes alone find the same rows, only slower
    }
}

LoadTotals LoadRowsWhere(const Database& db, RowSet& target, QueryMode mode, const QString& table,
                         const QString& columns, const QString& order, bool descending, const QString& keyColumn,
                         int page, const SqlCondition& filter)
{
    const SqlCondition narrowed = WithTextIndex(db, filter);
    // Kept per filter as the window asked: the narrowing follows the stored texts.
    return LoadFilteredRows(db, target, mode, table, columns, order, descending, keyColumn, page, narrowed.text(),
                            narrowed.values(), filter.cacheKey());
}
