#include "ui/common/message_boxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// Beside the title the title bar holds the window icon and the buttons for
// minimising, maximising and closing; window managers draw them differently,
// so the room is generous.
constexpr int kTitleBarDecorations = 200;
// Below this a short question looks cramped next to its icon and buttons.
constexpr int kLeastBoxWidth = 320;

QMessageBox::StandardButton Run(QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                QWidget* parent)
{
    const auto box = MakeMessageBox(icon, title, text, buttons, defaultButton, parent);
    box->exec();
    return box->standardButton(box->clickedButton());
}

} // namespace

int TitleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarDecorations;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    // QMessageBox sizes itself from its contents only; a spacer across its
    // grid is the width it keeps at least.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int width = qMax(kLeastBoxWidth, TitleBarWidth(title, QApplication::font("QMdiSubWindowTitleBar")));
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

void ShowInfo(const QString& text, QWidget* parent)
{
    Run(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

bool AskQuestion(const QString& text, QWidget* parent)
{
    return Run(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No, parent)
        == QMessageBox::Yes;
}

SaveQuestionAnswer AskYesNoCancel(const QString& text, QWidget* parent)
{
    switch (Run(QMessageBox::Question, QStringLiteral("询问"), text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, parent)) {
    case QMessageBox::Yes:
        return SaveQuestionAnswer::Yes;
    case QMessageBox::No:
        return SaveQuestionAnswer::No;
    default:
        return SaveQuestionAnswer::Cancel;
    }
}
