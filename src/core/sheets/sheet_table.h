#pragma once
// A table as the export writers take it: column captions, what kind of value
// each column holds, and the rows. It knows nothing of grids or widgets; a grid
// builds one from what it shows, a list from its row set.
//
// A cell is a QVariant read according to its column's kind:
//   Text      the value's text ("0012" stays text, never becomes 12);
//   Number    int, double or numeric text; decimals >= 0 fixes the digits shown
//             after the point, -1 shows the value as it is;
//   Date      QDate, QDateTime or text "yyyy-mm-dd" (time part ignored);
//   DateTime  QDateTime, QDate or text "yyyy-mm-dd hh:mm:ss";
//   Boolean   bool, a number (0 is false) or text "1"/"0", "true"/"false", "是"/"否".
// A null value, empty text or binary data (QByteArray) is an empty cell. A value its kind cannot read
// (text in a number column, a date before 1900-03-01) is written as text.

#include "core/db/row_set.h"

#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

enum class SheetValueType { Text, Number, Date, DateTime, Boolean };

struct SheetColumnKind {
    SheetValueType type = SheetValueType::Text;
    int decimals = -1; // Number only: fixed digits after the point (0..15), -1 as the value has

    static SheetColumnKind text() { return {SheetValueType::Text, -1}; }
    static SheetColumnKind number(int decimals = -1) { return {SheetValueType::Number, decimals}; }
    static SheetColumnKind date() { return {SheetValueType::Date, -1}; }
    static SheetColumnKind dateTime() { return {SheetValueType::DateTime, -1}; }
    static SheetColumnKind boolean() { return {SheetValueType::Boolean, -1}; }
    bool operator==(const SheetColumnKind&) const = default;
};

struct SheetTable {
    QString title; // sheet name and document title; "Sheet1" when empty
    QStringList captions;
    QVector<SheetColumnKind> kinds; // one per caption
    QVector<QVector<QVariant>> rows; // a short row has empty cells at its end
};

// The table of the given columns (name, caption) of a row set, in that order;
// a column the row set lacks is left out. rowIndexes picks and orders the rows
// (all rows when empty). Kinds follow the column types: integers are numbers
// with 0 decimals, floats numbers as they are, date columns dates or date-times
// (date-times when a value has a time of day), everything else text.
SheetTable SheetTableFromRowSet(const RowSet& rows, const QVector<QPair<QString, QString>>& columns,
                                const QVector<int>& rowIndexes = {});

// One cell read according to its column's kind.
struct SheetCell {
    enum class Type { Empty, Text, Number, Date, DateTime, Boolean };
    Type type = Type::Empty;
    QString text;        // Text
    double number = 0;   // Number; Date and DateTime: the spreadsheet serial day number
    QDate date;          // Date and DateTime
    QTime time;          // DateTime (whole seconds)
    bool flag = false;   // Boolean
};

SheetCell ResolveSheetCell(const SheetColumnKind& kind, const QVariant& value);

// The cell as the text formats show it: numbers with the column's decimals
// ("12.50", halves rounded away from zero) or as they are ("12.5", "3", at
// most 15 significant digits), dates "yyyy-mm-dd", date-times
// "yyyy-mm-dd hh:mm:ss", booleans "是"/"否", text unchanged, empty "".
QString SheetCellText(const SheetColumnKind& kind, const SheetCell& cell);

// The sheet name the table is written under: the title without the characters
// a sheet name may not hold ([]:*?/\), cut to 31 characters; "Sheet1" when
// nothing is left.
QString SheetNameForTitle(const QString& title);

// The names of the sheets a table split over `count` sheets is written under:
// the sheet name, then the name + "(2)", "(3)", ... each within 31 characters.
QStringList SheetNamesForParts(const QString& title, int count);

// Spreadsheet serial day numbers (1900 date system, as Excel counts it:
// 1 = 1900-01-01, with the phantom 1900-02-29 as day 60). Only moments from
// 1900-03-01 to 9999-12-31 are written as dates.
bool IsSerialDateRange(const QDate& date);
double SerialFromDateTime(const QDateTime& moment);
double SerialFromDateAndTime(const QDate& date, const QTime& time);
// Serial back to a moment, rounded to the second; date1904 for workbooks that
// count from 1904-01-01. Invalid for a negative or too large serial.
QDateTime DateTimeFromSerial(double serial, bool date1904 = false);

// Reads "yyyy-mm-dd", "yyyy/mm/dd", each optionally followed by " hh:mm" or
// " hh:mm:ss" (or "T" instead of the blank). Invalid when the text is none of these.
QDateTime ParseSheetDateTime(const QString& text);
bool ParseSheetDateAndTime(const QString& text, QDate& date, QTime& time);

// "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss".
QString SheetDateText(const QDate& date);
QString SheetDateTimeText(const QDate& date, const QTime& time);

// The display width of a text in character cells: CJK and other wide
// characters count two.
int SheetTextWidth(const QString& text);

// Column widths in character cells for the writers that have them: the widest
// of the caption and the first rows' texts, plus a margin, within 6..60.
QVector<int> SheetColumnWidths(const SheetTable& table);
