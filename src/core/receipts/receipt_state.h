#pragma once
// Voiding, bringing back and deleting one stored receipt, with its log entry.
#include <QString>

enum class ReceiptStateChange { Void = 0, Restore = 1, Delete = 2 };

// Empty on success, otherwise the message for the user.
QString ChangeReceiptState(ReceiptStateChange operation, qint64 saleId);
