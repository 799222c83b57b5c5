#pragma once
// The spreadsheet import without its window: goods and customers one record
// per sheet row, receipts over one or more rows each, saved exactly as the
// entry screen saves them (one transaction per record or receipt, so a
// failure never undoes what was imported before it). The customers and goods
// a receipt names but the database lacks are created on the way.

#include "core/common/outcome.h"
#include "core/common/amounts.h"
#include "core/db/database.h"
#include "core/import/import_fields.h"
#include "core/sheets/workbook_reader.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

// What the import takes from the settings and the session, fixed for the run.
struct ImportSettings {
    Database database;
    QString operatorName;
    QString operatorDepartment; // numbering rules limited to departments
    bool lower2Upper = false; // receipts: customer names in upper case
    bool amtMinus = false;    // receipts may total below 0
    AmountFormat amountFormat; // receipt lines and totals
    QDateTime now = QDateTime::currentDateTime();
};

struct [[nodiscard]] ImportResult {
    QStringList successes;  // a success line says which defaults it took for unreadable cells
    QStringList withDefaults; // those success lines again
    QStringList failures;
    QList<int> skippedRows; // sheet rows left out because they were empty

    // "已跳过空行：第 5、9 行", or empty.
    QString skippedText() const;
};

// Imports the rows of sheet; mapping holds for each field of the kind the
// chosen heading ("" for none). progress is called after each sheet row with
// the number of rows done. The failure lines are also written to the error
// log ("C_10000").
ImportResult RunImport(ImportKind kind, const SheetData& sheet, const QStringList& mapping,
                       const ImportSettings& settings, const std::function<void(int done)>& progress = {});

// Writes the lines of a result list to a text file (InSuccessInfo.txt,
// InErrorInfo.txt): UTF-8 with a byte-order mark, each line ended by CR LF, so
// Windows Notepad and Linux editors both read it. Replaces an older file; the
// file appears whole or not at all.
Outcome WriteImportResultFile(const QString& path, const QStringList& lines);
