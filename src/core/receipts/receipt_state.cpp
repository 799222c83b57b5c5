/*
 * Moves one receipt between state 0 and state 2, or deletes it with its lines, and logs the
 * change. Inside one transaction callback it reads the bill number, checks the current state,
 * writes, then adds the log entry. A state that does not fit ends in a refusal before any write,
 * while an exception goes to the error log and comes back as a failed outcome.
 */
#include "core/receipts/receipt_state.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/record_writes.h"
#include "core/documents/document_log.h"
#include "core/db/database.h"

#include <QDateTime>

Outcome ChangeReceiptState(const Database& db, ReceiptStateChange operation, qint64 saleId, const QString& operatorName)
{
    QString message;
    // Chosen before the try block so that the catch handler can still use it.
    switch (operation) {
    case ReceiptStateChange::Void: message = QStringLiteral("作废失败！"); break;
    case ReceiptStateChange::Restore: message = QStringLiteral("反作废失败！"); break;
    case ReceiptStateChange::Delete: message = QStringLiteral("删除失败！"); break;
    }
    try {
        // Taken inside the try block, so an exception while getting a connection is also reported
        // as a failed outcome.
        PooledConnection con = db.data();
        return con->inTransactionUnlessRefused([&] {
            // Read before any change, because deleting removes the row and the log entry still
            // needs its number.
            const QString billCode = con->scalar(QStringLiteral("select billcode from ss_sale where saleid=?"), {saleId}).toString();
            // Restore needs a voided receipt (2); Void and Delete need 0. A voided receipt
            // therefore has to be restored before it can be deleted.
            const int requiredState = operation == ReceiptStateChange::Restore ? 2 : 0;
            // Testing key and state together gives 0 both for a missing receipt and for one in
            // another state, which is why the refusal texts name both causes.
            const int count = con->scalar(QStringLiteral("select count(*) as iCnt from ss_sale where billstate=? and saleid=?"),
                                          {requiredState, saleId})
                                  .toInt();
            if (count <= 0)
                return Outcome::refused(operation == ReceiptStateChange::Delete
                                            ? QStringLiteral("单据已作废或已删除！")
                                            : QStringLiteral("单据状态已改变或已删除！"));
            QString logText;
            const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            switch (operation) {
            case ReceiptStateChange::Void:
                con->exec(QStringLiteral("update ss_sale set billstate=2,zf_name=?,zfdate=? where saleid=?"),
                          {operatorName, now, saleId});
                logText = QStringLiteral("【作废】单据");
                break;
            case ReceiptStateChange::Restore:
                // Clears the name and time that voiding stored, so only the log still tells of it.
                con->exec(QStringLiteral("update ss_sale set billstate=0,zf_name='',zfdate=null where saleid=?"), {saleId});
                logText = QStringLiteral("【反作废】单据");
                break;
            case ReceiptStateChange::Delete:
                // Lines go before their receipt, so no line is left pointing at a deleted row
                // between the two statements.
                con->exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {saleId});
                con->exec(QStringLiteral("delete from ss_sale where saleid=?"), {saleId});
                logText = QStringLiteral("【删除】单据");
                break;
            }
            WriteDocumentLog(*con, operatorName, logText, billCode, saleId, 0);
            return Outcome::ok();
        });
    } catch (const std::exception& e) {
        db.errorLog().write(0, -1, 0, QStringLiteral("B_10001"), QString::fromUtf8(e.what()));
        // A recognised storage fault is added on a second line under the operation's message;
        // otherwise the user sees the general message alone.
        if (const QString fault = StorageFaultText(e); !fault.isEmpty())
            return Outcome::failed(message + QLatin1Char('\n') + fault);
        return Outcome::failed(message);
    }
}
