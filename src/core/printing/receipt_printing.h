#pragma once
// The data side of printing a receipt: the print style row, the two data sets
// a template is filled from (master row and detail lines under the Chinese
// field names of the alias lists), the template file of a style, and what a
// print writes to the database: one xt_log row and printqty + 1 per receipt.
// Nothing here shows anything; the windows live in ui/printing.
#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/db/row_set.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class DbConnection;

namespace printing {

// The style row a print uses; every text empty when the style does not exist.
struct PrintStyle {
    int key = 0;
    bool found = false;
    QString printFile;   // file name inside the print folder
    QString headerText;  // MydefineName
    QString styleName;
};

// Loads printcfgid, PrintFile, MydefineName and stylename of a style.
PrintStyle LoadPrintStyle(const Database& db, int styleKey);

// The key of the style named styleName (the first of that name in the list's
// order); 0 when no style has that name.
int FindPrintStyleKey(const Database& db, const QString& styleName);

// The print folder: appDir + "/Print".
QString PrintFolder(const QString& programFolder);

// The template file of a style, or empty when the stored name is empty or is
// not a plain file name (a name reaching outside the print folder is never used).
QString StyleFilePath(const QString& programFolder, const QString& printFile);

// True when the stored name is a plain file name of the print folder.
bool IsPlainFileName(const QString& fileName);

// The two data sets of one receipt. A key below 1 gives both sets empty
// (with their columns when the database could be read).
struct [[nodiscard]] ReceiptPrintData {
    RowSet master;      // frxDBDataset1: one row of ss_sale under billMasterAliases
    RowSet lines;       // frxDBDataset2: ss_saledetail in saledetailid order under billDetailAliases
    QString billCode;   // the field 单据编号, empty without a row
    bool ok = false;    // both loads succeeded
};
ReceiptPrintData LoadReceiptPrintData(const Database& db, int receiptKey);

// The text of the title object: the company name directly followed by the header text.
QString TitleText(const QString& companyName, const QString& headerText);

// The log text of a print: "【打印】单据【" + style name + "】".
QString PrintLogText(const QString& styleName);

// The insert of one print log row, every text quoted.
QString PrintLogStatement(const QString& operatorName, const QDateTime& when, const QString& styleName,
                          const QString& billCode, qint64 receiptKey, int logKey);

// The counter update of one receipt.
QString PrintCountStatement(qint64 receiptKey);

// One receipt of a print: its key and bill code.
struct PrintedReceipt {
    qint64 receiptKey = 0;
    QString billCode;
};

// The name of a printout on the print queue and in its PDF: 收据 with the
// receipt's number, or with the first and the last number of several.
QString PrintJobName(const QVector<PrintedReceipt>& receipts);

// Writes the log row (in the name of operatorName) and the counter update of
// one receipt inside the caller's open transaction; throws DbError on failure.
void RecordPrint(DbConnection& connection, const PrintedReceipt& receipt, const QString& styleName,
                 const QString& operatorName, const QDateTime& when = QDateTime::currentDateTime());

// Records the prints of all receipts in one transaction on a pooled
// connection: all rows and counters are committed together or none. A failure
// carries the technical reason (already logged).
Outcome RecordPrints(const Database& db, const QVector<PrintedReceipt>& receipts, const QString& styleName, const QString& operatorName);

// Adds one to printqty of the row of table whose saleid is receiptKey. False
// when there is no such row or the table has no printqty column.
bool BumpPrintCount(RowSet& table, qint64 receiptKey);

} // namespace printing
