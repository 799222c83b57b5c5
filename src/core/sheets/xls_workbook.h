#pragma once
// The Workbook stream of an Excel 97-2003 (BIFF8) file, built in memory; the
// .xls writer puts it into a compound file (compound_file.h).
//
// Layout of the stream:
//   globals   BOF, CODEPAGE 1200 (UTF-16), WINDOW1, DATEMODE (1900), fonts
//             (宋体 11 pt, regular and bold), number formats, the 15 style XFs
//             and the default cell XF every reader expects, the XFs of the
//             captions and of the column kinds, the Normal style, one
//             BOUNDSHEET per sheet, the shared string table (SST, continued in
//             CONTINUE records, with its EXTSST index) and EOF;
//   per sheet BOF, DEFCOLWIDTH, COLINFO per column, DIMENSIONS, rows in blocks
//             of 32 (ROW records, then the cells: LABELSST for text, RK or
//             NUMBER for numbers and dates, BOOLERR for booleans), WINDOW2, EOF.
// Every text is written as Unicode (8-bit when all its characters are below
// U+0100). A text that does not fit in what is left of the shared string
// record starts in a new CONTINUE record, so only texts longer than a whole
// record (about 4,100 Chinese characters) are split, each over as few records
// as possible; readers that cope with a text split once (libfreexl) read
// every text up to twice that length.

#include "core/sheets/sheet_table.h"

#include <QByteArray>
#include <QVector>

namespace sheets_detail {

constexpr int kXlsMaxColumns = 256;
constexpr int kXlsRowsPerSheet = 65536 - 1; // besides the captions
constexpr int kXlsMaxTextLength = 32767;

// The stream in parts: the globals, then one part per sheet (their
// concatenation is the stream). The table must have 1..256 columns.
QVector<QByteArray> BuildXlsWorkbookStream(const SheetTable& table);

} // namespace sheets_detail
