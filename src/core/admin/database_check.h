#pragma once
// The health check of a data folder's three databases, for the command line
// and for scheduled checks: each file must exist, open with the database
// password, pass SQLite's integrity check and hold every table and column of
// the schema the program was built with, and nothing the program's schema and
// upgrade scripts do not create (an unknown trigger, view, index, table or
// column is a problem named in the report).

#include <QString>
#include <QStringList>

struct [[nodiscard]] DatabaseCheckReport {
    QStringList lines;   // one line per database and one per problem found, for people
    bool healthy = true; // false when any database has a problem
};

// The upgrade scripts are checked where they are read from: the installation
// (sharedDir, keyed with the delivered password) or, in a folder of an earlier
// release, beside the databases. sharedDir empty: the data folder only.
DatabaseCheckReport CheckDatabases(const QString& dataFolder, const QString& password, const QString& sharedDir = {});
