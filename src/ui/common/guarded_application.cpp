/*
 * Wraps event delivery so that an exception from a handler is logged and reported instead of
 * ending the program. notify catches it and hands the text to ReportUnexpectedError, which writes
 * the log entry and then calls the function held by TellUser.
 */
#include "ui/common/guarded_application.h"

#include "ui/state/app.h"
#include "ui/common/message_boxes.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // "qt_zh_CN" gathers the catalogues of every Qt module installed.
    chineseDialogs_ = qtTexts_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                                    QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && installTranslator(&qtTexts_);
}

// Returned by reference so that a caller can assign another function; with an empty one the error
// is still logged but nobody is told.
std::function<void(const QString&)>& GuardedApplication::TellUser()
{
    static std::function<void(const QString&)> tell = [](const QString& text) { ShowInfo(text); };
    return tell;
}

void ReportUnexpectedError(const QString& detail)
{
    App().database.errorLog().write(0, -1, 0, QStringLiteral("S_10000"), detail);
    if (const auto& tell = GuardedApplication::TellUser())
        tell(kUnexpectedErrorText);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnexpectedError(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportUnexpectedError(QStringLiteral("unknown exception"));
    }
    // Reached after an exception was caught; the event counts as not handled.
    return false;
}
