#pragma once

// Text forms of money amounts: capital numerals (大写), the one-character digit
// boxes of printed receipts and the amount text with the configured decimals.
// Everything here is a pure function of its arguments: no database, no global
// state, safe to call from any thread.

#include <QString>

// How the settings write amounts: the unit in front of the digit boxes
// (amtunit) and the number of decimals (amtpoint).
struct AmountFormat {
    QString unit;
    int decimals = 0;
};

// The largest amount a receipt holds, either sign: its digit boxes end at
// 仟亿, and the capitals and the stored numbers keep it exact to the cent.
// Prices of goods and lines, line amounts and totals all stay within it.
inline constexpr double kLargestReceiptAmount = 999999999999.99;
// Whether one amount lies outside it (or is no number), and the message that says so of what.
bool AmountOutOfRange(double amount);
QString AmountOutOfRangeText(const QString& what, double amount);

// Rounds to two decimals, halves away from zero. Works in 80-bit long double and
// adds 0.000000001 to the half, so amounts stored just below a half (2.675 is
// really 2.67499999...) still round up. Zero and tiny amounts come back as +0.
double RoundAmount(double amount);

// The amount in Chinese capital numerals, e.g. 24 -> 贰拾肆元整,
// 24.05 -> 贰拾肆元零伍分, -0.5 -> 负伍角. The amount is rounded with RoundAmount
// first. Returns the empty text when the amount cannot be written (more than
// 20 integer digits, NaN, infinity).
QString CapitalAmount(double amount);

// The capital digit of one character: "0".."9" -> "零".."玖", "-" -> "负";
// anything else (empty text, several characters, other signs) -> "零".
QString CapitalDigit(const QString& character);

// One digit box of a receipt. Position 0 is 分, 1 角, 2 元, 3 拾, 4 佰, 5 仟,
// 6 万, 7 拾万, 8 佰万, 9 仟万, 10 亿, 11 拾亿, 12 佰亿 and 13 is 仟亿 together with
// everything further left. The boxes are cut from amtUnit + the amount written
// with two decimals, so the unit (a currency sign, say) lands in the first box
// left of the highest digit, with the "-" of a negative amount between them.
// A box the amount does not reach, or a position outside 0..13, is empty.
QString DigitBox(int position, double amount, const QString& amtUnit);

// The digit boxes used by report templates: like DigitBox without a unit
// prefix, positions 0..9, where 9 (仟万) takes every character further left.
// Positions outside 0..9 give the empty text.
QString ReportDigitBox(int position, double amount);

// The amount as text with amtPoint decimals (0..6), rounded like RoundAmount:
// halves away from zero. Any other amtPoint (-1 by convention) writes the
// number as it is, without rounding, in plain notation that reads back to the
// same value. NaN and infinity give the empty text.
QString AmountText(double amount, int amtPoint);

// The most decimals a price shows.
inline constexpr int kMaxPriceDecimals = 6;

// How many decimals a price shows: the decimals it has once rounded to six
// (3.337 has three, 3.1234567 six), but at least minDecimals (clamped to 0..6),
// so that a price is never shown rounded to the decimals of the amounts.
int PriceDecimals(double price, int minDecimals);

// A price with PriceDecimals(price, amtPoint) decimals, halves away from zero:
// 3.337 -> "3.337", 3.3 -> "3.30" with amtPoint 2, 3.1234567 -> "3.123457".
QString PriceText(double price, int amtPoint);
