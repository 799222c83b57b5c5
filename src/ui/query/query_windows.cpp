/*
 * Gives the main window a factory that builds the register window and routes its copy requests to
 * the receipt entry windows.
 */
#include "ui/query/query_windows.h"

#include "ui/app/main_window.h"
#include "ui/query/bill_query_window.h"
#include "ui/receipts/receipt_windows.h"

void RegisterQueryWindows(MainWindow& main)
{
    main.registerDocument(QStringLiteral("单据查询"), [&main] {
        auto* window = new BillQueryWindow;
        window->openEntryForCopy = [&main](int kind, int saleId) { OpenReceiptEntryForCopy(main, kind, saleId); };
        return window;
    });
}
