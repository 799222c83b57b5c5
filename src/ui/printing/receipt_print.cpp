/*
 * Turns a print style and receipt keys into a preview, a printout or an open designer. The single
 * route loads the style's template and the receipt, builds a ReportJob and hands it to Preview or
 * Print; PrintSelectedReceipts either repeats that route for each key or prepares one joint job
 * through RunTask. Prints are written to the database before a preview opens, but only after the
 * printer accepted a direct print. Dialogs, previews and printing go through the PrintingUi()
 * hooks when these are set, otherwise to the built-in functions.
 */
#include "ui/printing/receipt_print.h"

#include "core/printing/print_styles.h"
#include "core/printing/receipt_printing.h"
#include "ui/state/app.h"
#include "report/preview_widget.h"
#include "report/receipt_batch.h"
#include "report/report_render.h"
#include "report/template_xml.h"
#include "ui/common/background.h"
#include "ui/common/message_boxes.h"
#include "ui/common/wait_window.h"
#include "ui/printing/printing_hooks.h"
#include "ui/printing/report_designer.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

using namespace printing;

namespace {

void Preview(std::shared_ptr<report::ReportJob> job, QWidget* parent)
{
    if (PrintingUi().preview)
        PrintingUi().preview(std::move(job), parent);
    else
        report::ShowPreview(std::move(job), parent);
}

Outcome Print(const report::PreparedReport& prepared, const QString& jobName)
{
    // A hook set in PrintingUi() replaces the printer completely, and its Outcome decides whether
    // the print is counted.
    if (PrintingUi().print)
        return PrintingUi().print(prepared, jobName);
    return report::PrintToDefaultPrinter(prepared, jobName);
}

Outcome Design(const QString& path, const report::ReportData& data, QWidget* parent)
{
    if (PrintingUi().design)
        return PrintingUi().design(path, data, parent);
    return DesignTemplateFile(path, data, parent);
}


} // namespace

namespace {

void Tell(const QString& text, QWidget* parent)
{
    if (PrintingUi().info)
        PrintingUi().info(text, parent);
    else
        ShowInfo(text, parent);
}

} // namespace

void ShowPrintFailure(const QString& reason, QWidget* parent)
{
    // Expects the bare reason, as the prefix is added here.
    Tell(QStringLiteral("打印失败：") + reason, parent);
}

