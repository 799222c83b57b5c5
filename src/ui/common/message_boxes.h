#pragma once
#include <QMessageBox>
#include <QString>
#include <memory>
class QWidget;

// The information box titled "提示" with one OK button.
void ShowInfo(const QString& text, QWidget* parent = nullptr);
// The question box titled "询问"; true when Yes was chosen.
bool AskQuestion(const QString& text, QWidget* parent = nullptr);

// The answers of the save question asked when a changed dialog closes.
enum class SaveQuestionAnswer { Yes, No, Cancel };
// The question box titled "询问" with Yes, No and Cancel.
SaveQuestionAnswer AskYesNoCancel(const QString& text, QWidget* parent = nullptr);

// A box as the functions above show it: never narrower than its title needs
// beside the window manager's icon and buttons, and its text shown whole.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, QWidget* parent);
// The width a window needs to show its whole title in the title bar.
int TitleBarWidth(const QString& title, const QFont& font);
