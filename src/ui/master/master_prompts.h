#pragma once
// The message boxes, questions, save dialog and failure report of the master
// windows. Each goes through a replaceable handler, so the windows can run
// without anyone to answer them; an empty handler means the real dialog.

#include "ui/common/message_boxes.h"

#include <QString>
#include <functional>

class QWidget;

struct MasterPrompts {
    std::function<void(const QString& text)> info;
    std::function<bool(const QString& text)> ask;
    // Returns the chosen file ("" when cancelled) and sets *selectedFilter.
    std::function<QString(const QString& proposal, const QString& filter, QString* selectedFilter)> saveFile;
    // The per-row failure report of a multi-row operation.
    std::function<void(const QString& report)> report;
    // The Yes/No/Cancel question of a changed dialog that closes.
    std::function<SaveQuestionAnswer(const QString& text)> askSave;
};

// The handlers in force (tests set them; restore with an empty MasterPrompts).
MasterPrompts& MasterPromptHandlers();

void MasterInfo(const QString& text, QWidget* parent);
bool MasterAsk(const QString& text, QWidget* parent);
SaveQuestionAnswer MasterAskSave(const QString& text, QWidget* parent);
QString MasterSaveFile(QWidget* parent, const QString& proposal, const QString& filter, QString* selectedFilter);
void MasterReport(const QString& report, QWidget* parent);
