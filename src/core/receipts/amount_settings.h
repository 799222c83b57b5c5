#pragma once
// The amount text forms with the settings of the running program (amtunit,
// amtpoint), and the digit-box columns of receipts and receipt lines.

#include <QString>
#include <array>

// Column names of the digit boxes by position: f1 (分) ... qy1 (仟亿 and further left).
inline constexpr std::array<const char*, 14> kDigitBoxColumns = {
    "f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};

// DigitBox with the configured amount prefix.
QString DigitBox(int position, double amount);
// AmountText with the configured number of decimals.
QString AmountText(double amount);
