/*
 * Turns the company data and an operator's settings into column and value texts for InsertRecord
 * and UpdateRecord, whose Outcome is returned unchanged. The statement parts are put together by
 * hand here, so every text value goes through SqlQuote and sits in single quotes.
 */
#include "core/admin/company_info.h"

#include "core/db/database.h"
#include "core/db/record_writes.h"

#include <QStringList>

namespace {
// Order matters: SaveCompanyInfo pairs these by position with its values list, so username takes
// info.name and the last one, remark, takes info.profile.
const QStringList kCompanyColumns = {"username", "linkman", "phone", "fax", "zip", "adr", "remark"};
} // namespace

LoadTotals LoadCompanyInfo(const Database& db, RowSet& target)
{
    return LoadRows(db, target, QueryMode::Plain, QStringLiteral("xt_userinfo"), QStringLiteral("*"),
                    QStringLiteral("userinfoid asc"));
}

Outcome SaveCompanyInfo(const Database& db, const CompanyInfo& info, std::optional<int> storedKey)
{
    const QStringList values = {info.name, info.linkman, info.phone, info.fax, info.zip, info.address, info.profile};
    // An empty optional means there is no row yet; a stored key of 0 still counts as a row and is
    // updated.
    if (!storedKey) {
        InsertRecordArgs a;
        a.table = QStringLiteral("xt_userinfo");
        a.columns = kCompanyColumns.join(u',');
        QStringList quoted;
        for (const QString& v : values)
            quoted << "'" + SqlQuote(v) + "'";
        a.values = quoted.join(u',');
        a.duplicateLabel = QStringLiteral("公司名称");
        a.keyColumn = QStringLiteral("userinfoid");
        return InsertRecord(db, a);
    }
    UpdateRecordArgs a;
    a.table = QStringLiteral("xt_userinfo");
    QStringList assignments;
    for (int i = 0; i < kCompanyColumns.size(); ++i)
        assignments << kCompanyColumns[i] + "='" + SqlQuote(values[i]) + "'";
    a.assignments = assignments.join(u',');
    a.existCondition = "userinfoid=" + QString::number(*storedKey);
    a.updateCondition = a.existCondition;
    a.duplicateCondition = QStringLiteral("userinfoid<0");
    a.keyColumn = QStringLiteral("userinfoid");
    return UpdateRecord(db, a);
}

Outcome SaveOperatorPreferences(const Database& db, const QString& operatorName, int idleMinutes, bool printPreview,
                                bool printAfterSave)
{
    UpdateRecordArgs a;
    a.table = QStringLiteral("aa_staff");
    // For 10 minutes, preview on and printing off this gives
    // idlemin=10,printpreview=1,defaultprint=0.
    a.assignments = "idlemin=" + QString::number(idleMinutes) + ","
        + (printPreview ? QStringLiteral("printpreview=1,") : QStringLiteral("printpreview=0,"))
        + (printAfterSave ? QStringLiteral("defaultprint=1") : QStringLiteral("defaultprint=0"));
    // The row is found by name, not by staffid, so operatorName has to match the stored name.
    a.existCondition = "name='" + SqlQuote(operatorName) + "'";
    a.updateCondition = a.existCondition;
    a.duplicateCondition = QStringLiteral("staffid=0");
    a.keyColumn = QStringLiteral("staffid");
    return UpdateRecord(db, a);
}
