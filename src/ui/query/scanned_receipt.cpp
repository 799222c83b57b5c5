/*
 * Looks a receipt up by its number on a background task, then shows either a message or the
 * receipt's dialog.
 */
#include "ui/query/scanned_receipt.h"

#include "core/receipts/receipt_queries.h"
#include "ui/state/app.h"
#include "ui/common/background.h"
#include "ui/common/ui_texts.h"
#include "ui/master/master_prompts.h"
#include "ui/receipts/receipt_windows.h"

#include <QPointer>
#include <memory>

void OpenScannedReceipt(QWidget* owner, const QString& billCode, const std::function<bool(QDialog&)>& run)
{
    // Shared pointers, because the task and its completion use both results after this function's
    // own variables are gone.
    auto found = std::make_shared<RowSet>();
    auto loaded = std::make_shared<bool>(false);
    const Database db = App().database;
    QPointer<QWidget> guard(owner);
    RunTask(
        owner, kLoadingText, [=] { *loaded = LoadReceiptByCode(db, *found, billCode).ok; },
        [=] {
            // A failed load must stop here: its empty row set would otherwise be reported as a
            // number no receipt has.
            if (!guard || !*loaded)
                return;
            if (found->rowCount() == 0) {
                MasterInfo(QStringLiteral("没有单据编号为“%1”的单据！").arg(billCode), guard);
                return;
            }
            StoredReceiptDialog dialog(int(found->integer(0, QStringLiteral("saleid"))),
                                      int(found->integer(0, QStringLiteral("billtype"))), true, guard);
            if (run)
                run(dialog);
            else
                dialog.exec();
        });
}
