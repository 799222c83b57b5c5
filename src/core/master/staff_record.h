#pragma once
// The staff record as the staff dialog holds it, the save of a staff member
// with his authority rows in one document transaction, the birth date read
// from an identity card number, and the search conditions of the staff list.

#include "core/db/sql_condition.h"
#include "core/db/load_rows.h"
#include "core/documents/save_packet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

struct StaffRecord {
    QString name;
    QString namecode;
    QString tablecode;
    QString phone;
    QDate birthday;      // null: none
    QString sex;
    QString place;
    QString education;
    QString professional;
    QString school;
    QString job;
    QString department;  // department_name
    QDate entrydate;
    QDate leavedate;
    QString idcard;
    QString zip;
    QString adr;
    QString wxcode;
    QString email;
    QString qq;
    QString remark;
    bool left = false;   // useflag
    bool login = true;   // loginflag
    bool supervisor = false;
    bool accountant = false;
    bool payee = true;   // sk_flag
    bool salesperson = false;
    bool administrator = false;

    static StaffRecord FromRow(const RowSet& rows, int row);
};

// The choices of the sex and education boxes.
const QStringList& SexChoices();
const QStringList& EducationChoices();

// The birth date an identity card number spells (15 characters: "19" + YYMMDD
// from position 7; 18 characters: YYYYMMDD from position 7); nothing otherwise.
std::optional<QDate> BirthDateFromIdCard(const QString& number);

// The columns and values of a new staff member (the code travels apart).
SaveFields StaffInsertFields(const StaffRecord& record, const QDateTime& now, const QString& operatorName);
// The changed fields in their order, then always the update stamp.
SaveFields StaffUpdateFields(const StaffRecord& edited, const StaffRecord& loaded, const QDateTime& now,
                             const QString& operatorName);

// The document that saves a staff member (key 0: a new one) with the pending
// changes of his authority rows (xt_authoritydetail rows, column tablecode).
// The authority rows of a staff member in code order (none for key 0).
LoadTotals LoadAuthorityRows(const Database& db, RowSet& rows, int staffId);

SavePacket StaffSavePacket(int key, const StaffRecord& edited, const StaffRecord& loaded, const RowSet& authorities,
                           const QDateTime& now, const QString& operatorName);

// The search chooser of the staff list, in order; the last one is "显示全部".
const QStringList& StaffSearchItems();
// None (every row) for an empty text, the item's contains-search otherwise;
// nullopt for "显示全部".
std::optional<SqlCondition> StaffSearchCondition(int item, const QString& text);
