#pragma once
// The daily error log: one UTF-16LE text file per day in ErrorLog/ below the
// program folder, a byte-order mark in front of every line.

#include <QDateTime>
#include <QString>
#include <exception>

// The log of one program folder (its ErrorLog/ below it). A value, safe to
// copy to any thread; lines of several threads never interleave.
class ErrorLog {
public:
    // No folder: lines are dropped.
    ErrorLog() = default;
    explicit ErrorLog(const QString& programFolder);

    // Appends one line; never throws, a line that cannot be written is lost.
    void write(int opflag, int actid, int opid, const QString& code, const QString& message) const;
    // The same with the moment given (for the day's file and the time stamp).
    void writeAt(const QDateTime& now, int opflag, int actid, int opid, const QString& code,
                 const QString& message) const;
    // The path of the log file of a day.
    QString pathOf(const QDate& day) const;

private:
    QString folder_;
};

// The log line without the byte-order mark, ending in "\r\n".
QString ErrorLogLine(const QDateTime& now, int opflag, int actid, int opid, const QString& code,
                     const QString& message);

// The message of the exception that marks a failure already shown to the user;
// handlers that log compare with it and skip the line.
inline const QString kAbortMarkerMessage = QStringLiteral("自定义异常处理");

class AbortMarker : public std::exception {
public:
    const char* what() const noexcept override { return reinterpret_cast<const char*>(u8"自定义异常处理"); }
};
