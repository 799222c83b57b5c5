#pragma once
// Reading the stored settings, the company row and the receipt defaults.

#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/state/app_state.h"

// Reads the settings (xt_accountset, typeflag 0) and the company row into
// settings, over what it holds. A numeric setting other than "amtpoint" that is
// not a whole number stops the reading at that row, failed with the setting
// named (the fields read so far keep their values). Safe on any thread.
Outcome ReadSettings(const Database& db, const QString& versionText, Settings& settings);

// Reads the default payment method, supervisor, accountant and payee (the
// operator when nobody is marked as payee). Any failure ends it silently with
// the fields read so far. Safe on any thread.
ReceiptDefaults ReadReceiptDefaults(const Database& db, const QString& operatorName);

