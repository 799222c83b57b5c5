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
    // The non-empty cells of sheet `index`; empty text or the failure message.
    virtual QString readCells(int index, QVector<Cell>& cells) const = 0;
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
// rather than filling the memory.
constexpr qint64 kMaxSheetCells = 20'000'000;

std::unique_ptr<Workbook::Source> OpenXlsSource(const QString& path, QString* error);
std::unique_ptr<Workbook::Source> OpenXlsxSource(const QString& path, QString* error);

// Lays the cells out as a sheet table (see workbook_reader.h).
QString AssembleSheet(const QString& name, const QVector<Workbook::Source::Cell>& cells, SheetData& out);

} // namespace sheets_detail
