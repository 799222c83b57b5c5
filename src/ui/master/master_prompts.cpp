/*
 * Shows the messages, questions, save dialog and failure report of the master lists. Each function
 * first looks for a handler in the one set shared by the whole program and opens a real window
 * only when there is none, so a handler stays in effect for later calls until it is taken out.
 */
#include "ui/master/master_prompts.h"

#include "core/sheets/sheet_export.h"
#include "ui/common/message_boxes.h"
#include "ui/master/failed_rows_report.h"
#include "report/file_dialogs.h"

#include <QFileDialog>

MasterPrompts& MasterPromptHandlers()
{
    static MasterPrompts prompts;
    return prompts;
}

void MasterInfo(const QString& text, QWidget* parent)
{
    if (MasterPromptHandlers().info)
        MasterPromptHandlers().info(text);
    else
        ShowInfo(text, parent);
}

bool MasterAsk(const QString& text, QWidget* parent)
{
    if (MasterPromptHandlers().ask)
        return MasterPromptHandlers().ask(text);
    return AskQuestion(text, parent);
}

SaveQuestionAnswer MasterAskSave(const QString& text, QWidget* parent)
{
    if (MasterPromptHandlers().askSave)
        return MasterPromptHandlers().askSave(text);
    return AskYesNoCancel(text, parent);
}

QString MasterSaveFile(QWidget* parent, const QString& proposal, const QString& filter, QString* selectedFilter)
{
    if (MasterPromptHandlers().saveFile)
        return MasterPromptHandlers().saveFile(proposal, filter, selectedFilter);
    QFileDialog dialog(parent, QStringLiteral("导出数据"), proposal, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    KeepFileDialogFromReadingFiles(dialog);
    // The hook gets the dialog before it is shown, and before the suffix and the overwrite option
    // are set below.
    if (fileDialogShownHook)
        fileDialogShownHook(dialog);
    dialog.setDefaultSuffix(ExportDefaultSuffix());
    // The overwrite question is asked by the export itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // selectedFilter may be null. After a cancel it is left untouched, and the empty name returned
    // tells the caller.
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

void MasterReport(const QString& report, QWidget* parent)
{
    if (MasterPromptHandlers().report) {
        MasterPromptHandlers().report(report);
        return;
    }
    FailedRowsReport window(report, parent);
    window.exec();
}
