#pragma once
// The system settings of the data database: the function settings
// (xt_accountset) and the numbering rules (xt_billconfig), their example
// codes and the one document that saves both.

#include "core/db/row_set.h"
#include "core/documents/save_packet.h"

class Database;

#include <QDate>
#include <QString>
#include <QStringList>

// The choices of the rule columns "编号方式", "分隔符" and "起始编号".
const QStringList& NumberingDateParts();
const QStringList& NumberingSeparators();
const QStringList& NumberingStartNumbers();

// Brings a rule row to the allowed values (an unknown date part becomes
// "自定义", an unknown start number "0001") and computes its example code for today.
void PostNumberingRule(RowSet& rules, int row, const QDate& today = QDate::currentDate());

// The example code of a rule: prefix, separator, date part (with the
// separator between its pieces when dateSeparator) and start number.
QString NumberingExample(const QString& prefix, const QString& codeType, const QString& separator,
                         const QString& startNo, bool dateSeparator, const QDate& today);

// The document that writes the changed settings and rules (billflag 100).
// The settings of the system settings window (typeflag 0, by group and key)
// and the numbering rules; false when either load failed.
bool LoadSystemSettings(const Database& db, RowSet& settings, RowSet& rules);

SavePacket SystemSettingsPacket(const RowSet& settings, const RowSet& rules);
