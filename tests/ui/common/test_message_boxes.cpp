/*
 * One test measures boxes from MakeMessageBox against their title and text, the other answers the
 * boxes that AskQuestion, AskYesNoCancel and ShowInfo put up. Those three calls return only after
 * the box is closed, so the answer has to be scheduled on a timer before each call.
 */
#include "ui/common/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MessageBoxes, WideEnoughForTheTitleAndTheWholeText)
{
    struct Case {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    // The cases vary what sets the width: a one-character text, a long line among line breaks, and
    // a title longer than its text.
    const Case cases[] = {
        {QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("是否确定退出系统？"),
         QMessageBox::Yes | QMessageBox::No},
        {QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("是"), QMessageBox::Yes | QMessageBox::No},
        {QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->客户目录中添加【浏览】权限！"),
         QMessageBox::Ok},
        {QMessageBox::Question, QStringLiteral("询问——一个特别长的窗口标题也要完整地显示在标题栏里"), QStringLiteral("是否保存？"),
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + c.text.toStdString());
        const auto box = MakeMessageBox(c.icon, c.title, c.text, c.buttons, QMessageBox::NoButton, nullptr);
        box->show();
        // Lets the show and layout events run, so that the sizes measured below are the final
        // ones.
        QTest::qWait(20);
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_GE(box->width(), TitleBarWidth(c.title, QApplication::font("QMdiSubWindowTitleBar")));
        // More than the bare title: the title bar also holds the window manager's icon and buttons.
        EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(c.title) + 150);
        // This is the object name Qt itself gives to the text label of a QMessageBox.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.text);
        // Every line of the text shows whole, wrapped or not.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(box->contentsRect().right(), label->geometry().right());
        box->close();
    }
}

TEST(MessageBoxes, AnswersFollowTheButtonPressedAndCloseMeansNo)
{
    const auto press = [](QMessageBox::StandardButton button) {
        // The timer fires inside the event loop of the modal box, which is then the active modal
        // widget.
        QTimer::singleShot(50, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_GE(box->width(), 320);
            // NoButton stands for closing the box without pressing a button, as Escape does. There
            // is no such button to look up and click.
            if (button == QMessageBox::NoButton)
                box->reject();
            else
                box->button(button)->click();
        });
    };
    press(QMessageBox::Yes);
    EXPECT_TRUE(AskQuestion(QStringLiteral("是否确定退出系统？")));
    press(QMessageBox::No);
    EXPECT_FALSE(AskQuestion(QStringLiteral("是否确定退出系统？")));
    press(QMessageBox::NoButton);
    EXPECT_FALSE(AskQuestion(QStringLiteral("是否确定退出系统？")));
    press(QMessageBox::No);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("是否保存？")), SaveQuestionAnswer::No);
    // With three answers, closing means Cancel and not No, unlike the yes/no question above.
    press(QMessageBox::NoButton);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("是否保存？")), SaveQuestionAnswer::Cancel);
    // ShowInfo gives no answer to compare; the press is needed for the call to return.
    press(QMessageBox::Ok);
    ShowInfo(QStringLiteral("保存成功！"));
}
