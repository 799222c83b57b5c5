/*
 * Compiles report text with bracketed expressions and evaluates it for the current row and page.
 * CompiledText::compile cuts the text into segments, and Parser turns each bracket into a tree of
 * ExpressionNode. CompiledText::evaluate later walks these trees through Evaluate, taking rows,
 * page numbers and functions from an EvalContext, and formats the results. The trees do not change
 * once parsed, but the context does: aggregates move its row positions for a while, and reading
 * the total page count sets a flag. Syntax errors are collected while compiling; evaluation itself
 * reports none and yields null instead.
 */
#include "report/expression.h"

#include "report/display_format.h"

#include <cmath>

namespace report {

// Reads from the row the context holds for the data set, looked up by lower-case name; a data set
// without an entry is read at its first row. Missing data, a row out of range or an unknown column
// give a null value, which prints as nothing.
QVariant EvalContext::field(const QString& dataSet, const QString& fieldName) const
{
    if (!data)
        return {};
    const RowSet* rs = data->dataSet(dataSet);
    if (!rs)
        return {};
    const int row = rows.value(dataSet.toLower(), 0);
    if (row < 0 || row >= rs->rowCount())
        return {};
    const int column = rs->columnIndex(fieldName);
    if (column < 0)
        return {};
    return rs->value(row, column);
}

enum class NodeKind { Number, String, Field, Variable, Call, Negate, Not, Binary };

// One node of a parsed expression; kind tells which members count. Negate and Not have one child,
// Binary has two, and Call has one per argument, possibly none. Evaluate indexes the operands of
// the first three without a check, so whoever builds such nodes must supply them.
struct ExpressionNode {
    NodeKind kind = NodeKind::Number;
    double number = 0;
    QString text;  // string literal, variable or function name, data set of a field
    QString field;
    // Operator of a Binary node, in lower case whatever the source wrote, since Evaluate compares
    // it exactly.
    QString op;
    QVector<std::shared_ptr<const ExpressionNode>> children;
};

namespace {

using NodePtr = std::shared_ptr<const ExpressionNode>;
// Bounds how deep the parser recurses, so that a long run of brackets cannot exhaust the stack;
// Evaluate uses a multiple of it.
constexpr int kMaxDepth = 200;

// Goes by the type and not the content: the text "12" is not numeric here, while a bool is.
bool IsNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Null, empty text, "0" and "False" in either case are false. Other text is true, even "0.0";
// numbers are true when not 0.
bool Truth(const QVariant& v)
{
    if (IsNull(v))
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return !s.isEmpty() && s.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0 && s != QLatin1String("0");
    }
    return ToNumber(v) != 0;
}

bool IdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// The '#' lets names such as Page# be read as one word. FormatTagPosition relies on the same rule
// to leave them alone.
bool IdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// Recursive descent with one method per precedence level, from loose to tight: or, and, not,
// comparison, + and -, * / div mod, sign, primary. Each method reads its operands with the next
// tighter one. After an error the methods return early, possibly with a null node, and parseAll
// drops the unfinished tree. A Parser is made for one text and used once.
class Parser {
public:
    explicit Parser(const QString& s) : s_(s) {}

    NodePtr parseAll(QString& error)
    {
        NodePtr n = parseOr();
        skipSpace();
        // Text left over after a complete expression is an error, so "1 2" is refused instead of
        // being read as 1.
        if (!failed_ && pos_ < s_.size())
            fail(QStringLiteral("多余的字符“%1”").arg(s_.mid(pos_, 10)));
        if (failed_) {
            error = error_;
            return nullptr;
        }
        return n;
    }

private:
    void fail(const QString& message)
    {
        // Keeps the first message only; later ones are mere consequences of it.
        if (!failed_) {
            failed_ = true;
            error_ = message;
        }
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && s_.at(pos_).isSpace())
            ++pos_;
    }

    // Moves past spaces even when the token does not match, so pos_ stands on the next character
    // afterwards.
    bool peek(QLatin1String token)
    {
        skipSpace();
        return QStringView(s_).mid(pos_).startsWith(token, Qt::CaseInsensitive);
    }

    // The word must end there: "or" is not found in "order".
    bool peekWord(QLatin1String word)
    {
        if (!peek(word))
            return false;
        const int end = pos_ + int(word.size());
        return end >= s_.size() || !IdentChar(s_.at(end));
    }

