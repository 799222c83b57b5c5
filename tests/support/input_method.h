#pragma once
// Types a word the way a Chinese input method delivers it: the widget is asked
// whether it takes input-method text (as the platform's input context asks the
// focus widget), then gets the growing pre-edit strings one by one, underlined
// with the cursor at their end, and finally the commit string that replaces
// them. Each event goes to the focus widget when that is the widget or inside
// it (an editor a grid's first pre-edit opened takes the rest), else to the
// widget, which then has to be shown. The widget takes the focus unless it
// or a widget inside it has it already.

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QTextCharFormat>
#include <QWidget>
#include <gtest/gtest.h>

inline ::testing::AssertionResult TakesInputMethodText(QWidget* widget)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(widget, &query);
    if (!widget->testAttribute(Qt::WA_InputMethodEnabled) || !query.value(Qt::ImEnabled).toBool())
        return ::testing::AssertionFailure() << widget->metaObject()->className() << " '"
                                             << widget->objectName().toStdString()
                                             << "' does not take input-method text";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ComposeThroughInputMethod(QWidget* widget, const QStringList& preedits,
                                                            const QString& commit)
{
    if (!widget->isVisible())
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " is not shown";
    const auto within = [widget](QWidget* w) { return w && (w == widget || widget->isAncestorOf(w)); };
    if (!within(QApplication::focusWidget()))
        widget->setFocus();
    const auto receiver = [widget, within] {
        QWidget* focus = QApplication::focusWidget();
        return within(focus) ? focus : widget;
    };
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    for (const QString& preedit : preedits) {
        QWidget* to = receiver();
        if (auto taken = TakesInputMethodText(to); !taken)
            return taken;
        QInputMethodEvent event(preedit, {{QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline},
                                          {QInputMethodEvent::Cursor, int(preedit.size()), 1, {}}});
        QCoreApplication::sendEvent(to, &event);
    }
    QWidget* to = receiver();
    if (auto taken = TakesInputMethodText(to); !taken)
        return taken;
    QInputMethodEvent event;
    event.setCommitString(commit);
    QCoreApplication::sendEvent(to, &event);
    return ::testing::AssertionSuccess();
}
