#pragma once
// A condition of a statement whose values are bound, never written into its
// text: the requests of the lists (searches, filters, keys) become one of
// these in core. Pieces join with and/or; each value keeps its place, and the
// text the statement gets numbers them "?1", "?2", ... in order, so the
// condition may appear more than once in one statement and still binds once.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <initializer_list>

// A contains-search the text index may narrow (see core/db/text_search.h):
// one of columns of table holds needle.
struct TextSearch {
    QString table;
    QStringList columns;
    QString needle;
    friend bool operator==(const TextSearch&, const TextSearch&) = default;
};

class SqlCondition {
public:
    // No condition: every row.
    SqlCondition() = default;
    // A fixed condition of core's own making, without values ("a.useflag=0").
    static SqlCondition fixed(const QString& text);
    // column + " " + op + " ?" with value bound ("a.name", "=", name).
    static SqlCondition compare(const QString& column, const QString& op, const QVariant& value);
    // column + " like ? escape '\'" with the pattern bound as it is.
    static SqlCondition like(const QString& column, const QString& pattern);
    // column + " in (?,?,...)"; a condition that holds for no row when keys is empty.
    static SqlCondition in(const QString& column, const QVariantList& keys);

    // inner inside fixed text of core's own: before + inner + after
    // ("a.saleid in (select x.saleid from ss_saledetail x where " ... ")").
    static SqlCondition around(const QString& before, const SqlCondition& inner, const QString& after);

    // likes (the search as it always reads) with a place before it for the
    // text index's narrowing of search, which the load fills with the
    // connection it runs on (resolved); unfilled, the place reads "1=1".
    static SqlCondition narrowable(const TextSearch& search, const SqlCondition& likes);
    // A condition written with "?" for each value, in order ("?" inside quotes is text).
    static SqlCondition bound(const QString& text, const QVariantList& values);

    // The searches awaiting a narrowing, in order.
    const QVector<TextSearch>& textSearches() const { return searches_; }
    // The condition with each search's place filled by narrowing(search)
    // (an empty answer leaves it "1=1").
    SqlCondition resolved(const std::function<SqlCondition(const TextSearch&)>& narrowing) const;

    // Both hold; an empty side is left out.
    SqlCondition operator&&(const SqlCondition& other) const;
    // Either holds; an empty side is left out (it already holds for every row).
    static SqlCondition anyOf(const QVector<SqlCondition>& parts);

    bool isEmpty() const { return text_.isEmpty(); }
    // The condition with its values numbered "?1".. in order ("" for none).
    QString text() const;
    // text(), or "1=1" for no condition (where a condition must be written).
    QString textOrAll() const { return isEmpty() ? QStringLiteral("1=1") : text(); }
    const QVariantList& values() const { return values_; }
    // The text and the values together, for what is kept per filter.
    QString cacheKey() const;

    friend bool operator==(const SqlCondition&, const SqlCondition&) = default;

private:
    // The text holds kMark where each value is bound and kPlace where each
    // search's narrowing goes.
    static constexpr QChar kMark = QChar(0x1a);
    static constexpr QChar kPlace = QChar(0x1b);
    QString text_;
    QVariantList values_;
    QVector<TextSearch> searches_;
};
