/*
 * Wraps Qt's modal message boxes with fixed titles and turns the button pressed into a plain
 * answer; each call blocks until the box closes.
 */
#include "ui/common/message_boxes.h"

#include <QMessageBox>

void ShowInfo(const QString& text, QWidget* parent)
{
    QMessageBox::information(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
}

bool AskQuestion(const QString& text, QWidget* parent)
{
    // No is the default button, so pressing Enter without choosing declines.
    return QMessageBox::question(parent, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

SaveQuestionAnswer AskYesNoCancel(const QString& text, QWidget* parent)
{
    switch (QMessageBox::question(parent, QStringLiteral("询问"), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return SaveQuestionAnswer::Yes;
    case QMessageBox::No:
        return SaveQuestionAnswer::No;
    // Covers Cancel and also a box dismissed with Escape or its close box.
    default:
        return SaveQuestionAnswer::Cancel;
    }
}
