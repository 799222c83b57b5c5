#pragma once
// The receipts of a range of whole days, as the command line exports and
// prints them: ordered by date, then by number.

#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/sheets/sheet_table.h"

#include <QDate>
#include <QVector>

// billdate from the first day to the end of the last, as a range on the bare
// column (the date index serves it).
QString ReceiptDayRangeFilter(const QDate& first, const QDate& last);

// Every receipt of the range (voided ones too) under the Chinese captions of
// printing's master alias list, titled "收据" + first + "至" + last.
// NothingToDo when the range holds none.
Outcome LoadReceiptRangeTable(const Database& db, const QDate& first, const QDate& last, SheetTable& table);

// The keys of the receipts of the range that are not voided.
Outcome LoadPrintableReceiptKeys(const Database& db, const QDate& first, const QDate& last, QVector<qint64>& keys);
