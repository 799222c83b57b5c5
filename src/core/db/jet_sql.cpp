#include "core/db/jet_sql.h"

#include <algorithm>

#include <QDateTime>
#include <QVarLengthArray>
#include <QVector>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// Word also covers bracketed names, and each Punct token is a single character, which lets the
// translator track parentheses one at a time.
enum class TokenKind { Word, Number, Text, DateLiteral, Space, Punct };

// A token is a view into the statement being translated, which outlives it.
struct Token {
    TokenKind kind;
    // For a DateLiteral the view leaves out both # signs; the other kinds hold their source
    // characters in full.
    QStringView text;
};

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() > 127;
}

bool IsWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127;
}

// Splits a statement into tokens; quoted texts, bracketed names and date
// literals stay whole, so nothing inside them is ever rewritten.
QVector<Token> Tokenize(QStringView sql)
{
    QVector<Token> out;
    // Only a guess at the token count; the vector grows if a statement has more.
    out.reserve(sql.size() / 3);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            out.push_back({TokenKind::Space, sql.mid(start, i - start)});
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote inside stays part of the text.
            ++i;
            // Text without a closing quote runs to the end of the statement as one token.
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({TokenKind::Text, sql.mid(start, i - start)});
        } else if (c == u'[') {
            // The brackets stay in the token, so a column named [select] or [true] never compares
            // equal to a keyword.
            while (i < n && sql[i] != u']')
                ++i;
            if (i < n)
                ++i;
            out.push_back({TokenKind::Word, sql.mid(start, i - start)});
        } else if (c == u'#') {
            int j = i + 1;
            // The search stops at a line break, so a stray # can't pair with one on a later line.
            while (j < n && sql[j] != u'#' && sql[j] != u'\n')
                ++j;
            if (j < n && sql[j] == u'#') {
                out.push_back({TokenKind::DateLiteral, sql.mid(i + 1, j - i - 1)});
                i = j + 1;
            } else {
                // Just the # is consumed here; what follows it is tokenized in the normal way.
                out.push_back({TokenKind::Punct, sql.mid(start, 1)});
                ++i;
            }
        } else if (c.isDigit()) {
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            out.push_back({TokenKind::Number, sql.mid(start, i - start)});
        } else if (IsWordStart(c)) {
            while (i < n && IsWordPart(sql[i]))
                ++i;
            out.push_back({TokenKind::Word, sql.mid(start, i - start)});
        } else {
            ++i;
            out.push_back({TokenKind::Punct, sql.mid(start, 1)});
        }
    }
    return out;
}

