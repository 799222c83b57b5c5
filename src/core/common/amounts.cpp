#include "core/common/amounts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <QStringView>

namespace {

// Added to x * 10^d before truncating: the half plus a hair, so that amounts
// stored a little below a half still round away from zero.
constexpr long double kHalfAndAHair = 0.500000001L;

// Exact powers of ten for the decimals we write (amtPoint 0..6).
constexpr long double kPowersOfTen[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L};
constexpr int kMaxDecimals = 6;

// Above this, x * 10^d no longer carries fractional information we could round
// (for two decimals it means |x| >= 4.6e16, where every double is a whole number).
constexpr long double kScaledLimit = 0x1p62L;

constexpr char16_t kCapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

// Unit word of an integer digit by its position counted from the right
// (index 1 is the units digit). Positions 18..20 continue the group of four
// started by 亿亿 at 17.
constexpr std::u16string_view kUnitWords[] = {
    u"",                                   // unused
    u"元", u"拾", u"佰", u"仟",            // 1..4
    u"万", u"拾", u"佰", u"仟",            // 5..8
    u"亿", u"拾", u"佰", u"仟",            // 9..12
    u"万亿", u"拾", u"佰", u"仟",          // 13..16
    u"亿亿", u"拾", u"佰", u"仟",          // 17..20
};
constexpr int kMaxIntegerDigits = 20;

constexpr char16_t kZero = u'零';
constexpr char16_t kNegative = u'负';
constexpr char16_t kJiao = u'角';
constexpr char16_t kFen = u'分';
constexpr char16_t kWhole = u'整';

inline void Append(QString& out, std::u16string_view text)
{
    out.append(QStringView(text.data(), static_cast<qsizetype>(text.size())));
}

// x * 10^decimals rounded half away from zero, the way RoundAmount does it.
// Returns false when the scaled value is out of reach of the rounding (NaN,
// infinity, or too large to hold fractions).
bool RoundScaled(double x, int decimals, std::int64_t& scaled)
{
    const long double raw = static_cast<long double>(x) * kPowersOfTen[decimals];
    if (!(std::fabs(raw) < kScaledLimit))
        return false;
    const long double rounded = x > 0 ? std::trunc(raw + kHalfAndAHair) : std::trunc(raw - kHalfAndAHair);
    scaled = static_cast<std::int64_t>(rounded);
    return true;
}

// Writes x with exactly `decimals` decimals ("0", "0.0", "0.00", ...): at least
// one integer digit, "." as separator, a leading "-" only when the written
// value is not zero, no grouping. Returns the number of characters written into
// buf, 0 when x is not a finite number.
std::size_t FixedText(double x, int decimals, char* buf, std::size_t size)
{
    if (!std::isfinite(x))
        return 0;

    std::int64_t scaled = 0;
    if (!RoundScaled(x, decimals, scaled)) {
        // So large that there is nothing left to round: write the value as is.
        const auto res = std::to_chars(buf, buf + size, x, std::chars_format::fixed, decimals);
        return res.ec == std::errc() ? static_cast<std::size_t>(res.ptr - buf) : 0;
    }

    // Digits of |scaled|, least significant first, padded so that there is at
    // least one digit in front of the decimal point.
    char digits[24];
    int count = 0;
    std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count < decimals + 1)
        digits[count++] = '0';

    std::size_t len = 0;
    if (scaled < 0)
        buf[len++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        if (i == decimals - 1)
            buf[len++] = '.';
        buf[len++] = digits[i];
    }
    return len;
}

QString FixedQString(double x, int decimals)
{
    char buf[400];
    const std::size_t len = FixedText(x, decimals, buf, sizeof buf);
    return QString::fromLatin1(buf, static_cast<qsizetype>(len));
}

// Cuts one box out of s (amount text, possibly with the unit in front). Box 0
// is the last character, box 1 the one before, box 2 skips the decimal point;
// box `last` takes every character left of box last-1.
QString BoxOf(const QString& s, int position, int last)
{
    const qsizetype len = s.size();
    if (position < 0 || position > last || len < 4)
        return {};
    switch (position) {
    case 0:
        return s.mid(len - 1, 1);
    case 1:
        return s.mid(len - 2, 1);
    case 2:
        return s.mid(len - 4, 1);
    default:
        break;
    }
    if (position == last)
        return len >= last + 2 ? s.left(len - last - 1) : QString();
    return len >= position + 2 ? s.mid(len - position - 2, 1) : QString();
}

} // namespace

double RoundAmount(double amount)
{
    std::int64_t cents = 0;
    if (!RoundScaled(amount, 2, cents))
        return amount; // NaN, infinity, or a whole number too large to carry cents
    if (cents == 0)
        return 0.0; // never -0: it would print as "-0.00"
    return static_cast<double>(static_cast<long double>(cents) / 100.0L);
}

