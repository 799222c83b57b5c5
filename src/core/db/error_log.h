#pragma once
// The daily error log: one UTF-16LE text file per day in ErrorLog/ below the
// program folder, a byte-order mark in front of every line.

#include <QDateTime>
#include <QString>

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