    bool accept(QLatin1String token)
    {
        if (!peek(token))
            return false;
        pos_ += int(token.size());
        return true;
    }

    bool acceptWord(QLatin1String word)
    {
        if (!peekWord(word))
            return false;
        pos_ += int(word.size());
        return true;
    }

    static NodePtr binary(const QString& op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<ExpressionNode>();
        n->kind = NodeKind::Binary;
        n->op = op;
        n->children = {std::move(l), std::move(r)};
        return n;
    }

    // Sits in parseOr, parseNot and parseUnary, through which the recursion passes: brackets and
    // arguments lead to parseOr, repeated "not" to parseNot, repeated signs to parseUnary. A
    // bracket level passes all three and so uses 3 of the 200. The destructor gives the level back
    // on early returns too.
    struct DepthGuard {
        Parser& p;
        explicit DepthGuard(Parser& parser) : p(parser)
        {
            if (++p.depth_ > kMaxDepth)
                p.fail(QStringLiteral("表达式嵌套太深"));
        }
        ~DepthGuard() { --p.depth_; }
    };

    NodePtr parseOr()
    {
        DepthGuard g(*this);
        if (failed_)
            return nullptr;
        NodePtr l = parseAnd();
        // Loops instead of recursing, so operators of one level group to the left.
        while (!failed_ && acceptWord(QLatin1String("or")))
            l = binary(QStringLiteral("or"), l, parseAnd());
        return l;
    }

    NodePtr parseAnd()
    {
        NodePtr l = parseNot();
        while (!failed_ && acceptWord(QLatin1String("and")))
            l = binary(QStringLiteral("and"), l, parseNot());
        return l;
    }

    // Binds looser than a comparison: "not a = 1" means not (a = 1).
    NodePtr parseNot()
    {
        DepthGuard g(*this);
        if (failed_)
            return nullptr;
        if (acceptWord(QLatin1String("not"))) {
            auto n = std::make_shared<ExpressionNode>();
            n->kind = NodeKind::Not;
            n->children = {parseNot()};
            return n;
        }
        return parseCompare();
    }

