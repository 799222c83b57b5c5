/*
 * Sends messages, questions and operation reports through one shared set of replaceable functions,
 * and shows a real box when the function concerned is not set.
 */
#include "ui/printing/printing_hooks.h"

#include "ui/common/message_boxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PrintingHooks& PrintingUi()
{
    // Created on the first call and kept for the rest of the run, so a hook set through the
    // returned reference applies to later calls.
    static PrintingHooks hooks;
    return hooks;
}

void PrintingInfo(const QString& text, QWidget* parent)
{
    if (PrintingUi().info)
        PrintingUi().info(text, parent);
    else
        ShowInfo(text, parent);
}

bool PrintingQuestion(const QString& text, QWidget* parent)
{
    if (PrintingUi().question)
        return PrintingUi().question(text, parent);
    return AskQuestion(text, parent);
}

void PrintingReport(const QString& text, QWidget* parent)
{
    if (PrintingUi().report) {
        PrintingUi().report(text, parent);
        return;
    }
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("提示"));
    auto* layout = new QVBoxLayout(&box);
    auto* memo = new QPlainTextEdit(text, &box);
    memo->setReadOnly(true);
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.resize(480, 300);
    box.exec();
}
