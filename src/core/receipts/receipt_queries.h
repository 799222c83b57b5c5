#pragma once
// What the receipt windows read: a stored receipt, its lines, a page of the
// register, the goods a scan names, the price history and the remarks.
// Each replaces target with the rows and returns the load's totals (ok false
// after a failure, which is in db's error log).

#include "core/receipts/bill_query.h"
#include "core/db/load_rows.h"

#include <QString>

class Database;

// The receipt's row with the given columns; no row when it is gone.
LoadTotals LoadStoredReceipt(const Database& db, RowSet& target, qint64 saleId,
                             const QString& columns = QStringLiteral("*"));
// The receipt's lines in the order they were written.
LoadTotals LoadReceiptLines(const Database& db, RowSet& target, qint64 saleId,
                            const QString& columns = QStringLiteral("*"));
// Receipts matching filter, newest first: one page (QueryMode::Paged, page
// size of db) or all of them (QueryMode::Plain).
LoadTotals LoadReceiptRegister(const Database& db, RowSet& target, QueryMode mode, const QString& columns, int page,
                               const QString& filter);
// The same for the register's own filter.
LoadTotals LoadReceiptRegister(const Database& db, RowSet& target, QueryMode mode, const QString& columns, int page,
                               const ReceiptRegisterFilter& filter);

// The receipt whose number is billCode: its saleid and billtype (at most one row).
LoadTotals LoadReceiptByCode(const Database& db, RowSet& target, const QString& billCode);
// The goods in use whose code or barcode is text (at most one row).
LoadTotals LoadGoodsByCodeOrBarcode(const Database& db, RowSet& target, const QString& text);
// Lines sold with their receipt's columns, newest receipt first: every line,
// or (everyLine false) what the customer of that name paid for those goods.
LoadTotals LoadPriceHistory(const Database& db, RowSet& target, bool everyLine, const QString& customerName,
                            const QString& goodsCode);

// The names of the remarks in use for the receipt header (lineRemarks false)
// or its lines, by their default flag (0 first) and name, as the lists show them.
LoadTotals LoadRemarkNames(const Database& db, RowSet& target, bool lineRemarks);
