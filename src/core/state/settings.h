#pragma once
// Reading the stored settings, the company row and the receipt defaults.

#include "core/common/outcome.h"
#include "core/db/database.h"
#include "core/state/app_state.h"

// Reads the settings (xt_accountset, typeflag 0) and the company row into
// settings, over what it holds. A numeric setting other than "amtpoint" that is
// not a whole number stops the reading at that row, failed with the setting
// named (the fields read so far keep their values); a table that cannot be read
// fails it with the cause (logged by the load). Safe on any thread.
Outcome ReadSettings(const Database& db, const QString& versionText, Settings& settings);

// What the program and the command line say, followed by the cause, when the
// settings cannot be read, and the error log's code for it.
inline const QString kSettingsUnreadableText = QStringLiteral("读取系统设置失败：");
inline const QString kSettingsUnreadableCode = QStringLiteral("S_10003");

// Reads the default payment method, supervisor, accountant and payee (the
// operator when nobody is marked as payee). A default that cannot be read stays
// empty (the load logs why). Safe on any thread.
ReceiptDefaults ReadReceiptDefaults(const Database& db, const QString& operatorName);

