#pragma once
// Reading workbooks for the imports: Excel 97-2003 and Excel 5.0/95 (.xls, the
// BIFF records of a compound file) and Excel 2007 and later (.xlsx, a zip of
// XML parts read with libzip and pugixml). The format is told by the file's
// content, not its name.
//
// A workbook lists its worksheets by name (hidden ones included, chart sheets
// left out). A sheet is read as a table: its first row that holds anything
// gives the column names, every later row down to the last one that holds
// anything is a record (empty rows in between are kept, so a record's sheet
// row number is firstRowNumber + its index). Columns run from A to the last
// column that holds anything. An empty heading is named "F" + its column
// number (F1 for column A); a repeated heading gets "1", "2", ... appended.
//
// Cells come as QVariant: QString for text, double for numbers, bool for
// booleans, QDate for a number formatted as a date, QDateTime for a date with
// a time, QTime for a time of day, and a null QVariant for an empty cell or an
// error value. A formula cell gives the result the workbook saved with it.
//
// Failures are failed outcomes with a message for the user (the import window
// puts it after its own "您要导入的文件错误，请重新选择！详细信息："): a missing
// file, a file that is no workbook, a workbook with an opening password, a
// damaged one, an empty or unknown sheet. An empty sheet is a failure too, not
// a refusal: the file holds no table to read. Nothing a damaged file holds ends in a crash: every
// length and offset read from the file is checked, and parts are read with a
// size limit.

#include "core/common/outcome.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

struct SheetData {
    QString name;
    QStringList columnNames;
    QVector<QVector<QVariant>> rows; // each as wide as columnNames
    int firstRowNumber = 2;          // 1-based sheet row of rows[0]
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // Opens the file and lists its sheets; ok, or failed with the message.
    // A workbook already open is closed first.
    Outcome open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const;
    QStringList sheetNames() const;

    // Reads one sheet into out; ok, or failed with the message (unknown
    // sheet, empty sheet, damaged content).
    Outcome readSheet(const QString& sheetName, SheetData& out) const;

    class Source;

private:
    std::unique_ptr<Source> source_;
    QString path_;
};

// A read cell as text: numbers without a needless ".0" (15 significant
// digits), dates "yyyy-mm-dd", date-times "yyyy-mm-dd hh:mm:ss", times
// "hh:mm:ss", booleans "TRUE"/"FALSE", empty cells "".
QString SheetValueText(const QVariant& value);
