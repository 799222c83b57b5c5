/*
 * Reads what a printed receipt is built from and writes back that it was printed. A style row
 * supplies the template name and header text, and a receipt key supplies one master row and its
 * detail lines. After printing, RecordPrints opens one transaction and hands each receipt to
 * RecordPrint, which allocates a log key, inserts the log row and raises the counter.
 * BumpPrintCount takes the same counting step in a RowSet already in memory, so a loaded list can
 * follow the database without being read again.
 */
#include "core/printing/receipt_printing.h"

#include "core/db/connection.h"
#include "core/db/connection_pool.h"
#include "core/db/load_rows.h"
#include "core/db/record_writes.h"
#include "core/state/app_state.h"

#include <QDir>
#include <QFileInfo>

namespace printing {

// key is filled in before the lookup, so the result carries the requested key even when no row was
// read. Callers have to test found, not key.
PrintStyle LoadPrintStyle(const Database& db, int styleKey)
{
    PrintStyle style;
    style.key = styleKey;
    RowSet rows;
    // Unreadable (logged): the style counts as not found.
    static_cast<void>(LoadRows(db, rows, QueryMode::Plain, QStringLiteral("pr_printcfg"),
                               QStringLiteral("printcfgid,PrintFile,MydefineName,stylename"),
                               QStringLiteral("defaultstyle,curno asc"), false, {}, 1,
                               "printcfgid=" + QString::number(styleKey)));
    if (rows.isOpen() && rows.rowCount() > 0) {
        style.found = true;
        style.printFile = rows.text(0, QStringLiteral("PrintFile"));
        style.headerText = rows.text(0, QStringLiteral("MydefineName"));
        style.styleName = rows.text(0, QStringLiteral("stylename"));
    }
    return style;
}

// The name becomes part of the condition text, so it has to pass through SqlQuote. A failed read
// and an unknown name both give 0.
int FindPrintStyleKey(const Database& db, const QString& styleName)
{
    RowSet rows;
    // Unreadable (logged): no style of that name.
    static_cast<void>(LoadRows(db, rows, QueryMode::Plain, QStringLiteral("pr_printcfg"), QStringLiteral("printcfgid"),
                               QStringLiteral("defaultstyle,curno asc"), false, {}, 1,
                               "stylename='" + SqlQuote(styleName) + "'"));
    return rows.isOpen() && rows.rowCount() > 0 ? rows.integer(0, QStringLiteral("printcfgid")) : 0;
}

QString PrintFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Print");
}

// Judges the name without its outer spaces. The separators rule out names such as "../a" and
// "sub\a", and the colon rules out a drive form such as "C:a".
bool IsPlainFileName(const QString& fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    if (name.contains('/') || name.contains('\\') || name.contains(':'))
        return false;
    return true;
}

// The check ignores outer spaces, so the path must be built from the trimmed name as well: " a.x "
// under "/app" gives "/app/Print/a.x". Whether the file exists is not tested here.
QString StyleFilePath(const QString& programFolder, const QString& printFile)
{
    if (!IsPlainFileName(printFile))
        return {};
    return PrintFolder(programFolder) + '/' + printFile.trimmed();
}

// Runs the master query and then the lines query on one pooled connection. A key without a receipt
// is no failure: ok is true, master has no row and billCode stays empty.
ReceiptPrintData LoadReceiptPrintData(const Database& db, int receiptKey)
{
    ReceiptPrintData data;
    // Statements with the key bound: a batch prepares them once.
    QString statement;
    // statement lives outside the try so that the handler can log the last one built; it is still
    // empty when getting the connection failed.
    try {
        PooledConnection con = db.data();
        statement = LoadRowsStatement(QueryMode::Plain, QStringLiteral("ss_sale"), MasterAliases(),
                                      QStringLiteral("saleid asc"), false, {}, 1, QStringLiteral("saleid=?"),
                                      db.pageSize());
        con->query(statement, {receiptKey}, data.master);
        statement = LoadRowsStatement(QueryMode::Plain, QStringLiteral("ss_saledetail"), DetailAliases(),
                                      QStringLiteral("saledetailid asc"), false, {}, 1, QStringLiteral("saleid=?"),
                                      db.pageSize());
        con->query(statement, {receiptKey}, data.lines);
        data.ok = true;
    } catch (const std::exception& e) {
        // Both sets are closed even if only the second query failed, so no master row is left that
        // could be printed without its lines.
        data.master.close();
        data.lines.close();
        db.errorLog().write(0, -1, 0, QStringLiteral("A_10000"), QString::fromUtf8(e.what()) + "(" + statement + ")");
    }
    if (data.master.isOpen() && data.master.rowCount() > 0)
        data.billCode = data.master.text(0, QStringLiteral("单据编号"));
    return data;
}

