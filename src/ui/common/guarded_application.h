#pragma once
// The program's application object. Its last-resort handler catches an
// exception that would otherwise leave an event handler and end the program:
// the cause goes to the error log ("S_10000") and the user is told that the
// step did not complete; the program goes on running.
//
// Qt's own texts (the buttons 是/否/取消/确定 of message boxes, the file, print,
// colour and font dialogs) are loaded in Chinese like the rest of the program.

#include <QApplication>
#include <QTranslator>
#include <functional>

inline const QString kUnexpectedErrorText = QStringLiteral("程序内部错误，当前操作未能完成。详细信息已写入错误日志。");

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // False when Qt's Chinese translations are not installed on this machine
    // (the standard dialogs then speak English).
    bool chineseDialogs() const { return chineseDialogs_; }

    // How the user is told (a message box by default; tests replace it).
    static std::function<void(const QString& text)>& TellUser();

private:
    QTranslator qtTexts_;
    bool chineseDialogs_ = false;
};

// Logs an exception that reached the last-resort handler and tells the user.
void ReportUnexpectedError(const QString& detail);