bool IsWord(const Token& t, const char* word)
{
    return t.kind == TokenKind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

int NextNonSpace(const QVector<Token>& tokens, int i)
{
    // Returns tokens.size() when nothing but blanks is left, so callers must check the index
    // before using it.
    while (i < tokens.size() && tokens[i].kind == TokenKind::Space)
        ++i;
    return i;
}

// The numbers of text between the separators sep, one for each (fewest, most)
// digit count in widths; empty when the text is anything else.
std::optional<QVarLengthArray<int, 3>> NumbersBetween(QStringView text, QChar sep,
                                                      std::initializer_list<std::pair<int, int>> widths)
{
    QVarLengthArray<int, 3> numbers;
    qsizetype from = 0;
    for (const auto& [fewest, most] : widths) {
        // The first number has no separator before it; each later one must have exactly one.
        if (!numbers.isEmpty()) {
            if (from >= text.size() || text[from] != sep)
                return std::nullopt;
            ++from;
        }
        int value = 0;
        qsizetype digits = 0;
        while (from + digits < text.size() && text[from + digits] >= u'0' && text[from + digits] <= u'9') {
            value = value * 10 + (text[from + digits].unicode() - u'0');
            ++digits;
        }
        // The digit count tells the forms apart: "3/15/2024" fails the year-first widths because
        // its first number has one digit, not four.
        if (digits < fewest || digits > most)
            return std::nullopt;
        numbers.append(value);
        from += digits;
    }
    // Left-over characters reject the whole text, so "2024-3-5x" is not taken for a date.
    if (from != text.size())
        return std::nullopt;
    return numbers;
}

// A date literal of the forms Jet statements use: "yyyy-M-d" or "yyyy/M/d",
// optionally with " H:m:s" or " H:m", and "M/d/yyyy"; written as the stored
// texts "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss". Read digit by digit: the
// general date parser looks the time zone up again on every attempt.
std::optional<QString> StoredDateText(QStringView literal)
{
    const qsizetype space = literal.indexOf(u' ');
    const QStringView datePart = space < 0 ? literal : literal.left(space);
    for (const QChar sep : {u'-', u'/'}) {
        const auto ymd = NumbersBetween(datePart, sep, {{4, 4}, {1, 2}, {1, 2}});
        if (!ymd)
            continue;
        const QDate date((*ymd)[0], (*ymd)[1], (*ymd)[2]);
        // A text in year-first form that names no real day, such as 2024-2-30, ends the search
        // here and is not tried as another form.
        if (!date.isValid())
            return std::nullopt;
        const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (space < 0)
            return day;
        const QStringView timePart = literal.mid(space + 1);
        // Hours, minutes and seconds are tried first; "9:05" fails that, matches the shorter form
        // and gets 0 seconds, giving "09:05:00".
        auto hms = NumbersBetween(timePart, u':', {{1, 2}, {1, 2}, {1, 2}});
        if (!hms)
            if ((hms = NumbersBetween(timePart, u':', {{1, 2}, {1, 2}})))
                hms->append(0);
        if (!hms)
            return std::nullopt;
        const QTime time((*hms)[0], (*hms)[1], (*hms)[2]);
        if (!time.isValid())
            return std::nullopt;
        return day + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    }
    // The month-first form is accepted without a time only; "3/15/2024 10:00" yields nothing and
    // stays as written.
    if (space < 0)
        if (const auto mdy = NumbersBetween(datePart, u'/', {{1, 2}, {1, 2}, {4, 4}})) {
            const QDate date((*mdy)[2], (*mdy)[0], (*mdy)[1]);
            if (date.isValid())
                return date.toString(QStringLiteral("yyyy-MM-dd"));
        }
    return std::nullopt;
}

QString DateLiteralToText(QStringView inner)
{
    // Outer blanks must go first, because the first blank found is taken as the border between
    // date and time.
    const QStringView t = inner.trimmed();
    if (const std::optional<QString> stored = StoredDateText(t))
        return "'" + *stored + "'";
    QString quoted = t.toString();
    // An unreadable literal is kept as text; doubling its quotes stops them from ending the SQL
    // string early.
    quoted.replace(u'\'', QStringLiteral("''"));
    return "'" + quoted + "'";
}

// The functions statements call that the server knows under a jet_ name:
// Jet's own, with Jet's meaning.
bool IsServerFunction(QStringView name)
{
    static const char* const kNames[] = {"iif",   "format", "datediff", "dateadd", "left", "right", "mid",
                                         "len",   "instr",  "ucase",    "lcase",   "now",  "date",  "year",
                                         "month", "day",    "val",      "cstr",    "cint", "clng",  "cdbl",
                                         "int",   "isnull", "isodate"};
    for (const char* known : kNames)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsCallOf(const QVector<Token>& tokens, int i)
{
    const int next = NextNonSpace(tokens, i + 1);
    const bool qualified = i > 0 && tokens[i - 1].kind == TokenKind::Punct && tokens[i - 1].text == u".";
    return !qualified && next < tokens.size() && tokens[next].text == u"(";
}

// i, or the blank after it: a word dropped takes one blank with it.
int SkipBlank(const QVector<Token>& tokens, int i)
{
    return i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Space ? i + 1 : i;
}

// The token after the pattern of the LIKE at i: the first of and, or, escape,
// a closing bracket, ";" and the like at the pattern's own depth.
int EndOfLikePattern(const QVector<Token>& tokens, int i)
{
    int depth = 0;
    for (int j = NextNonSpace(tokens, i + 1); j < tokens.size(); ++j) {
        const Token& t = tokens[j];
        if (t.kind == TokenKind::Punct && t.text == u"(")
            ++depth;
        else if (t.kind == TokenKind::Punct && (t.text == u")" || t.text == u";" || t.text == u",")) {
            if (depth == 0)
                return j;
            if (t.text == u")")
                --depth;
        } else if (depth == 0
                   && (IsWord(t, "and") || IsWord(t, "or") || IsWord(t, "escape") || IsWord(t, "order")
                       || IsWord(t, "group") || IsWord(t, "then") || IsWord(t, "else") || IsWord(t, "when")
                       || IsWord(t, "end") || IsWord(t, "limit") || IsWord(t, "union") || IsWord(t, "having"))) {
            return j;
        }
    }
    return int(tokens.size());
}

// 'text' for a text written in double quotes, as Jet reads it.
QString SingleQuoted(QStringView doubleQuoted)
{
    QString inner = doubleQuoted.mid(1, doubleQuoted.size() - 2).toString();
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// "name" for [Name]: the server's names are in lower case.
QString QuotedName(QStringView bracketed)
{
    QString name = bracketed.mid(1, bracketed.size() - 2).toString();
    for (QChar& c : name)
        if (c.unicode() < 128)
            c = c.toLower();
    name.replace(u'"', QStringLiteral("\"\""));
    return u'"' + name + u'"';
}

} // namespace

QString TranslateJetSql(const QString& jetSql)
{
    return TranslateJetSql(jetSql, SqlDialect::Sqlite);
}

QString TranslateJetSql(const QString& jetSql, SqlDialect dialect)
{
    const bool server = dialect == SqlDialect::Postgres;
    const QVector<Token> tokens = Tokenize(jetSql);
    int parameters = 0;
    // The server reads a backslash in a LIKE pattern as an escape; Jet and
    // SQLite do not. Patterns without ESCAPE get "escape ''" after them.
    QVector<int> likeEnds;
    QString out;
    out.reserve(jetSql.size() + 16);

    struct PendingLimit {
        int depth;
        QStringView count;
    };
    QVector<PendingLimit> pending;
    int depth = 0;

    auto flushLimits = [&](int atDepth) {
        while (!pending.isEmpty() && pending.last().depth >= atDepth) {
            out += QStringLiteral(" limit ");
            out += pending.last().count;
            pending.removeLast();
        }
    };

    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (server && likeEnds.removeAll(i) > 0) {
            out += out.endsWith(u' ') ? QStringLiteral("escape ''") : QStringLiteral(" escape ''");
            if (t.kind == TokenKind::Word)
                out += u' ';
        }
        if (server && IsWord(t, "like")) {
            const int end = EndOfLikePattern(tokens, i);
            if (end >= tokens.size() || !IsWord(tokens[end], "escape"))
                likeEnds.push_back(end);
        }
        switch (t.kind) {
        case TokenKind::Word:
            if (IsWord(t, "select")) {
                out += t.text;
                // An optional distinct/all, then "top N".
                int j = NextNonSpace(tokens, i + 1);
                if (j < tokens.size() && (IsWord(tokens[j], "distinct") || IsWord(tokens[j], "all"))) {
                    out += u' ';
                    out += tokens[j].text;
                    i = j;
                    j = NextNonSpace(tokens, j + 1);
                }
                if (j < tokens.size() && IsWord(tokens[j], "top")) {
                    const int k = NextNonSpace(tokens, j + 1);
                    if (k < tokens.size() && tokens[k].kind == TokenKind::Number) {
                        pending.push_back({depth, tokens[k].text});
                        i = k; // the following blank is copied as it stands
                    }
                }
            } else if (server && IsServerFunction(t.text) && IsCallOf(tokens, i)) {
                out += QStringLiteral("jet_");
                out += t.text.toString().toLower();
            } else if (server && IsWord(t, "not") && NextNonSpace(tokens, i + 1) < tokens.size()
                       && IsWord(tokens[NextNonSpace(tokens, i + 1)], "indexed")) {
                i = SkipBlank(tokens, NextNonSpace(tokens, i + 1)); // the walk order is the server planner's choice
            } else if (server && IsWord(t, "indexed") && NextNonSpace(tokens, i + 1) < tokens.size()
                       && IsWord(tokens[NextNonSpace(tokens, i + 1)], "by")) {
                i = SkipBlank(tokens, NextNonSpace(tokens, NextNonSpace(tokens, i + 1) + 1));
            } else if (server && IsWord(t, "collate") && NextNonSpace(tokens, i + 1) < tokens.size()
                       && IsWord(tokens[NextNonSpace(tokens, i + 1)], "nocase")) {
                i = SkipBlank(tokens, NextNonSpace(tokens, i + 1)); // text columns of the server compare without case
            } else if (server && t.text.startsWith(u'[')) {
                out += QuotedName(t.text);
            } else if ((IsWord(t, "right") || IsWord(t, "left")) && IsCallOf(tokens, i)) {
                // RIGHT and LEFT are join words to SQLite: the functions go by other names.
                out += QStringLiteral("jet_");
                out += t.text.toString().toLower();
            } else if ((IsWord(t, "true") || IsWord(t, "false"))
                       && !(i > 0 && tokens[i - 1].kind == TokenKind::Punct && tokens[i - 1].text == u".")) {
                out += IsWord(t, "true") ? QStringLiteral("1") : QStringLiteral("0");
            } else {
                out += t.text;
            }
            break;
        case TokenKind::DateLiteral:
            out += DateLiteralToText(t.text);
            break;
        case TokenKind::Punct:
            if (t.text == u"(") {
                ++depth;
                out += t.text;
            } else if (t.text == u")") {
                flushLimits(depth);
                if (depth > 0)
                    --depth;
                out += t.text;
            } else if (t.text == u";") {
                flushLimits(depth);
                out += t.text;
            } else if (t.text == u"&") {
                out += QStringLiteral("||");
            } else if (server && t.text == u"?") {
                // "?N" (a value bound once, used twice) takes the Nth place, "?"
                // the one after the largest so far, as SQLite numbers them.
                if (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Number) {
                    out += u'$';
                    out += tokens[++i].text;
                    parameters = std::max(parameters, tokens[i].text.toInt());
                } else {
                    out += u'$' + QString::number(++parameters);
                }
            } else {
                out += t.text;
            }
            break;
        case TokenKind::Text:
            out += server && t.text.startsWith(u'"') ? SingleQuoted(t.text) : t.text.toString();
            break;
        default:
            out += t.text;
            break;
        }
    }
    if (server && likeEnds.contains(int(tokens.size())))
        out += QStringLiteral(" escape ''");
    flushLimits(0);
    return out;
}
