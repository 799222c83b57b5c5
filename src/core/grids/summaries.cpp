/*
 * Sums up grid columns, turns numbers into display text and evaluates typed arithmetic. A
 * SummaryAccumulator takes cell values one at a time and hands out its figure at the end;
 * SummaryText turns such a figure into text. FormatDisplayNumber and FormatPriceNumber share one
 * path: FormatWithSections picks the part of the format that fits the sign, and FormatSection
 * fills its digit pattern. With a format given, the two differ only in how many further decimals
 * may appear. EvaluateArithmetic stands apart and runs a small recursive parser over the text.
 */
#include "core/grids/summaries.h"

#include "core/common/amounts.h"
#include "core/common/typed_numbers.h"

#include <QLocale>
#include <cmath>

SummaryKind SummaryKindOf(int code)
{
    if (code >= 0 && code <= 5)
        return static_cast<SummaryKind>(code);
    return SummaryKind::None;
}

// Keeps two counters: count_ for values that hold something, numbers_ for those that read as
// numbers. After 3, "abc" and 5, Count gives 3, Sum 8 and Average 4.
void SummaryAccumulator::add(const QVariant& value)
{
    if (value.isNull())
        return;
    bool ok = false;
    double n = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return;
        n = text.toDouble(&ok);
    } else {
        n = value.toDouble(&ok);
    }
    ++count_;
    if (!ok)
        return;
    // The first number seeds both bounds; starting from the initial 0 would give -5 and -2 a
    // maximum of 0.
    if (numbers_ == 0) {
        min_ = max_ = n;
    } else {
        min_ = std::min(min_, n);
        max_ = std::max(max_, n);
    }
    ++numbers_;
    sum_ += n;
}

std::optional<double> SummaryAccumulator::result() const
{
    switch (kind_) {
    case SummaryKind::Count:
        return double(count_);
    case SummaryKind::Sum:
        return sum_;
    case SummaryKind::Average:
        if (numbers_ == 0)
            return std::nullopt;
        return sum_ / double(numbers_);
    case SummaryKind::Max:
        if (numbers_ == 0)
            return std::nullopt;
        return max_;
    case SummaryKind::Min:
        if (numbers_ == 0)
            return std::nullopt;
        return min_;
    case SummaryKind::None:
        break;
    }
    return std::nullopt;
}

