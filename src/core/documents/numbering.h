#pragma once
// Codes of receipts and master records from the numbering rules of xt_billconfig.
// Rules: 1 goods, 2 customers, 3 staff, 4 receipts with lines, 5 receipts without lines.

#include "core/db/database.h"

#include <QDate>
#include <QString>

class DbConnection;

// The next code of a rule for an operator of operatorDepartment (a rule limited
// to departments puts the department's mark in front), read on the caller's
// connection (inside its transaction when it has one). Empty when anything
// fails. Writes nothing.
QString NextBillCode(int ruleId, DbConnection& connection, const QString& operatorDepartment,
                     const QDate& today = QDate::currentDate());

// The next code of a rule that no stored row carries yet: the next code, or
// the first free one after it (at most kFreeCodeSteps further). Run inside
// the write transaction that stores the code, it is the number that row keeps.
inline constexpr int kFreeCodeSteps = 1000;
QString NextFreeBillCode(int ruleId, DbConnection& connection, const QString& operatorDepartment,
                         const QDate& today = QDate::currentDate());

// Whether a row of the rule's table carries code already; throws DbError.
bool BillCodeTaken(int ruleId, DbConnection& connection, const QString& code);

// The same on a connection of its own: the number an entry screen proposes.
QString ProposeBillCode(const Database& db, int ruleId, const QString& operatorDepartment);
