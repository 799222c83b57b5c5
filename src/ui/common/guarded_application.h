#pragma once
// The program's application object. Its last-resort handler catches an
// exception that would otherwise leave an event handler and end the program:
// the cause goes to the error log ("S_10000") and the user is told that the
// step did not complete; the program goes on running.

#include <QApplication>
#include <functional>

inline const QString kUnexpectedErrorText = QStringLiteral("程序内部错误，当前操作未能完成。详细信息已写入错误日志。");

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // How the user is told (a message box by default; tests replace it).
    static std::function<void(const QString& text)>& TellUser();
};

// Logs an exception that reached the last-resort handler and tells the user.
void ReportUnexpectedError(const QString& detail);
