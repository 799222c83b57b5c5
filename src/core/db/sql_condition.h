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
#include <initializer_list>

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
    // The text holds kMark where each value is bound.
    static constexpr QChar kMark = QChar(0x1a);
    QString text_;
    QVariantList values_;
};
