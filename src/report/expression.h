#pragma once
// Expressions inside the square brackets of a text object and the texts that
// mix them with literal text:
//   [frxDBDataset1."客户名称"]                 a field
//   [AmtToCN(<frxDBDataset1."总金额">)]        a function call
//   [<frxDBDataset2."金额"> #n%2.2f]           a field with a display format
//   [Page#] [TotalPages#] [Line#] [Date]       variables
// Operators: + - * / (text + text joins), = <> < > <= >=, and, or, not;
// literals: numbers and 'text'. Unknown fields, data sets, variables and
// functions give an empty value. An expression that cannot be read gives an
// empty value too, but its text keeps it with the reason (refused()), so that
// a template holding one is reported instead of printed with a blank.

#include "report/report_data.h"
#include "report/report_template.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace report {

struct EvalContext {
    const ReportData* data = nullptr;
    const FunctionRegistry* functions = nullptr;
    // Current row of each data set, by lower-case name; a data set not listed is on its first row.
    QHash<QString, int> rows;
    // Data band name (lower case) -> data set name, for SUM(expr, Band) and COUNT(Band).
    QHash<QString, QString> bandDataSets;
    int page = 1;
    int totalPages = 1;
    int line = 1;
    QDateTime now;
    bool usesTotalPages = false; // set when an expression asked for the page total

    QVariant field(const QString& dataSet, const QString& field) const;
};

struct ExpressionNode;

class Expression {
public:
    Expression() = default;
    static Expression parse(const QString& source);
    QVariant evaluate(EvalContext& ctx) const;
    bool isValid() const { return bool(root_); }
    const QString& error() const { return error_; }
    const QString& source() const { return source_; }
    // Whether the expression is one field and nothing else, and which.
    bool isField(QString& dataSet, QString& field) const;

private:
    std::shared_ptr<const ExpressionNode> root_;
    QString source_;
    QString error_;
};

// An expression of a text that the reader refused, and why.
struct RefusedExpression {
    QString source;
    QString reason;
};

// A text object's text, split into literal pieces and expressions once, then
// evaluated for every row.
class CompiledText {
public:
    static CompiledText compile(const QString& text, bool allowExpressions);
    // The text with every expression replaced by its value; objectFormat applies
    // to expressions without a format of their own. hideZeros blanks numeric zeros.
    QString evaluate(EvalContext& ctx, const DisplayFormat& objectFormat, bool hideZeros) const;
    bool isConstant() const { return constant_; }
    // The expressions that could not be read, in the order of the text.
    const QVector<RefusedExpression>& refused() const { return refused_; }

private:
    struct Segment {
        QString literal;
        std::optional<Expression> expression;
        std::optional<DisplayFormat> format;
        QString dataSet, field; // when the expression is one field
    };
    QVector<Segment> segments_;
    QVector<RefusedExpression> refused_;
    bool constant_ = true;
};

// The names of the variables a template may use, for the designer's list.
QStringList VariableNames();

} // namespace report