QString CapitalAmount(double amount)
{
    char text[400];
    const std::size_t len = FixedText(amount, 2, text, sizeof text);
    if (len == 0 || len >= 31)
        return {};

    // Read the text: optional "-", the integer digits (a single 0 or no leading
    // zero), optionally "." and decimals, then the end.
    enum class State { Start, Sign, Zero, Integer, Point, Fraction, Done, Error };
    State state = State::Start;
    bool negative = false;
    int integerDigits[32];
    int n = 0;
    int decimals[32];
    int decimalCount = 0;

    for (std::size_t i = 0; i <= len && state != State::Done && state != State::Error; ++i) {
        const bool atEnd = i == len;
        const char c = atEnd ? '\0' : text[i];
        const bool isDigit = !atEnd && c >= '0' && c <= '9';
        switch (state) {
        case State::Start:
        case State::Sign:
            if (!atEnd && c == '-' && state == State::Start) {
                negative = true;
                state = State::Sign;
            } else if (isDigit) {
                integerDigits[n++] = c - '0';
                state = c == '0' ? State::Zero : State::Integer;
            } else {
                state = State::Error;
            }
            break;
        case State::Zero:
        case State::Integer:
            if (atEnd)
                state = State::Done;
            else if (c == '.')
                state = State::Point;
            else if (isDigit && state == State::Integer)
                integerDigits[n++] = c - '0';
            else
                state = State::Error;
            break;
        case State::Point:
        case State::Fraction:
            if (isDigit) {
                decimals[decimalCount++] = c - '0';
                state = State::Fraction;
            } else if (atEnd && state == State::Fraction) {
                state = State::Done;
            } else {
                state = State::Error;
            }
            break;
        case State::Done:
        case State::Error:
            break;
        }
    }
    if (state != State::Done || n > kMaxIntegerDigits)
        return {};

    const int jiao = decimalCount > 0 ? decimals[0] : 0;
    const int fen = decimalCount > 1 ? decimals[1] : 0;
    const bool noDecimals = jiao == 0 && fen == 0;

    QString result;
    result.reserve(48);
    if (negative)
        result.append(QChar(kNegative));

    bool pendingZero = false;
    for (int k = 0; k < n; ++k) {
        const int d = integerDigits[k];
        const int p = n - k;
        const int g = (p - 1) % 4;
        if (d == 0 && g != 0) {
            pendingZero = true;
        } else if (d == 0) {
            if (n == 1 && noDecimals)
                result.append(QChar(kZero));
            if (n != 1 || noDecimals) {
                if (p == 1) {
                    Append(result, kUnitWords[1]);
                } else {
                    // 万, 亿, 万亿, 亿亿 only when their group of four holds a digit.
                    bool groupHasDigit = false;
                    for (int left = k - 3; left < k; ++left)
                        if (left >= 0 && integerDigits[left] != 0)
                            groupHasDigit = true;
                    if (groupHasDigit)
                        Append(result, kUnitWords[p]);
                }
            }
            pendingZero = false;
        } else {
            if (pendingZero) {
                result.append(QChar(kZero));
                pendingZero = false;
            }
            result.append(QChar(kCapitalDigits[d]));
            Append(result, kUnitWords[p]);
        }
    }

    if (noDecimals) {
        result.append(QChar(kWhole));
    } else {
        if (jiao == 0) {
            if (!(n == 1 && integerDigits[0] == 0))
                result.append(QChar(kZero));
        } else {
            result.append(QChar(kCapitalDigits[jiao]));
            result.append(QChar(kJiao));
        }
        if (fen != 0) {
            result.append(QChar(kCapitalDigits[fen]));
            result.append(QChar(kFen));
        }
    }
    return result;
}

QString CapitalDigit(const QString& character)
{
    if (character.size() == 1) {
        const char16_t c = character.at(0).unicode();
        if (c >= u'0' && c <= u'9')
            return QString(QChar(kCapitalDigits[c - u'0']));
        if (c == u'-')
            return QString(QChar(kNegative));
    }
    return QString(QChar(kZero));
}

QString DigitBox(int position, double amount, const QString& amtUnit)
{
    if (position < 0 || position > 13)
        return {};
    const QString digits = FixedQString(amount, 2);
    if (digits.isEmpty())
        return {};
    return BoxOf(amtUnit + digits, position, 13);
}

QString ReportDigitBox(int position, double amount)
{
    if (position < 0 || position > 9)
        return {};
    return BoxOf(FixedQString(amount, 2), position, 9);
}

QString AmountText(double amount, int amtPoint)
{
    if (amtPoint >= 0 && amtPoint <= kMaxDecimals)
        return FixedQString(amount, amtPoint);

    // No rounding: the shortest plain text that reads back to the same number.
    if (!std::isfinite(amount))
        return {};
    if (amount == 0)
        amount = 0.0; // no "-0"
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed);
    if (res.ec != std::errc())
        return {};
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

int PriceDecimals(double price, int minDecimals)
{
    const int least = std::clamp(minDecimals, 0, kMaxPriceDecimals);
    if (!std::isfinite(price))
        return least;
    const QString fixed = FixedQString(price, kMaxPriceDecimals);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    if (point < 0)
        return least;
    qsizetype last = fixed.size() - 1;
    while (last > point && fixed.at(last) == QLatin1Char('0'))
        --last;
    return std::max(least, int(last - point));
}

QString PriceText(double price, int amtPoint)
{
    return FixedQString(price, PriceDecimals(price, amtPoint));
}

bool AmountOutOfRange(double amount)
{
    return !std::isfinite(amount) || std::fabs(amount) > kLargestReceiptAmount;
}

QString AmountOutOfRangeText(const QString& what, double amount)
{
    return QStringLiteral("金额超出范围：%1 %2 超过收据金额的上限 999,999,999,999.99，不能保存。")
        .arg(what, QString::number(amount, 'f', 2));
}
