#pragma once
// A program folder in a temporary directory with freshly built delivered
// databases; the application state points at it for the test's lifetime.
// With VELTRIM_TEST_ENGINE=server the state's database is instead a new
// database of the test run's PostgreSQL cluster holding the delivered rows,
// dropped at the end (the folder still holds the files and the error log).

#include "core/db/database.h"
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
    // Runs SQL on the data database (fixtures), translated for a server.
    void execData(const QString& sql) const;
    bool onServer() const { return !serverUri_.isEmpty(); }
    // Another handle on the same databases with a pool of its own: what a
    // second workstation or process sees and writes (no connection shared).
    Database otherHandle() const;

private:
    QTemporaryDir dir_;
    QString serverUri_;
};

// Whether the run's databases are on a PostgreSQL server (VELTRIM_TEST_ENGINE=server).
bool TestsRunOnServer();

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