    NodePtr parseCompare()
    {
        NodePtr l = parseAdd();
        // The two-character operators must come first, or "<=" would be taken as "<" followed by a
        // stray "=". One comparison at most is read, so "1 < 2 < 3" fails on the second "<".
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (!failed_ && accept(QLatin1String(op)))
                return binary(QLatin1String(op), l, parseAdd());
        }
        return l;
    }

    // Groups to the left: 10 - 3 - 2 is (10 - 3) - 2, which is 5.
    NodePtr parseAdd()
    {
        NodePtr l = parseMul();
        while (!failed_) {
            if (accept(QLatin1String("+")))
                l = binary(QStringLiteral("+"), l, parseMul());
            else if (accept(QLatin1String("-")))
                l = binary(QStringLiteral("-"), l, parseMul());
            else
                break;
        }
        return l;
    }

    NodePtr parseMul()
    {
        NodePtr l = parseUnary();
        while (!failed_) {
            if (accept(QLatin1String("*")))
                l = binary(QStringLiteral("*"), l, parseUnary());
            else if (accept(QLatin1String("/")))
                l = binary(QStringLiteral("/"), l, parseUnary());
            else if (acceptWord(QLatin1String("div")))
                l = binary(QStringLiteral("div"), l, parseUnary());
            else if (acceptWord(QLatin1String("mod")))
                l = binary(QStringLiteral("mod"), l, parseUnary());
            else
                break;
        }
        return l;
    }

    NodePtr parseUnary()
    {
        DepthGuard g(*this);
        if (failed_)
            return nullptr;
        if (accept(QLatin1String("-"))) {
            auto n = std::make_shared<ExpressionNode>();
            n->kind = NodeKind::Negate;
            n->children = {parseUnary()};
            return n;
        }
        // A plus sign changes nothing and gets no node, not even a conversion to a number.
        if (accept(QLatin1String("+")))
            return parseUnary();
        return parsePrimary();
    }

    // Returns empty text when no name starts here; the callers turn that into an error.
    QString identifier()
    {
        skipSpace();
        const int start = pos_;
        if (pos_ < s_.size() && IdentStart(s_.at(pos_))) {
            ++pos_;
            while (pos_ < s_.size() && IdentChar(s_.at(pos_)))
                ++pos_;
        }
        return s_.mid(start, pos_ - start);
    }

    // After "name.": a quoted field name or a bare one.
    QString fieldName()
    {
        skipSpace();
        if (pos_ < s_.size() && s_.at(pos_) == QLatin1Char('"')) {
            const int end = int(s_.indexOf(QLatin1Char('"'), pos_ + 1));
            if (end < 0) {
                fail(QStringLiteral("字段名缺少结束引号"));
                return {};
            }
            // A quoted name is taken as it stands up to the next quote, so it may hold spaces and
            // signs that a bare name cannot.
            const QString name = s_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return name;
        }
        const QString name = identifier();
        if (name.isEmpty())
            fail(QStringLiteral("缺少字段名"));
        return name;
    }

    // Reads a name and decides by what follows: a point makes it a field, an opening bracket a
    // call, anything else a variable. Between < and > a call is not allowed, so angled is true
    // there.
    NodePtr reference(bool angled)
    {
        const QString name = identifier();
        if (name.isEmpty()) {
            fail(QStringLiteral("缺少名称"));
            return nullptr;
        }
        auto n = std::make_shared<ExpressionNode>();
        skipSpace();
        if (pos_ < s_.size() && s_.at(pos_) == QLatin1Char('.')) {
            ++pos_;
            n->kind = NodeKind::Field;
            n->text = name;
            n->field = fieldName();
        } else if (!angled && peek(QLatin1String("("))) {
            ++pos_;
            n->kind = NodeKind::Call;
            n->text = name;
            // An aggregate walks every row of its data set; one inside another
            // would walk them once per outer row, and deeper still, so it is refused.
            const bool aggregate = name.compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0;
            if (aggregate && insideAggregate_)
                fail(QStringLiteral("聚合函数 %1 不能写在另一个 SUM 或 COUNT 里面").arg(name));
            // The flag stays set for everything inside the brackets, so a SUM hidden in an IIF
            // within another SUM is refused as well. It is put back afterwards, which lets Sum(a)
            // + Sum(b) pass.
            const bool outer = insideAggregate_;
            insideAggregate_ = outer || aggregate;
            // A closing bracket right after the opening one makes a call without arguments.
            if (!failed_ && !accept(QLatin1String(")"))) {
                do {
                    n->children.append(parseOr());
                } while (!failed_ && accept(QLatin1String(",")));
                if (!failed_ && !accept(QLatin1String(")")))
                    fail(QStringLiteral("函数 %1 缺少右括号").arg(name));
            }
            insideAggregate_ = outer;
        } else {
            n->kind = NodeKind::Variable;
            n->text = name;
        }
        return n;
    }

    NodePtr parsePrimary()
    {
        skipSpace();
        if (pos_ >= s_.size()) {
            fail(QStringLiteral("表达式不完整"));
            return nullptr;
        }
        const QChar c = s_.at(pos_);
        if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < s_.size() && s_.at(pos_ + 1).isDigit())) {
            const int start = pos_;
            // Takes digits and points without counting the points; the conversion below refuses
            // 1.2.3.
            while (pos_ < s_.size() && (s_.at(pos_).isDigit() || s_.at(pos_) == QLatin1Char('.')))
                ++pos_;
            if (pos_ < s_.size() && (s_.at(pos_) == QLatin1Char('e') || s_.at(pos_) == QLatin1Char('E'))) {
                int k = pos_ + 1;
                if (k < s_.size() && (s_.at(k) == QLatin1Char('+') || s_.at(k) == QLatin1Char('-')))
                    ++k;
                // The e belongs to the number only when digits follow, with or without a sign.
                // Otherwise it stays unread and ends up as leftover text.
                if (k < s_.size() && s_.at(k).isDigit()) {
                    pos_ = k;
                    while (pos_ < s_.size() && s_.at(pos_).isDigit())
                        ++pos_;
                }
            }
            bool ok = false;
            auto n = std::make_shared<ExpressionNode>();
            n->kind = NodeKind::Number;
            n->number = s_.mid(start, pos_ - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字写法错误"));
            return n;
        }
        if (c == QLatin1Char('\'')) {
            QString text;
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size()) {
                    fail(QStringLiteral("文字缺少结束引号"));
                    return nullptr;
                }
                const QChar ch = s_.at(pos_++);
                if (ch == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one: 'it''s' gives it's.
                    if (pos_ < s_.size() && s_.at(pos_) == QLatin1Char('\'')) {
                        text += ch;
                        ++pos_;
                        continue;
                    }
                    break;
                }
                text += ch;
            }
            auto n = std::make_shared<ExpressionNode>();
            n->kind = NodeKind::String;
            n->text = text;
            return n;
        }
        if (c == QLatin1Char('(')) {
            ++pos_;
            NodePtr inner = parseOr();
            if (!failed_ && !accept(QLatin1String(")")))
                fail(QStringLiteral("缺少右括号"));
            return inner;
        }
        // Where an operand is expected, "<" opens a reference and is not a comparison.
        // parseCompare has already taken its own operator by then, so "1 < <q.n>" reads as
        // intended.
        if (c == QLatin1Char('<')) {
            ++pos_;
            NodePtr ref = reference(true);
            if (!failed_ && !accept(QLatin1String(">")))
                fail(QStringLiteral("引用缺少“>”"));
            return ref;
        }
        if (IdentStart(c))
            return reference(false);
        fail(QStringLiteral("无法识别的字符“%1”").arg(c));
        return nullptr;
    }

    // Held by reference, so the source text must outlive the parser.
    const QString& s_;
    int pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    // True while the arguments of a SUM or COUNT are being read.
    bool insideAggregate_ = false;
    QString error_;
};