namespace {

bool IsPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

// moreDecimalsUpTo: show further decimals the value has, up to this many.
QString FormatSection(double value, const QString& format, int moreDecimalsUpTo)
{
    // Split into: literal prefix, number pattern, literal suffix.
    int first = -1;
    int last = -1;
    for (int i = 0; i < format.size(); ++i) {
        if (IsPlaceholder(format[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return format;
    // A '.' or ',' right around the placeholders belongs to the pattern.
    while (first > 0 && (format[first - 1] == QLatin1Char(',') || format[first - 1] == QLatin1Char('.')))
        --first;
    // In "¥#,##0.00元" the prefix is ¥, the pattern #,##0.00 and the suffix 元.
    const QString prefix = format.left(first);
    const QString pattern = format.mid(first, last - first + 1);
    const QString suffix = format.mid(last + 1);

    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    int minInt = 0;
    // Zeros in the integer part set the least number of whole digits: 42 in "00000" becomes 00042.
    for (QChar c : intPart)
        if (c == QLatin1Char('0'))
            ++minInt;
    int minFrac = 0;
    int maxFrac = 0;
    // Decimals have a least and a greatest count: "0.0##" gives one to three, so 2.5 stays 2.5 and
    // 2.34567 becomes 2.346.
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0')) {
            ++minFrac;
            ++maxFrac;
        } else if (c == QLatin1Char('#')) {
            ++maxFrac;
        }
    }

    maxFrac = std::max(maxFrac, moreDecimalsUpTo);
    const bool negative = value < 0;
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString whole = digits;
    QString frac;
    const int p = digits.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    // The decimals are filled up to maxFrac here; only zeros beyond minFrac go. 3.125 with "0.00"
    // and up to six decimals is 3.125000 first, then 3.125.
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    // Comes after the zero padding, so padded digits are grouped too: 42 in "0,000" becomes 0,042.
    if (thousands && whole.size() > 3) {
        QString grouped;
        int n = 0;
        for (int i = whole.size() - 1; i >= 0; --i) {
            grouped.prepend(whole[i]);
            if (++n % 3 == 0 && i > 0)
                grouped.prepend(QLatin1Char(','));
        }
        whole = grouped;
    }
    QString number = whole;
    if (!frac.isEmpty())
        number += QLatin1Char('.') + frac;
    // Zero in a "#" pattern has lost all its digits by now and would otherwise show as nothing.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // Judges the text after rounding, not the value: -0.001 in "0.00" reads 0.00 and must not get
    // a minus sign.
    const bool zero = number.count(QLatin1Char('0')) + number.count(QLatin1Char(',')) + number.count(QLatin1Char('.'))
        == number.size();
    return prefix + ((negative && !zero) ? QStringLiteral("-") : QString()) + number + suffix;
}

} // namespace

namespace {

QString FormatWithSections(double value, const QString& format, int moreDecimalsUpTo)
{
    const int semicolon = format.indexOf(QLatin1Char(';'));
    // The negative part receives the positive amount, as its own literals carry the sign: -5 in
    // "0.00;(0.00)" gives (5.00). With nothing after the semicolon, the first part is used with a
    // minus sign.
    if (semicolon >= 0 && value < 0) {
        const QString negative = format.mid(semicolon + 1);
        if (!negative.isEmpty())
            return FormatSection(-value, negative, moreDecimalsUpTo);
    }
    return FormatSection(value, semicolon >= 0 ? format.left(semicolon) : format, moreDecimalsUpTo);
}

} // namespace

QString FormatDisplayNumber(double value, const QString& format)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    return FormatWithSections(value, format, 0);
}

QString FormatPriceNumber(double value, const QString& format, int decimals)
{
    if (format.isEmpty())
        return PriceText(value, decimals);
    return FormatWithSections(value, format, kMaxPriceDecimals);
}

QString SummaryText(SummaryKind kind, double value, const QString& format)
{
    if (!format.isEmpty())
        return FormatDisplayNumber(value, format);
    if (kind == SummaryKind::Count)
        return QString::number(qint64(std::llround(value)));
    return QString::number(value, 'f', 2);
}

namespace {

// Recursive descent with one method per precedence level: expression adds, term multiplies, factor
// reads signs, parentheses and numbers, so 2+3*4 is 14. An empty optional from a level ends the
// whole evaluation.
class ArithmeticParser {
public:
    explicit ArithmeticParser(const QString& text) : s_(text) {}

    std::optional<double> parse()
    {
        auto v = expression();
        skipSpaces();
        // Leftover text makes the whole input malformed, so "2 3" gives nothing instead of 2.
        if (!v || pos_ != s_.size())
            return std::nullopt;
        return v;
    }

private:
    void skipSpaces()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool eat(QChar c)
    {
        skipSpaces();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<double> expression()
    {
        auto left = term();
        // Looping instead of recursing keeps the operators left to right: 10-4-3 is 3, not 9.
        while (left) {
            if (eat(QLatin1Char('+'))) {
                auto right = term();
                if (!right)
                    return std::nullopt;
                *left += *right;
            } else if (eat(QLatin1Char('-'))) {
                auto right = term();
                if (!right)
                    return std::nullopt;
                *left -= *right;
            } else {
                break;
            }
        }
        return left;
    }
    std::optional<double> term()
    {
        auto left = factor();
        while (left) {
            if (eat(QLatin1Char('*'))) {
                auto right = factor();
                if (!right)
                    return std::nullopt;
                *left *= *right;
            } else if (eat(QLatin1Char('/'))) {
                auto right = factor();
                if (!right || *right == 0)
                    return std::nullopt;
                *left /= *right;
            } else {
                break;
            }
        }
        return left;
    }
    std::optional<double> factor()
    {
        if (eat(QLatin1Char('-'))) {
            auto v = factor();
            if (v)
                *v = -*v;
            return v;
        }
        if (eat(QLatin1Char('+')))
            return factor();
        if (eat(QLatin1Char('('))) {
            auto v = expression();
            if (!v || !eat(QLatin1Char(')')))
                return std::nullopt;
            return v;
        }
        skipSpaces();
        const int start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.')))
            ++pos_;
        bool ok = false;
        const double v = s_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return v;
    }

    QString s_;
    int pos_ = 0;
};

} // namespace

std::optional<double> EvaluateArithmetic(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return ArithmeticParser(FoldTypedNumber(text)).parse();
}
