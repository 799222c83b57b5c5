/*
 * Builds conditions as text with one marker character per bound value and another per search that
 * may be narrowed, beside lists of those values and searches. Each way of joining pieces appends
 * text and lists in the same order, because the nth marker belongs to the nth list entry. Numbers
 * are written only by text(), so pieces can be combined freely before that. An empty text means no
 * restriction.
 */
#include "core/db/sql_condition.h"

SqlCondition SqlCondition::fixed(const QString& text)
{
    SqlCondition c;
    c.text_ = text.trimmed();
    return c;
}

SqlCondition SqlCondition::compare(const QString& column, const QString& op, const QVariant& value)
{
    SqlCondition c;
    c.text_ = column + ' ' + op + ' ' + kMark;
    c.values_ << value;
    return c;
}

SqlCondition SqlCondition::like(const QString& column, const QString& pattern)
{
    SqlCondition c;
    c.text_ = column + QStringLiteral(" like ") + kMark + QStringLiteral(" escape '\\'");
    c.values_ << pattern;
    return c;
}

SqlCondition SqlCondition::in(const QString& column, const QVariantList& keys)
{
    // A list without entries is not valid in every engine, so a condition that is false for each
    // row stands in for it.
    if (keys.isEmpty())
        return fixed(QStringLiteral("1=0"));
    SqlCondition c;
    c.text_ = column + QStringLiteral(" in (");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            c.text_ += u',';
        c.text_ += kMark;
    }
    c.text_ += u')';
    c.values_ = keys;
    return c;
}

SqlCondition SqlCondition::around(const QString& before, const SqlCondition& inner, const QString& after)
{
    SqlCondition c;
    c.text_ = before + inner.text_ + after;
    c.values_ = inner.values_;
    c.searches_ = inner.searches_;
    return c;
}

// The parentheses keep an "or" inside either side together: "a=1 or b=2" joined with "c=3" gives
// "(a=1 or b=2) and (c=3)".
SqlCondition SqlCondition::operator&&(const SqlCondition& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    SqlCondition c;
    c.text_ = '(' + text_ + QStringLiteral(") and (") + other.text_ + ')';
    c.values_ = values_ + other.values_;
    c.searches_ = searches_ + other.searches_;
    return c;
}

SqlCondition SqlCondition::anyOf(const QVector<SqlCondition>& parts)
{
    SqlCondition c;
    QStringList texts;
    for (const SqlCondition& part : parts) {
        // A part without a condition holds for every row, and so does the whole "or"; the parts
        // gathered so far are dropped.
        if (part.isEmpty())
            return {};
        texts << '(' + part.text_ + ')';
        c.values_ += part.values_;
        c.searches_ += part.searches_;
    }
    if (texts.size() == 1)
        return parts.first();
    c.text_ = texts.join(QStringLiteral(" or "));
    // Without any parts the text stays empty, which again means no restriction. Otherwise the
    // outer parentheses let the result stand next to an "and".
    if (!c.text_.isEmpty())
        c.text_ = '(' + c.text_ + ')';
    return c;
}

SqlCondition SqlCondition::narrowable(const TextSearch& search, const SqlCondition& likes)
{
    if (likes.isEmpty())
        return likes;
    SqlCondition c;
    c.text_ = QStringLiteral("(") + kPlace + QStringLiteral(" and (") + likes.text_ + QStringLiteral("))");
    c.values_ = likes.values_;
    // The place is written before the likes, so its search must also come before any searches they
    // carry.
    c.searches_ = QVector<TextSearch>{search} + likes.searches_;
    return c;
}

// Turns each "?" outside quotes into a marker: "a=? and b='?'" takes one value. A doubled quote
// closes and reopens the quoted text at once, so it needs no case of its own. The caller must give
// as many values as there are such marks.
SqlCondition SqlCondition::bound(const QString& text, const QVariantList& values)
{
    SqlCondition c;
    QChar quote;
    for (const QChar ch : text) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            c.text_ += ch;
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
            c.text_ += ch;
        } else {
            c.text_ += ch == u'?' ? kMark : ch;
        }
    }
    c.text_ = c.text_.trimmed();
    c.values_ = values;
    return c;
}

// Walks the text and rebuilds the value list along with it, since a narrowing brings values that
// must come before those of the likes after it. With a place, one like and a narrowing of one
// value, the result holds the narrowing's value first and the like's second.
SqlCondition SqlCondition::resolved(const std::function<SqlCondition(const TextSearch&)>& narrowing) const
{
    if (searches_.isEmpty())
        return *this;
    SqlCondition out;
    qsizetype value = 0;
    qsizetype search = 0;
    for (const QChar ch : text_) {
        if (ch == kMark) {
            out.text_ += kMark;
            out.values_ << values_.value(value++);
        } else if (ch == kPlace) {
            const SqlCondition filled = narrowing(searches_.value(search++));
            if (filled.isEmpty()) {
                out.text_ += QStringLiteral("1=1");
            } else {
                out.text_ += u'(' + filled.text_ + u')';
                out.values_ += filled.values_;
                out.searches_ += filled.searches_;
            }
        } else {
            out.text_ += ch;
        }
    }
    return out;
}

// Numbers the markers from 1 in text order, which is the order of values(): two comparisons joined
// give "(a = ?1) and (b = ?2)".
QString SqlCondition::text() const
{
    QString out;
    out.reserve(text_.size() + 2 * values_.size());
    int number = 0;
    for (const QChar ch : text_) {
        if (ch == kMark)
            out += u'?' + QString::number(++number);
        else if (ch == kPlace)
            out += QStringLiteral("1=1"); // no narrowing: the likes alone decide
        else
            out += ch;
    }
    return out;
}

QString SqlCondition::cacheKey() const
{
    QString key = text_;
    for (const QVariant& value : values_) {
        key += QChar(0x1f);
        // The type is part of the key so that the number 1 and the text "1", which may compare
        // differently in a statement, don't share an entry.
        key += QString::number(value.typeId()) + u':' + value.toString();
    }
    return key;
}
