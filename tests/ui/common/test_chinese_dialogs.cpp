// Qt's own dialog texts speak Chinese like the rest of the program.
#include "ui/common/guarded_application.h"
#include "ui/common/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ChineseDialogs, AQuestionBoxShowsYesAndNoInChinese)
{
    auto* application = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    ASSERT_TRUE(application->chineseDialogs()) << "Qt's zh_CN translations (qt6-translations-l10n) are missing";

    QStringList buttonTexts;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            buttonTexts << button->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(AskQuestion(QStringLiteral("是否确定退出系统？")));
    buttonTexts.sort();
    // Mnemonics (an "&" and a letter in brackets) may decorate the texts.
    ASSERT_EQ(buttonTexts.size(), 2);
    EXPECT_TRUE(buttonTexts.join('|').contains(QStringLiteral("是"))) << buttonTexts.join('|').toStdString();
    EXPECT_TRUE(buttonTexts.join('|').contains(QStringLiteral("否"))) << buttonTexts.join('|').toStdString();
}
