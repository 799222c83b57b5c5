/*
 * Formats a log line and appends it to the file of its day. write supplies the current time to
 * writeAt, which uses that one moment for both the stamp and the file name, so a line near
 * midnight lands in the matching file. Failures end in a silent return.
 */
#include "core/db/error_log.h"

#include "core/db/database_files.h"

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

ErrorLog::ErrorLog(const QString& programFolder)
    : folder_(programFolder.isEmpty() ? QString() : AppSubfolder(programFolder, QStringLiteral("ErrorLog")))
{
}

QString ErrorLog::pathOf(const QDate& day) const
{
    return folder_.isEmpty() ? QString()
                             : QDir(folder_).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + ".txt");
}

void ErrorLog::writeAt(const QDateTime& now, int opflag, int actid, int opid, const QString& code,
                       const QString& message) const
{
    // One writer at a time keeps lines of two threads from interleaving.
    static std::mutex writing;
    if (folder_.isEmpty())
        return;
    try {
        const QString line = ErrorLogLine(now, opflag, actid, opid, code, message);
        std::lock_guard lock(writing);
        if (!QDir().mkpath(folder_))
            return;
        // Destroyed before the lock, so buffered bytes are written out before the next thread may
        // open the file.
        QFile file(pathOf(now.date()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        QByteArray bytes("\xFF\xFE", 2);
        // size() counts UTF-16 units of two bytes each, hence the doubling.
        bytes.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
        file.write(bytes);
    } catch (...) {
    }
}

void ErrorLog::write(int opflag, int actid, int opid, const QString& code, const QString& message) const
{
    writeAt(QDateTime::currentDateTime(), opflag, actid, opid, code, message);
}
