/*
 * Registers a lambda that creates the query window and routes its copy requests to
 * OpenReceiptEntryForCopy; main is captured by reference, so it must outlive that lambda.
 */
#include "ui/query/query_windows.h"

#include "ui/app/main_window.h"
#include "ui/query/bill_query_window.h"
#include "ui/receipts/receipt_windows.h"

void RegisterQueryWindows(TFrm_Main& main)
{
    main.registerDocument(QStringLiteral("单据查询"), [&main] {
        auto* window = new TFrm_SS_SaleQuery1;
        window->openEntryForCopy = [&main](int kind, int saleId) { OpenReceiptEntryForCopy(main, kind, saleId); };
        return window;
    });
}
