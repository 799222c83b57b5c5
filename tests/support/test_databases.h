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
    // Runs SQL on the folder's own embedded data file, on either engine (what
    // a migration from the folder reads).
    void execDataFile(const QString& sql) const;
    bool onServer() const { return !serverUri_.isEmpty(); }
    // A handle of its own pool on the same databases (as another program, like
    // veltrim-cli, has), with its own page size.
    Database otherHandle(int pageSize = 30) const;
    // Makes every later write of kind event ("insert", "update" or "delete") on
    // table fail with message, as a damaged table would; where condition (on
    // new. of the written row) holds when one is given. name is the trigger's,
    // for stopWritesFailing.
    void failWrites(const QString& name, const QString& event, const QString& table, const QString& message,
                    const QString& condition = {}) const;
    void stopWritesFailing(const QString& name, const QString& table) const;

private:
    QTemporaryDir dir_;
    QString serverUri_;
};

// Whether the run's databases are on a PostgreSQL server (VELTRIM_TEST_ENGINE=server).
// Such a run ends at once with exit code 77 (skipped) when the test run's
// cluster cannot start, saying why.
bool TestsRunOnServer();

// Skips the running test (or, in SetUp, each test of the fixture) when the run
// is on a server: it tests what only the embedded files have.
#define SKIP_ON_SERVER(why)                                                              \
    do {                                                                                 \
        if (TestsRunOnServer())                                                          \
            GTEST_SKIP() << "only the embedded files have this: " << (why);              \
    } while (false)

// Makes every later App() call off the user-interface thread fail the running
// test (the program's state belongs to that thread; work elsewhere gets copies).
void FailTestsOffUiThread();

// Builds the three delivered databases into folder (replacing what is there).
void BuildDeliveredDatabases(const QString& folder);

// The first column of a statement on the data database, as texts (checks of what was stored).
QStringList DataColumn(const QString& sql);

// Each row of a statement on the data database, its values joined by
// separator as the program reads them (a stored 91.0 is "91" on both engines,
// where an SQL concatenation would give the engine's own text of it).
QStringList DataRows(const QString& separator, const QString& sql);

// The texts of one column of rows, top to bottom.
QStringList ColumnTexts(const RowSet& rows, const QString& column);

// Reads a whole file as bytes.
QByteArray ReadFileBytes(const QString& path);
