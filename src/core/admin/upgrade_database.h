#pragma once
// Brings a data database written by an older release to the revision this
// program expects, with the SQL scripts of the update-script database the
// installation ships (ProgramFacts::sharedDir; a folder of an earlier release may
// hold its own copy beside the databases). The expected revision is
// ProgramFacts::dbRevision or the highest revision the shipped scripts bring the
// database to, whichever is higher: a package that ships scripts of a new
// revision applies them at the next start, once. Before the first script runs
// the data database is copied into the backup folder ("升级前备份"); when
// that copy cannot be made nothing is run. The data database keeps its revision in the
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

#include "core/state/app_state.h"

class Database;

// No result: failures go to the error log only. Runs at login, before any
// other database work.
void UpgradeDatabase(const Database& db, const ProgramFacts& facts);
