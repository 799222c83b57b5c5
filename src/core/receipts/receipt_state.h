#pragma once
// Voiding, bringing back and deleting one stored receipt, with its log entry.
#include "core/common/outcome.h"
#include "core/db/database.h"

#include <QString>

enum class ReceiptStateChange { Void = 0, Restore = 1, Delete = 2 };

// Ok, refused (the receipt is gone or its state changed meanwhile) or failed,
// with the message for the user. operatorName voids and signs the log.
Outcome ChangeReceiptState(const Database& db, ReceiptStateChange operation, qint64 saleId, const QString& operatorName);