Outcome PrintReceipt(bool design, qint64 receiptKey, RowSet* gridTable, int updateGrid, int styleKey,
                     QWidget* parent)
{
    try {
        PrintStyle style;
        QString path;
        report::Template tmpl;
        if (const Outcome loaded = LoadStyleTemplate(App().database, styleKey, style, path, tmpl); !loaded.isOk())
            return loaded;
        const ReceiptPrintData data = LoadReceiptPrintData(App().database, int(receiptKey));
        // Tests the read itself; a receipt that was read but has no master row is caught further
        // down.
        if (!data.ok)
            return Outcome::failed(QStringLiteral("receipt could not be read"));
        const report::ReportData reportData = report::ReceiptData(data.master, data.lines);

        // Leaves before the title is filled in: the designer opens the file at path, so the
        // company name never gets into the stored template.
        if (design)
            return Design(path, reportData, parent);

        report::SetTitleText(tmpl, TitleText(App().settings.companyName, style.headerText));
        auto job = std::make_shared<report::ReportJob>(tmpl);
        job->append(reportData);
        job->setDocumentName(PrintJobName({{receiptKey, data.billCode}}));

        // Must come before the row count test, because a key below 1 is expected to have no master
        // row.
        if (receiptKey < 1) {
            Preview(job, parent);
            return Outcome::ok();
        }
        if (data.master.rowCount() == 0)
            return Outcome::failed(QStringLiteral("receipt not found"));
        // A template that cannot print as written is not printed and counts
        // nothing: the preview names its faults, a direct print is refused with them.
        if (!job->problems().isEmpty()) {
            if (!App().session.printPreview)
                return Outcome::refused(report::TemplateProblemsText(job->problems()));
            Preview(job, parent);
            return Outcome::ok();
        }

        // The print counts only once it is written; the list follows the database.
        const auto record = [&]() -> Outcome {
            // The grid row is left alone when the database write fails, so the list cannot show a
            // higher count than was stored.
            if (const Outcome recorded =
                    RecordPrints(App().database, {{receiptKey, data.billCode}}, style.styleName, App().session.operatorName);
                !recorded.isOk())
                return recorded;
            if (updateGrid == 1 && gridTable)
                BumpPrintCount(*gridTable, receiptKey);
            return Outcome::ok();
        };

        if (App().session.printPreview) {
            // Recorded first: if the entry cannot be written, no preview opens and the caller gets
            // the reason.
            if (const Outcome recorded = record(); !recorded.isOk())
                return recorded;
            Preview(job, parent);
            return Outcome::ok();
        }
        if (job->prepared().isEmpty())
            return Outcome::failed(QStringLiteral("nothing to print"));
        // Counted once the printer took it: a print that failed is not a print.
        if (const Outcome printed = Print(job->prepared(), job->prepared().documentName); !printed.isOk())
            return printed;
        // The paper is already out, so the message says that only the count is missing and the
        // operator does not print again.
        if (const Outcome recorded = record(); !recorded.isOk())
            return Outcome::failed(QStringLiteral("已打印，但打印次数未能记录：") + recorded.message());
        return Outcome::ok();
    } catch (const std::exception& e) {
        return Outcome::failed(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Outcome::failed(QStringLiteral("print failed"));
    }
}

void PrintSelectedReceipts(QWidget* owner, const QVector<qint64>& selectedKeys, RowSet* table, int styleKey,
                           std::function<void()> done)
{
    if (!App().settings.printFixed) {
        QStringList failures;
        // Walks backwards: keys 5, 7, 9 print as 9, 7, 5. One failing receipt does not stop the
        // rest; the reasons are collected and shown once, each different text a single time.
        for (auto it = selectedKeys.crbegin(); it != selectedKeys.crend(); ++it)
            if (const Outcome printed = PrintReceipt(false, *it, table, 1, styleKey, owner); printed.isFailure())
                failures << printed.message();
        failures.removeDuplicates();
        if (!failures.isEmpty())
            ShowPrintFailure(failures.join(QLatin1Char('\n')), owner);
        if (done)
            done();
        return;
    }
    // Shared by the background task that fills it and the callbacks that read it, so it lives as
    // long as the last of them.
    auto result = std::make_shared<BatchPrintResult>();
    // Names and database are copied here, so the background task works on its own copies and does
    // not reach into App().
    const QString companyName = App().settings.companyName;
    const QString operatorName = App().session.operatorName;
    const Database db = App().database;
    // Whatever was prepared is shown or printed, as one job; it counts once it
    // was shown or the printer took it, and a print that failed counts nothing.
    const auto output = [result, operatorName, db](QWidget* parent) {
        if (!result->job || result->job->prepared().isEmpty()) {
            // With nothing prepared and no error text the function ends silently.
            if (!result->error.isEmpty())
                ShowPrintFailure(result->error, parent);
            return;
        }
        if (App().session.printPreview) {
            if (const Outcome recorded = RecordBatchPrints(db, *result, operatorName); !recorded.isOk()) {
                ShowPrintFailure(recorded.message(), parent);
                return;
            }
            Preview(result->job, parent);
            return;
        }
        if (const Outcome printed = Print(result->job->prepared(), result->job->prepared().documentName); !printed.isOk()) {
            ShowPrintFailure(printed.message(), parent);
            return;
        }
        // Uses Tell, not ShowPrintFailure, since the print itself succeeded and the "打印失败：" prefix
        // would be wrong.
        if (const Outcome recorded = RecordBatchPrints(db, *result, operatorName); !recorded.isOk())
            Tell(QStringLiteral("已打印，但打印次数未能记录：") + recorded.message(), parent);
    };
    RunTask(
        owner, QStringLiteral("正在加载打印报表，请稍候......"),
        [=] { *result = PrintReceiptBatch(db, selectedKeys, styleKey, companyName); },
        [=] {
            // Output comes first; the grid rows are then raised from result->counted, and done
            // runs last so that a refresh sees the finished state.
            output(owner);
            if (table)
                for (qint64 key : std::as_const(result->counted))
                    BumpPrintCount(*table, key);
            if (done)
                done();
        },
        [=] { output(nullptr); });
}

void ShowPrintStyleMenu(QWidget* button, const std::function<void(int)>& chosen)
{
    RowSet styles;
    LoadPrintMenuStyles(App().database, styles);
    // Without styles no menu opens and chosen is not called.
    if (!styles.isOpen() || styles.isEmpty())
        return;
    QMenu menu(button);
    for (int row = 0; row < styles.rowCount(); ++row) {
        QAction* action = menu.addAction(styles.text(row, QStringLiteral("stylename")));
        action->setData(styles.integer(row, QStringLiteral("printcfgid")));
    }
    // exec blocks until the menu closes and returns null when it is dismissed. The point (0,
    // height) is the button's lower left corner; without a button the menu opens at the screen
    // origin.
    QAction* picked = menu.exec(button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint());
    if (picked && chosen)
        chosen(picked->data().toInt());
}
