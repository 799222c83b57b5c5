#pragma once
// Printing receipts on print styles: one receipt previewed, printed or its
// template opened in the designer; many receipts as one job.
#include "core/common/outcome.h"
#include "core/db/row_set.h"
#include "report/receipt_batch.h"
#include "report/report_engine.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QWidget;

// Prints the receipt receiptKey (saleid) on the style styleKey (printcfgid):
// the template of the style is filled with the receipt, its "Title" object
// gets the company name and the style's header text, then the job is
// previewed (AppState.printPreview) or printed on the default printer. Every
// such print (a preview, or a print the printer took: one that failed counts
// nothing) writes one operation-log entry and adds one to printqty; with updateGrid 1
// the receipt's row of gridTable is counted too (after the database write
// succeeded). design opens the template in the designer instead; a
// receiptKey below 1 previews the template with empty data and counts nothing.
// A template with problems (report/template_check.h) counts nothing either:
// the preview lists them, a direct print is refused with them.
// Shows nothing on failure: ok when the operation ran, otherwise failed with
// the reason, for callers and tests that want it.
Outcome PrintReceipt(bool design, qint64 receiptKey, RowSet* gridTable, int updateGrid, int styleKey,
                     QWidget* parent = nullptr);

// The print command of a receipt list for the chosen style: with
// AppState.printFixed one job on a background thread (wait window showing
// "正在加载打印报表，请稍候......"), then previewed or printed (a template
// with problems is not: they are shown after "打印失败："); otherwise each
// receipt on its own, last selected first. done runs afterwards on the
// user-interface thread (refresh the grid there). table belongs to owner: when
// owner goes while the job is prepared, the job is still printed (its
// counters are written) but neither table nor done is touched.
void PrintSelectedReceipts(QWidget* owner, const QVector<qint64>& selectedKeys, RowSet* table, int styleKey,
                           std::function<void()> done = {});

// The popup menu of all print styles of both kinds, directly below button;
// chosen gets the printcfgid of the picked style.
// Tells the operator that a print did not reach the printer ("打印失败：" + reason).
void ShowPrintFailure(const QString& reason, QWidget* parent);

void ShowPrintStyleMenu(QWidget* button, const std::function<void(int styleKey)>& chosen);
