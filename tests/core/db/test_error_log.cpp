/*
 * Tests the error log from the layout of one line to the files on disk. ErrorLogLine supplies the
 * expected text for the file tests, so its format is pinned literally once and the others look at
 * encoding, byte order marks, the choice of file by day and failure to write. Times are passed in
 * where the file name matters.
 */
#include "core/db/error_log.h"
#include "core/state/app_state.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Gives the raw code units in the byte order of the machine, two bytes each; this matches the FF
// FE mark on little-endian hosts. QByteArray copies them, so the result outlives the string.
QByteArray Utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}
} // namespace

TEST(ErrorLogLine, HasTheFixedFormat)
{
    const QDateTime t(QDate(2022, 3, 14), QTime(9, 5, 7));
    EXPECT_EQ(ErrorLogLine(t, 0, -1, 0, "A_10000", "no such column: x(select x from t)"),
              QStringLiteral("opflag：0\tactid：-1\topid：0\toptime：[2022-03-14 09:05:07]\tcode：A_10000\t"
                             "msg：no such column: x(select x from t)\r\n"));
}

class ErrorLogFiles : public ::testing::Test {
protected:
    TestDatabases dbs;
};

TEST_F(ErrorLogFiles, EachLineHasItsByteOrderMarkAndTheDayItsFile)
{
    ASSERT_FALSE(QDir(dbs.appDir() + "/ErrorLog").exists());
    const QDateTime beforeMidnight(QDate(2022, 3, 14), QTime(23, 59, 59));
    const QDateTime afterMidnight(QDate(2022, 3, 15), QTime(0, 0, 1));
    ErrorLog(dbs.appDir()).writeAt(beforeMidnight, 0, -1, 0, "A_10001", "first");
    // A new ErrorLog object writes to the same day, so it has to append and not truncate. The line
    // feed inside the message is kept as it is.
    ErrorLog(dbs.appDir()).writeAt(beforeMidnight, 0, 7, -1, "U_10000", "second\nline");
    ErrorLog(dbs.appDir()).writeAt(afterMidnight, 0, -1, 0, "A_10003", "third");

    const QString day1 = dbs.appDir() + "/ErrorLog/2022-03-14.txt";
    const QString day2 = dbs.appDir() + "/ErrorLog/2022-03-15.txt";
    const QByteArray bom("\xFF\xFE", 2);
    EXPECT_EQ(ReadFileBytes(day1), bom + Utf16(ErrorLogLine(beforeMidnight, 0, -1, 0, "A_10001", "first")) + bom
                                       + Utf16(ErrorLogLine(beforeMidnight, 0, 7, -1, "U_10000", "second\nline")));
    EXPECT_EQ(ReadFileBytes(day2), bom + Utf16(ErrorLogLine(afterMidnight, 0, -1, 0, "A_10003", "third")));
}

TEST_F(ErrorLogFiles, AnUnwritableFolderLosesTheLineQuietly)
{
    QFile blocker(dbs.appDir() + "/ErrorLog");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    ErrorLog(dbs.appDir()).write(0, -1, 0, "A_10000", "lost");
    // The blocking file must still be there: the log may not replace it to make room for its
    // folder.
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}
