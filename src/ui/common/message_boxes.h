#pragma once
#include <QString>
class QWidget;

// The information box titled "提示" with one OK button.
void ShowInfo(const QString& text, QWidget* parent = nullptr);
// The question box titled "询问"; true when Yes was chosen.
bool AskQuestion(const QString& text, QWidget* parent = nullptr);
