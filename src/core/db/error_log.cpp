#include "core/db/error_log.h"

#include "core/db/database_files.h"
#include "core/state/app_state.h"

#include <QDir>
#include <QFile>
#include <mutex>

QString ErrorLogLine(const QDateTime& now, int opflag, int actid, int opid, const QString& code,
                     const QString& message)
{
    return QStringLiteral("opflag：") + QString::number(opflag) + QStringLiteral("\tactid：")
        + QString::number(actid) + QStringLiteral("\topid：") + QString::number(opid)
        + QStringLiteral("\toptime：[") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral("]\tcode：") + code + QStringLiteral("\tmsg：") + message + QStringLiteral("\r\n");
}

QString ErrorLogPath(const QDate& day)
{
    return QDir(AppSubfolder(App().appDir, QStringLiteral("ErrorLog")))
        .filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + ".txt");
}

void LogErrorAt(const QDateTime& now, int opflag, int actid, int opid, const QString& code,
                const QString& message)
{
    // One writer at a time keeps lines of two threads from interleaving.
    static std::mutex writing;
    try {
        const QString line = ErrorLogLine(now, opflag, actid, opid, code, message);
        std::lock_guard lock(writing);
        if (!QDir().mkpath(AppSubfolder(App().appDir, QStringLiteral("ErrorLog"))))
            return;
        QFile file(ErrorLogPath(now.date()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
        file.write(bytes);
    } catch (...) {
    }
}

void LogError(int opflag, int actid, int opid, const QString& code, const QString& message)
{
    LogErrorAt(QDateTime::currentDateTime(), opflag, actid, opid, code, message);
}
