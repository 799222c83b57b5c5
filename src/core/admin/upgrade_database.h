#pragma once
// Brings a data database written by an older release to the revision this
// program expects (the revision target), with the SQL scripts of the
// update-script database. The data database keeps its revision in the
// xt_accountset row with typeflag 1 and cfgkey "dbver"; a database without that
// row is never upgraded.
//
// Two passes, each in one transaction on the data database: the first runs the
// scripts flagged true of every missing revision, the second the scripts
// flagged false and then stores the new revision. A failed pass is rolled back
// and logged ("U_10000" first pass, "U_10001" second pass, with the failing
// script's recid; "U_10002" for failures before the passes); the revision is
// only written at the end of the second pass, so a failed upgrade is tried
// again at the next start and first-pass scripts must be repeatable.

// No result: failures go to the error log only. Runs at login, before any
// other database work.
#include "core/db/database.h"

void UpgradeDatabase(const Database& db, int target);
