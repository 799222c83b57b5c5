#pragma once
// The places where printing and the print-style windows talk to the person
// or to the outside: message boxes, file dialogs, the preview window, the
// printer and the designer. Each defaults to the real thing; tests replace
// them so that nothing blocks and every message can be checked.
#include "core/common/outcome.h"
#include "report/report_data.h"
#include "report/report_engine.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class PrintStyleDialog;

struct PrintingHooks {
    std::function<void(const QString& text, QWidget* parent)> info;
    std::function<bool(const QString& text, QWidget* parent)> question;
    // A file to open or to save; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& filter)> openFile;
    std::function<QString(QWidget* parent, const QString& proposed, const QString& filter)> saveFile;
    // Shows a prepared job modally.
    std::function<void(std::shared_ptr<report::ReportJob> job, QWidget* parent)> preview;
    // Prints a prepared job without any dialog; failed with the reason when it could not.
    std::function<Outcome(const report::PreparedReport& report, const QString& jobName)> print;
    // Opens the designer modally on a template file; failed with the reason when it cannot be read.
    std::function<Outcome(const QString& path, const report::ReportData& data, QWidget* parent)> design;
    // Shows the report of a multi-row operation (which rows failed and why).
    std::function<void(const QString& text, QWidget* parent)> report;
    // Runs the style edit dialog modally.
    std::function<void(PrintStyleDialog& dialog)> runEditDialog;
};

// The hooks in use; a default-constructed member falls back to the real thing.
PrintingHooks& PrintingUi();

// The calls through the hooks.
void PrintingInfo(const QString& text, QWidget* parent);
bool PrintingQuestion(const QString& text, QWidget* parent);
void PrintingReport(const QString& text, QWidget* parent);
