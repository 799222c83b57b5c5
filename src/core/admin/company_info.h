#pragma once
// The company data (公司信息) the receipts print: one row, shown and saved by
// the company dialog, and the operator's own preferences (我的设置).

#include "core/common/outcome.h"
#include "core/db/load_rows.h"

#include <QString>
#include <optional>

class Database;

struct CompanyInfo {
    QString name;
    QString linkman;
    QString phone;
    QString fax;
    QString zip;
    QString address;
    QString profile;
};

// The stored company rows, the first one first.
LoadTotals LoadCompanyInfo(const Database& db, RowSet& target);
// Writes the company data: a new row when storedKey is empty, else over that
// row.
Outcome SaveCompanyInfo(const Database& db, const CompanyInfo& info, std::optional<int> storedKey);

// Stores the operator's idle minutes and print choices in his staff row.
Outcome SaveOperatorPreferences(const Database& db, const QString& operatorName, int idleMinutes, bool printPreview,
                                bool printAfterSave);
