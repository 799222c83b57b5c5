#pragma once
// The customer record as the edit dialog holds it, the statements its saves
// build, and the search conditions of the customer list.

#include "core/db/sql_condition.h"
#include "core/common/acting_operator.h"
#include "core/db/record_writes.h"
#include "core/db/row_set.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct CustomerRecord {
    QString name;
    QString namecode;
    QString tablecode;
    QString phone;
    int companytypeid = 0;    // 0: no category (stored as null)
    QString companytypeName;  // shown only
    QString linkman;
    QString wxcode;
    QString zip;
    QString adr;
    QString url;
    QString email;
    QString qq;
    QString remark;
    bool stopped = false;

    // Row `row` of a table read with the customer list's columns.
    static CustomerRecord FromRow(const RowSet& rows, int row);
};

// The insert of a new customer; an empty code asks InsertRecord for the next
// number of numbering rule 2. No category leaves companytypeid null.
InsertRecordArgs CustomerInsertArgs(const CustomerRecord& record, const QDateTime& now, const ActingOperator& actor,
                                    RowSet* reloadTarget);
// The changed fields in their order, then the update stamp; a cleared
// category is written as null.
QString CustomerUpdateAssignments(const CustomerRecord& edited, const CustomerRecord& loaded, const QDateTime& now,
                                  const QString& operatorName);
UpdateRecordArgs CustomerUpdateArgs(int companyId, const CustomerRecord& edited, const CustomerRecord& loaded,
                                    const QDateTime& now, const QString& operatorName, RowSet* reloadTarget);

// The search chooser of the customer list, in order; the last one is "显示全部".
const QStringList& CustomerSearchItems();
// None (every row) for an empty text, the item's contains-search otherwise;
// nullopt for "显示全部".
std::optional<SqlCondition> CustomerSearchCondition(int item, const QString& text);
