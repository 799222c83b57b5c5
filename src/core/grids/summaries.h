#pragma once
// Footer and group summaries of grid columns and the number display formats of
// the layouts ("#,##0.00", "0.00", or a text without digit placeholders such as
// "合计", which is shown as it stands).

#include "core/grids/grid_layout.h"

#include <QString>
#include <QVariant>
#include <optional>

// Accumulates one summary over the values of a column. Null and empty values
// are not counted; texts that are no numbers count for Count only.
class SummaryAccumulator {
public:
    explicit SummaryAccumulator(SummaryKind kind) : kind_(kind) {}
    void add(const QVariant& value);
    // Nothing for kind None and for Average/Max/Min/Sum without a number.
    std::optional<double> result() const;
    SummaryKind kind() const { return kind_; }

private:
    SummaryKind kind_;
    long long count_ = 0;
    long long numbers_ = 0;
    double sum_ = 0;
    double min_ = 0;
    double max_ = 0;
};

// Maps a summary kind code; codes outside 0 to 5 give None.
SummaryKind SummaryKindOf(int code);

// Formats a number with a display format: "0" and "#" digit placeholders,
// "." for the decimals, "," anywhere in the integer part for thousands
// separators, other characters kept as literal text; ";" separates the format
// of negative numbers. A format without placeholders is returned unchanged.
// An empty format gives the shortest plain form.
QString FormatDisplayNumber(double value, const QString& format);
// A price with a display format: like FormatDisplayNumber, but with the
// further decimals the price has, up to six ("#,##0.00": 3.337 -> 3.337,
// 3.3 -> 3.30). Without a format, PriceText with the column's decimals.
QString FormatPriceNumber(double value, const QString& format, int decimals);
// The text of a summary value: the display format when given; else counts as
// whole numbers and other values with two decimals.
QString SummaryText(SummaryKind kind, double value, const QString& format);

// Evaluates the arithmetic of a calculator cell: numbers, + - * /, unary
// minus and parentheses. Nothing for a malformed text or a division by zero.
std::optional<double> EvaluateArithmetic(const QString& text);