QString TitleText(const QString& companyName, const QString& headerText)
{
    return companyName + headerText;
}

QString PrintLogText(const QString& styleName)
{
    return QStringLiteral("【打印】单据【") + styleName + QStringLiteral("】");
}

QString PrintLogStatement(const QString& operatorName, const QDateTime& when, const QString& styleName,
                          const QString& billCode, qint64 receiptKey, int logKey)
{
    return "insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid)values('"
        + SqlQuote(operatorName) + "','" + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + "','"
        + SqlQuote(PrintLogText(styleName)) + "','" + SqlQuote(billCode) + "'," + QString::number(receiptKey)
        + ",0," + QString::number(logKey) + ")";
}

// The database does the addition, so the result does not depend on a count read earlier by this
// program.
QString PrintCountStatement(qint64 receiptKey)
{
    return "update ss_sale set printqty=printqty+1 where saleid=" + QString::number(receiptKey);
}

void RecordPrint(DbConnection& connection, const PrintedReceipt& receipt, const QString& styleName,
                 const QString& operatorName, const QDateTime& when)
{
    // The key comes over the same connection, and so inside the caller's transaction. Throwing
    // when there is none stops before either write and lets the caller's transaction fail as a
    // whole.
    const int logKey = NextTableKey(QStringLiteral("xt_log"), connection);
    if (logKey <= 0)
        throw DbError(0, QStringLiteral("no key could be allocated for xt_log"));
    connection.exec(PrintLogStatement(operatorName, when, styleName, receipt.billCode, receipt.receiptKey,
                                      logKey));
    connection.exec(PrintCountStatement(receipt.receiptKey));
}

Outcome RecordPrints(const Database& db, const QVector<PrintedReceipt>& receipts, const QString& styleName, const QString& operatorName)
{
    if (receipts.isEmpty())
        return Outcome::nothingToDo();
    try {
        PooledConnection con = db.data();
        con->inTransactionDo([&] {
            // Taken once, so all log rows of a batch carry the same time.
            const QDateTime now = QDateTime::currentDateTime();
            for (const PrintedReceipt& r : receipts)
                RecordPrint(*con, r, styleName, operatorName, now);
        });
        return Outcome::ok();
    } catch (const DbError& e) {
        // An empty message is replaced so that the failure still has a text to show.
        return Outcome::failed(e.message().isEmpty() ? QStringLiteral("database error") : e.message());
    } catch (const std::exception& e) {
        return Outcome::failed(QString::fromLocal8Bit(e.what()));
    }
}

// Changes only the RowSet and issues no statement. The first row with the key is raised, for
// example from 2 to 3, and the search stops there.
bool BumpPrintCount(RowSet& table, qint64 receiptKey)
{
    if (!table.isOpen() || !table.hasColumn(QStringLiteral("printqty")) || !table.hasColumn(QStringLiteral("saleid")))
        return false;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.value(row, QStringLiteral("saleid")).toLongLong() == receiptKey) {
            table.setValue(row, QStringLiteral("printqty"), table.integer(row, QStringLiteral("printqty")) + 1);
            return true;
        }
    }
    return false;
}

} // namespace printing

// Compares the codes, not the number of receipts. The range follows list order: A1, A2, A3 gives
// 收据A1至A3, while a single A1 gives 收据A1.
QString printing::PrintJobName(const QVector<PrintedReceipt>& receipts)
{
    if (receipts.isEmpty())
        return QStringLiteral("收据");
    const QString first = receipts.first().billCode;
    const QString last = receipts.last().billCode;
    return QStringLiteral("收据") + (first == last ? first : first + QStringLiteral("至") + last);
}
