#pragma once
#include <QString>
class QWidget;

// The information box titled "提示" with one OK button.
void ShowInfo(const QString& text, QWidget* parent = nullptr);
// The question box titled "询问"; true when Yes was chosen.
bool AskQuestion(const QString& text, QWidget* parent = nullptr);

// The answers of the save question asked when a changed dialog closes.
enum class SaveQuestionAnswer { Yes, No, Cancel };
// The question box titled "询问" with Yes, No and Cancel.
SaveQuestionAnswer AskYesNoCancel(const QString& text, QWidget* parent = nullptr);
