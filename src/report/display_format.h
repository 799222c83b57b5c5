#pragma once
// Display formats of values: number patterns in printf form ("%2.2f",
// "%10.2n") or picture form ("#,##0.00", "0.00元"), and date patterns with
// yyyy, m, mm, d, dd, h, hh, n, nn (minutes), s, ss and quoted literals.

#include "report/report_template.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace report {

// moreDecimalsUpTo: fixed-decimal patterns show the further decimals the value
// has, up to this many (prices).
QString FormatNumber(double value, const QString& pattern, const QString& decimalSeparator = QStringLiteral("."),
                     int moreDecimalsUpTo = 0);
QString FormatDateTime(const QDateTime& value, const QString& pattern);

// A value as text without a format: numbers in their shortest form, dates as
// "yyyy-mm-dd" (with " hh:mm:ss" when they carry a time).
QString PlainText(const QVariant& value);

// Reads dates from values as the data sets carry them (date types, ISO text).
QDateTime ToDateTime(const QVariant& value, bool* ok = nullptr);
// Reads numbers from values (numeric types, numeric text).
double ToNumber(const QVariant& value, bool* ok = nullptr);

// The value in the given format; text that does not fit the format is shown as it is.
QString FormatValue(const QVariant& value, const DisplayFormat& format);
// A unit price in the given format, with the further decimals it has up to six
// ("%2.2f" and "#,##0.00" show 3.337 as 3.337 and 3.3 as 3.30); without a
// number format, the decimals it has (rounded to six).
QString FormatPriceValue(const QVariant& value, const DisplayFormat& format);

} // namespace report