QVariant Evaluate(const ExpressionNode* n, EvalContext& ctx, int depth);

// The data set an aggregate walks: the band's, or the first field's in the expression.
QString FirstDataSet(const ExpressionNode* n)
{
    if (!n)
        return {};
    if (n->kind == NodeKind::Field)
        return n->text;
    // Searches left to right and depth first. In Sum(<A.x> * <B.y>) the rows of A are walked,
    // while B stays at its current row.
    for (const auto& c : n->children) {
        const QString ds = FirstDataSet(c.get());
        if (!ds.isEmpty())
            return ds;
    }
    return {};
}

// bandArgument is where the band may stand: second in Sum, first in Count. A plain name there is
// looked up among the bands in lower case; otherwise the fields of the first argument decide.
QString AggregateDataSet(const ExpressionNode* call, int bandArgument, EvalContext& ctx)
{
    if (call->children.size() > bandArgument) {
        const ExpressionNode* band = call->children.at(bandArgument).get();
        if (band && band->kind == NodeKind::Variable)
            return ctx.bandDataSets.value(band->text.toLower());
    }
    return call->children.isEmpty() ? QString() : FirstDataSet(call->children.at(0).get());
}

// Count returns the number of rows without evaluating anything. Sum evaluates its first argument
// once per row, moving the row of the data set in the context so that field references see each
// row in turn. Without a data set Count gives 0 and Sum null; with an empty one Sum gives 0.
QVariant Aggregate(const ExpressionNode* n, EvalContext& ctx, int depth, bool count)
{
    const QString ds = AggregateDataSet(n, count ? 0 : 1, ctx);
    const RowSet* rs = ctx.data ? ctx.data->dataSet(ds) : nullptr;
    if (!rs)
        return count ? QVariant(0.0) : QVariant();
    if (count)
        return double(rs->rowCount());
    const QString key = ds.toLower();
    // Whether there was an entry is kept apart from its value, so that the context is left exactly
    // as found. Without the restoring, expressions evaluated next would read the last row.
    const bool hadRow = ctx.rows.contains(key);
    const int saved = ctx.rows.value(key, 0);
    double sum = 0;
    for (int r = 0; r < rs->rowCount(); ++r) {
        ctx.rows[key] = r;
        // ToNumber makes null and text that is no number count as 0, so one bad row does not spoil
        // the sum.
        sum += ToNumber(Evaluate(n->children.at(0).get(), ctx, depth + 1));
    }
    if (hadRow)
        ctx.rows[key] = saved;
    else
        ctx.rows.remove(key);
    return sum;
}

