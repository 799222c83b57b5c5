#pragma once
// A program folder in a temporary directory with freshly built delivered
// databases; the application state points at it for the test's lifetime.

#include "core/db/row_set.h"
#include "support/print_qstring.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TestDatabases {
public:
    TestDatabases();
    ~TestDatabases();
    QString appDir() const { return dir_.path(); }
    // Runs native SQL on the data database (fixtures).
    void execData(const QString& sql) const;

private:
    QTemporaryDir dir_;
};

// Makes every later App() call off the user-interface thread fail the running
// test (the program's state belongs to that thread; work elsewhere gets copies).
void FailTestsOffUiThread();

// Builds the three delivered databases into folder (replacing what is there).
void BuildDeliveredDatabases(const QString& folder);

// The first column of a statement on the data database, as texts (checks of what was stored).
QStringList DataColumn(const QString& sql);

// The texts of one column of rows, top to bottom.
QStringList ColumnTexts(const RowSet& rows, const QString& column);

// Reads a whole file as bytes.
QByteArray ReadFileBytes(const QString& path);
