#pragma once
// Setting a PostgreSQL server up for the program: the schema and delivered
// rows in an empty database, or every table of a single-workstation folder
// copied into one. Each runs in one transaction: a failure leaves the server
// as it was.

#include "core/common/outcome.h"

#include <QString>
#include <QStringList>

class Database;
class ServerConnection;

// The schema and the delivered rows. Refused, with the reason, when the
// database already holds tables.
[[nodiscard]] Outcome InitializeServer(ServerConnection& server);

struct MigrationReport {
    // One line per table: "ss_sale 1000 行"; then the totals compared.
    QStringList lines;
};

// The schema, then every row of the folder's three files. Refused when the
// server already holds tables or the folder's files hold objects the program
// did not make; afterwards the row count of every table and the receipts'
// and lines' totals are compared on both sides, and any difference undoes it.
[[nodiscard]] Outcome MigrateFolderToServer(const Database& folder, ServerConnection& server, MigrationReport& report);