// Runs a built-in function by its lower-case name. found tells the caller a built-in that returned
// null from a name that is not known here.
QVariant BuiltIn(const ExpressionNode* n, EvalContext& ctx, int depth, bool& found)
{
    found = true;
    const QString name = n->text.toLower();
    // Evaluates an argument only when asked, so iif computes just the chosen branch. An argument
    // that was not written is null.
    auto arg = [&](int i) -> QVariant {
        return i < n->children.size() ? Evaluate(n->children.at(i).get(), ctx, depth + 1) : QVariant();
    };
    if (name == QLatin1String("iif"))
        return Truth(arg(0)) ? arg(1) : arg(2);
    if (name == QLatin1String("sum"))
        return Aggregate(n, ctx, depth, false);
    if (name == QLatin1String("count"))
        return Aggregate(n, ctx, depth, true);
    // The pattern comes first and the value second, in FormatDateTime too. A value that is no
    // number prints as 0 in the pattern; one that is no date prints nothing.
    if (name == QLatin1String("formatfloat"))
        return FormatNumber(ToNumber(arg(1)), arg(0).toString());
    if (name == QLatin1String("formatdatetime"))
        return FormatDateTime(ToDateTime(arg(1)), arg(0).toString());
    if (name == QLatin1String("trim"))
        return PlainText(arg(0)).trimmed();
    if (name == QLatin1String("uppercase"))
        return PlainText(arg(0)).toUpper();
    if (name == QLatin1String("lowercase"))
        return PlainText(arg(0)).toLower();
    if (name == QLatin1String("length"))
        return double(PlainText(arg(0)).size());
    if (name == QLatin1String("copy")) {
        const QString s = PlainText(arg(0));
        const double from = ToNumber(arg(1));
        const double count = ToNumber(arg(2));
        // Positions count from 1: Copy('abcdef', 2, 3) gives bcd. A start before the first or
        // after the last character, or a negative count, gives empty text.
        if (!(from >= 1) || !(count >= 0) || from > s.size())
            return QString();
        // The count is cut to the length of the text while still a double, so a huge one cannot
        // overflow the int.
        return s.mid(int(from) - 1, int(std::min<double>(count, s.size())));
    }
    if (name == QLatin1String("inttostr") || name == QLatin1String("floattostr") || name == QLatin1String("str")
        || name == QLatin1String("datetostr"))
        return PlainText(arg(0));
    found = false;
    return {};
}

// Resolves a name without regard to case, with or without the '#'. An unknown name gives null and
// so prints nothing.
QVariant Variable(const QString& name, EvalContext& ctx)
{
    const QString n = name.toLower();
    if (n == QLatin1String("page#") || n == QLatin1String("page"))
        return double(ctx.page);
    if (n == QLatin1String("totalpages#") || n == QLatin1String("totalpages")) {
        // Tells the owner of the context that the result depends on the total number of pages.
        ctx.usesTotalPages = true;
        return double(ctx.totalPages);
    }
    if (n == QLatin1String("line#") || n == QLatin1String("line"))
        return double(ctx.line);
    // A time set in the context comes before the clock, which lets evaluations that share it agree
    // on date and time.
    const QDateTime now = ctx.now.isValid() ? ctx.now : QDateTime::currentDateTime();
    if (n == QLatin1String("date"))
        return QDateTime(now.date(), QTime(0, 0));
    if (n == QLatin1String("time"))
        return now.time().toString(QStringLiteral("hh:mm:ss"));
    if (n == QLatin1String("now"))
        return now;
    return {};
}

