#pragma once
// The unique indexes the data database keeps on the codes people and other
// programs look records up by: receipt numbers, goods, customer and staff
// codes, department names (empty codes are left out; table keys are unique
// by their primary keys). With several writers on one database (the program,
// veltrim-cli, other workstations) only the database itself can guard them.
//
// A file written before the indexes existed may hold duplicates. They are
// never deleted: the later records (by key) of each duplicated code are
// renamed "<code>-重复1", "<code>-重复2", ... with one operation-log line
// each, and then the indexes are made.

#include "core/common/outcome.h"

class Database;

struct [[nodiscard]] UniqueCodesReport {
    Outcome outcome;   // ok (indexes made), nothing to do (all there), or failed
    int renamed = 0;   // records renamed on the way
};

// Makes the unique indexes that db's data database lacks, in one write
// transaction; the renames are logged in the name of operatorName.
UniqueCodesReport EnsureUniqueCodes(const Database& db, const QString& operatorName);

// What the start tells the operator once when records were renamed.
QString RenamedCodesNotice(int renamed);
