#pragma once
// What the workbook readers share (not for use outside src/core/sheets).

#include "core/sheets/workbook_reader.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// One open workbook of either format.
class Workbook::Source {
public:
    virtual ~Source() = default;
    virtual QStringList sheetNames() const = 0;
    struct Cell {
        int row = 0;    // 0-based
        int column = 0; // 0-based
        QVariant value; // never null
    };
    // The non-empty cells of sheet `index`; ok, or failed with the message.
    virtual Outcome readCells(int index, QVector<Cell>& cells) const = 0;
};

namespace sheets_detail {

// Messages of the readers.
QString MissingFileText();
QString NotAWorkbookText();
QString PasswordProtectedText();
QString DamagedText(const QString& detail);
QString NoSheetsText();
QString NoSuchSheetText(const QString& name);
QString EmptySheetText(const QString& name);
QString TooLargeText();

// Sheets larger than this many cells (records times columns) are refused
// rather than filling the memory: far more than an import of goods, customers
// or receipts uses (100,000 rows of 50 columns), and about 160 MB at most. A
// tiny file with one cell far down and far right no longer becomes a table of
// hundreds of megabytes.
constexpr qint64 kMaxSheetCells = 5'000'000;

std::unique_ptr<Workbook::Source> OpenXlsSource(const QString& path, QString* error);
std::unique_ptr<Workbook::Source> OpenXlsxSource(const QString& path, QString* error);

// What a number format shows, as far as dates go.
enum class DateFormat { None, Date, DateTime, Time };
// The built-in formats by number (14-22, 45-47 and the East Asian 27-36, 50-58).
DateFormat BuiltInDateFormat(int id);
// A format code: its first section without quoted text, escaped characters
// and bracketed parts ([Red], [$-804]; [h] is elapsed time) shows a date when
// it has year, day or month letters, a time when it has hours or seconds.
DateFormat CodeDateFormat(const QString& code);
// A number shown with such a format: QDate, QDateTime or QTime (the number
// itself when it is no valid serial day).
QVariant DateValue(double number, DateFormat format, bool date1904);

// Lays the cells out as a sheet table (see workbook_reader.h); failed for an
// empty or too large sheet.
Outcome AssembleSheet(const QString& name, const QVector<Workbook::Source::Cell>& cells, SheetData& out);

} // namespace sheets_detail