QVariant Evaluate(const ExpressionNode* n, EvalContext& ctx, int depth)
{
    // A chain such as a + b + c nests to the left without using up parser depth, so the walk has
    // its own bound of 800 levels. Beyond it a node counts as null.
    if (!n || depth > kMaxDepth * 4)
        return {};
    switch (n->kind) {
    case NodeKind::Number:
        return n->number;
    case NodeKind::String:
        return n->text;
    case NodeKind::Field:
        return ctx.field(n->text, n->field);
    case NodeKind::Variable:
        return Variable(n->text, ctx);
    case NodeKind::Negate: {
        const QVariant v = Evaluate(n->children.at(0).get(), ctx, depth + 1);
        // Null stays null, so a missing value prints nothing instead of 0.
        return IsNull(v) ? QVariant() : QVariant(-ToNumber(v));
    }
    case NodeKind::Not:
        return !Truth(Evaluate(n->children.at(0).get(), ctx, depth + 1));
    case NodeKind::Call: {
        // Registered functions are asked first and so replace a built-in of the same name. Their
        // arguments are all evaluated before the call, unlike those of iif.
        if (ctx.functions) {
            if (const ReportFunction* f = ctx.functions->find(n->text)) {
                QVector<QVariant> args;
                for (const auto& c : n->children)
                    args.append(Evaluate(c.get(), ctx, depth + 1));
                return f->call ? f->call(args) : QVariant();
            }
        }
        bool found = false;
        QVariant v = BuiltIn(n, ctx, depth, found);
        return found ? v : QVariant(); // unknown functions print nothing
    }
    case NodeKind::Binary: {
        const QString& op = n->op;
        // The right side is evaluated only when the left one has not settled the result; the same
        // holds for "or".
        if (op == QLatin1String("and"))
            return Truth(Evaluate(n->children.at(0).get(), ctx, depth + 1))
                   && Truth(Evaluate(n->children.at(1).get(), ctx, depth + 1));
        if (op == QLatin1String("or"))
            return Truth(Evaluate(n->children.at(0).get(), ctx, depth + 1))
                   || Truth(Evaluate(n->children.at(1).get(), ctx, depth + 1));
        const QVariant l = Evaluate(n->children.at(0).get(), ctx, depth + 1);
        const QVariant r = Evaluate(n->children.at(1).get(), ctx, depth + 1);
        // True when at least one side holds something other than a number or null. Dates count as
        // text here.
        const bool textual = (!IsNumeric(l) && !IsNull(l)) || (!IsNumeric(r) && !IsNull(r));
        if (op == QLatin1String("+")) {
            // One null side is neutral: null + 5 is 5 and null + 'a' is a. Two nulls stay null.
            // With text on one side the plus joins: 'No. ' + 7 gives No. 7.
            if (IsNull(l) && IsNull(r))
                return {};
            if (textual)
                return PlainText(l) + PlainText(r);
            return ToNumber(l) + ToNumber(r);
        }
        if (op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")
            || op == QLatin1String("div") || op == QLatin1String("mod")) {
            if (IsNull(l) && IsNull(r))
                return {};
            // Text is read as a number here, and null or unreadable text counts as 0.
            const double a = ToNumber(l), b = ToNumber(r);
            if (op == QLatin1String("-"))
                return a - b;
            if (op == QLatin1String("*"))
                return a * b;
            if (b == 0)
                return {}; // nothing sensible to print
            if (op == QLatin1String("/"))
                return a / b;
            // Cuts towards zero, and mod takes the sign of the left side, so the two fit together:
            // -7 div 2 is -3 and -7 mod 2 is -1.
            if (op == QLatin1String("div"))
                return std::trunc(a / b);
            return std::fmod(a, b);
        }
        int cmp = 0;
        bool okL = false, okR = false;
        const double a = ToNumber(l, &okL), b = ToNumber(r, &okR);
        // Compares as numbers when both sides read as numbers and at least one really is of a
        // numeric type. So '10' > 9 holds, while '10' and '9' are compared as text, where '10'
        // comes first. Null does not read as a number: it equals empty text and another null, but
        // not 0.
        if (okL && okR && (!textual || (IsNumeric(l) || IsNumeric(r))))
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        else
            cmp = PlainText(l).compare(PlainText(r));
        if (op == QLatin1String("="))
            return cmp == 0;
        if (op == QLatin1String("<>"))
            return cmp != 0;
        if (op == QLatin1String("<"))
            return cmp < 0;
        if (op == QLatin1String(">"))
            return cmp > 0;
        if (op == QLatin1String("<="))
            return cmp <= 0;
        if (op == QLatin1String(">="))
            return cmp >= 0;
        return {};
    }
    }
    return {};
}

// Finds the display-format tag of an expression ("... #n%2.2f", "... #dyyyy-mm-dd"):
// a '#' outside quotes, not part of a name (Page#), followed by n, d or b.
int FormatTagPosition(const QString& s)
{
    // Holds the open quote character. A '#' in quotes belongs to the expression, as in
    // FormatFloat('#,##0.00', x).
    QChar quote;
    for (int i = 0; i + 1 < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char('#'))
            continue;
        if (i > 0 && IdentChar(s.at(i - 1)))
            continue;
        const QChar k = s.at(i + 1).toLower();
        // The first match wins, and the rest of the text after the letter becomes the pattern.
        if (k == QLatin1Char('n') || k == QLatin1Char('d') || k == QLatin1Char('b'))
            return i;
    }
    return -1;
}

} // namespace

// Does not fail outright: on a syntax error the root is null and error_ says why. The source is
// kept so that the message can name it.
Expression Expression::parse(const QString& source)
{
    Expression e;
    e.source_ = source;
    Parser p(source);
    e.root_ = p.parseAll(e.error_);
    return e;
}

QVariant Expression::evaluate(EvalContext& ctx) const
{
    return root_ ? Evaluate(root_.get(), ctx, 0) : QVariant();
}

// True only when the whole expression is one field reference; brackets around it or a plus in
// front do not matter, as they add no node. Otherwise the two outputs are left untouched.
bool Expression::isField(QString& dataSet, QString& field) const
{
    if (!root_ || root_->kind != NodeKind::Field)
        return false;
    dataSet = root_->text;
    field = root_->field;
    return true;
}

// Each segment holds the literal text before a bracket and the expression in it. "Sum: [Sum(<q.n>)
// #n%2.2f] kg" gives one segment with "Sum: ", the expression and a number format, then one with "
// kg" alone. Without expressions allowed the text stays a single literal, brackets included.
CompiledText CompiledText::compile(const QString& text, bool allowExpressions)
{
    CompiledText out;
    if (!allowExpressions) {
        out.segments_.append({text, std::nullopt, std::nullopt});
        return out;
    }
    QString literal;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching ']' outside quotes, allowing nested brackets.
        int depth = 0;
        // Quotes matter only inside a bracket, where they hide a ']' that belongs to a string or a
        // field name.
        QChar quote;
        int end = -1;
        for (int k = i; k < n; ++k) {
            const QChar ch = text.at(k);
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                continue;
            }
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                quote = ch;
            else if (ch == QLatin1Char('['))
                ++depth;
            else if (ch == QLatin1Char(']') && --depth == 0) {
                end = k;
                break;
            }
        }
        // A bracket that is not closed is no error; it prints as typed, together with the rest of
        // the text.
        if (end < 0) {
            literal += text.mid(i);
            break;
        }
        QString inner = text.mid(i + 1, end - i - 1);
        Segment seg;
        seg.literal = literal;
        literal.clear();
        const int tag = FormatTagPosition(inner);
        if (tag >= 0) {
            DisplayFormat f;
            const QChar k = inner.at(tag + 1).toLower();
            f.kind = k == QLatin1Char('n') ? FormatKind::Number
                     : k == QLatin1Char('d') ? FormatKind::DateTime
                                             : FormatKind::Boolean;
            // Skips the '#' and the letter: "#n%2.2f" leaves "%2.2f".
            f.pattern = inner.mid(tag + 2);
            seg.format = f;
            // The tag has to go before parsing, since the parser does not accept a '#' outside a
            // name.
            inner = inner.left(tag);
        }
        seg.expression = Expression::parse(inner.trimmed());
        // A refused expression keeps its segment, so the text around it still prints while the
        // expression yields nothing.
        if (!seg.expression->isValid())
            out.refused_.append({seg.expression->source(), seg.expression->error()});
        // Fills in the names for a plain field; evaluate uses them to recognise prices. For other
        // expressions they stay empty.
        seg.expression->isField(seg.dataSet, seg.field);
        out.segments_.append(std::move(seg));
        out.constant_ = false;
        i = end + 1;
    }
    // Text after the last bracket gets its own segment, and an empty text still gets one, so
    // segments_ is not empty.
    if (!literal.isEmpty() || out.segments_.isEmpty())
        out.segments_.append({literal, std::nullopt, std::nullopt});
    return out;
}

QString CompiledText::evaluate(EvalContext& ctx, const DisplayFormat& objectFormat, bool hideZeros) const
{
    QString out;
    for (const Segment& s : segments_) {
        out += s.literal;
        if (!s.expression)
            continue;
        const QVariant v = s.expression->evaluate(ctx);
        // Goes by type, so a zero held as text is still printed, while a false bool is dropped.
        // The literal in front has already been added.
        if (hideZeros && IsNumeric(v) && ToNumber(v) == 0)
            continue;
        // The format written in the bracket takes precedence over that of the object.
        const DisplayFormat& format = s.format ? *s.format : objectFormat;
        // Only a field used on its own can be a price; a calculation with it, such as price times
        // quantity, is formatted like any other number.
        const bool price = !s.field.isEmpty() && ctx.data && ctx.data->isPriceField(s.dataSet, s.field);
        out += price ? FormatPriceValue(v, format) : FormatValue(v, format);
    }
    return out;
}

// The names carry the '#' where Variable also accepts the form without it; Variable knows "now" as
// well.
QStringList VariableNames()
{
    return {QStringLiteral("Page#"), QStringLiteral("TotalPages#"), QStringLiteral("Line#"), QStringLiteral("Date"),
            QStringLiteral("Time")};
}

} // namespace report
